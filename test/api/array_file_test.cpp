// Array files: the record layout byte for byte, save / append / read by
// index and by key for every element type, keys, and a table of damaged
// files, each refused without reading past the file's end (this file also
// runs under AddressSanitizer in CI).
#include "api_test_util.hpp"
#include "file_test_util.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace apitest;
using namespace filetest;

// Copies the value in the machine's own byte order, and the argument's type decides how many bytes
// are written. Callers therefore pass fixed-width integers: an int32_t gives 4 bytes, an int64_t
// 8.
template <typename I>
void append(Bytes &bytes, I value) {
    unsigned char raw[sizeof(I)];
    std::memcpy(raw, &value, sizeof(I));
    bytes.insert(bytes.end(), raw, raw + sizeof(I));
}

// One record as the file holds it; the fields may be made inconsistent.
struct Record {
    // Kept apart from the key so that a damaged record can claim another length than the key has.
    std::int32_t keyLength;
    std::string key;
    // Counts the bytes that follow this field: 1 for the type, 4 * 8 for the extents, then the
    // data. That is where the 33 in record() comes from.
    std::int64_t size;
    std::uint8_t type;
    std::int64_t dims[4];
    Bytes data;
};

// Builds a consistent record. Dims must have four entries, since they are read by position without
// a check. For two floats the size is 33 + 8 = 41.
Record record(const std::string &key, ql_dtype type, std::vector<std::int64_t> dims,
              const Bytes &data) {
    Record r{static_cast<std::int32_t>(key.size()),       key,
             33 + static_cast<std::int64_t>(data.size()), static_cast<std::uint8_t>(type),
             {dims[0], dims[1], dims[2], dims[3]},        data};
    return r;
}

// Writes a 5-byte header, the version and the count, then the records without padding. The count
// is taken as given and not from records.size(), so that a test can make the two disagree.
Bytes fileBytes(std::uint8_t version, std::int32_t count, const std::vector<Record> &records) {
    Bytes out;
    append(out, version);
    append(out, count);
    for (const Record &r : records) {
        append(out, r.keyLength);
        out.insert(out.end(), r.key.begin(), r.key.end());
        append(out, r.size);
        append(out, r.type);
        for (std::int64_t d : r.dims) append(out, d);
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

template <typename T>
Bytes bytesOf(const std::vector<T> &values) {
    Bytes out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// Record 0: "a", f32 {1, 2}; record 1: "bb", s32 {7, 8, 9}.
std::vector<Record> twoRecords() {
    // The two records differ in key length, type and data size, so a reader that steps wrongly
    // from one to the next is noticed. The first takes 4 + 1 + 8 + 41 = 54 bytes and the second 4
    // + 2 + 8 + 45 = 59, which puts record 1 at byte 59 of a 118-byte file.
    return {record("a", f32, {2, 1, 1, 1}, bytesOf<float>({1, 2})),
            record("bb", s32, {3, 1, 1, 1}, bytesOf<int>({7, 8, 9}))};
}

// Reorders the arguments of ql_save_array so that tests read path first. The index is passed on
// unchanged and is expected to keep its old value when the save fails.
ql_err saveTo(const std::string &path, ql_array arr, const char *key, bool append, int *index) {
    return ql_save_array(index, key, arr, path.c_str(), append);
}

TEST(ArrayFile, LayoutOfOneRecord) {
    ScratchDir dir;
    const std::string path = dir.file("one.qla");
    Handle arr = hostArray<float>({1.0f, 2.0f}, {2});
    int index = -1;
    ASSERT_EQ(QL_SUCCESS, saveTo(path, arr, "ab", false, &index));
    EXPECT_EQ(0, index);
    // Integers are little-endian. After version 1, count 1, key length 2 and the key comes the
    // size 0x29 = 41, then the type byte, extents 2, 1, 1, 1 and the floats 1.0 and 2.0.
    const Bytes expected = {0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 'a',  'b',  0x29,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(expected, readFile(path));
    // Ties the helpers to the literal bytes above; the later tests build their expected files with
    // fileBytes and depend on this match.
    EXPECT_EQ(fileBytes(1, 1, {record("ab", f32, {2, 1, 1, 1}, bytesOf<float>({1, 2}))}),
              readFile(path));
}

TEST(ArrayFile, AppendAndStartAnew) {
    ScratchDir dir;
    const std::string path = dir.file("many.qla");
    Handle a = hostArray<float>({1.0f, 2.0f}, {2});
    Handle b = hostArray<int>({7, 8, 9}, {3});
    int index = -1;
    // A missing file is started by an append.
    ASSERT_EQ(QL_SUCCESS, saveTo(path, a, "a", true, &index));
    EXPECT_EQ(0, index);
    ASSERT_EQ(QL_SUCCESS, saveTo(path, b, "bb", true, &index));
    EXPECT_EQ(1, index);
    EXPECT_EQ(fileBytes(1, 2, twoRecords()), readFile(path));
    // A key that is already present does not replace its record: the new one goes to the end with
    // index 2.
    ASSERT_EQ(QL_SUCCESS, saveTo(path, a, "a", true, &index));
    EXPECT_EQ(2, index);

    // Without append the file holds the new record alone.
    ASSERT_EQ(QL_SUCCESS, saveTo(path, b, "bb", false, &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(fileBytes(1, 1, {twoRecords()[1]}), readFile(path));

    // An existing empty file is started as well.
    const std::string empty = dir.file("empty.qla");
    writeFile(empty, {});
    ASSERT_EQ(QL_SUCCESS, saveTo(empty, b, "bb", true, &index));
    EXPECT_EQ(0, index);
    EXPECT_EQ(fileBytes(1, 1, {twoRecords()[1]}), readFile(empty));
}

template <typename T>
class ArrayFileTypes : public ::testing::Test {};
TYPED_TEST_SUITE(ArrayFileTypes, AllHostTypes);

// Arrays of every shape kind, an empty one among them, saved into one file:
// each comes back by index and by key with its type, extents and values.
TYPED_TEST(ArrayFileTypes, RoundTripByIndexAndKey) {
    using T = TypeParam;
    ScratchDir dir;
    const std::string path = dir.file("typed.qla");
    // One dimension, an empty shape, all four dimensions with 24 elements, and a single element.
    // The empty record sits in the middle, so readers must step over a record without data to
    // reach the later ones.
    const std::vector<std::vector<dim_t>> shapes = {{5}, {3, 0}, {2, 3, 2, 2}, {1}};
    for (size_t s = 0; s < shapes.size(); s++) {
        dim_t n = 1;
        for (dim_t d : shapes[s]) n *= d;
        Handle arr;
        // The record number goes into the sequence, so that reading the wrong record can show up
        // as wrong values.
        const std::vector<T> values = sequence<T>(static_cast<size_t>(n), static_cast<int>(s));
        const unsigned ndims = static_cast<unsigned>(shapes[s].size());
        // ql_create_array refuses an extent of 0, so the empty array is made without data through
        // ql_create_handle.
        if (n == 0) {
            ASSERT_EQ(QL_SUCCESS,
                      ql_create_handle(arr.out(), ndims, shapes[s].data(), dtypeOf<T>()));
        } else {
            ASSERT_EQ(QL_SUCCESS, ql_create_array(arr.out(), values.data(), ndims, shapes[s].data(),
                                                  dtypeOf<T>()));
        }
        int index = -1;
        const std::string key = "key" + std::to_string(s);
        // The first save passes false and starts the file; the others append to it.
        ASSERT_EQ(QL_SUCCESS, saveTo(path, arr, key.c_str(), s > 0, &index));
        EXPECT_EQ(static_cast<int>(s), index);
    }
    for (size_t s = 0; s < shapes.size(); s++) {
        std::vector<dim_t> dims = shapes[s];
        dim_t n = 1;
        for (dim_t d : dims) n *= d;
        // Extents are read back as four, filled up with 1, so {3, 0} is compared as {3, 0, 1, 1}.
        dims.resize(4, 1);
        const std::vector<T> values = sequence<T>(static_cast<size_t>(n), static_cast<int>(s));
        const std::string key = "key" + std::to_string(s);
        Handle byIndex, byKey;
        ASSERT_EQ(QL_SUCCESS,
                  ql_read_array_index(byIndex.out(), path.c_str(), static_cast<unsigned>(s)))
            << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_read_array_key(byKey.out(), path.c_str(), key.c_str()));
        // These are borrowed handles; byIndex and byKey still own the arrays and must outlive the
        // loop.
        for (ql_array got : {byIndex.get(), byKey.get()}) {
            ql_dtype type;
            ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, got));
            EXPECT_EQ(dtypeOf<T>(), type) << "record " << s;
            EXPECT_EQ(dims, dimsOf(got)) << "record " << s;
            EXPECT_EQ(values, readBack<T>(got)) << "record " << s;
        }
        // Starts at -2 because -1 is a real answer, the one for a key that no record has.
        int found = -2;
        ASSERT_EQ(QL_SUCCESS, ql_read_array_key_check(&found, path.c_str(), key.c_str()));
        EXPECT_EQ(static_cast<int>(s), found);
    }
}

TEST(ArrayFile, KeysCompareExactlyAndTheFirstWins) {
    ScratchDir dir;
    const std::string path = dir.file("keys.qla");
    Handle first = hostArray<int>({1}, {1}), second = hostArray<int>({2}, {1});
    Handle third = hostArray<int>({3}, {1});
    int index = -1;
    ASSERT_EQ(QL_SUCCESS, saveTo(path, first, "Key", true, &index));
    // The same key again gives a second record, with value 2. No lookup below may return it, since
    // the first match wins.
    ASSERT_EQ(QL_SUCCESS, saveTo(path, second, "Key", true, &index));
    ASSERT_EQ(QL_SUCCESS, saveTo(path, third, "", true, &index));
    EXPECT_EQ(2, index);

    struct Lookup {
        const char *key;
        int index;  // -1: no record has it
    };
    // "Ke" and "Key2" catch a comparison that stops at the shorter length, and "key" one that
    // ignores case.
    for (const Lookup &l : {Lookup{"Key", 0}, Lookup{"", 2}, Lookup{"Ke", -1}, Lookup{"Key2", -1},
                            Lookup{"key", -1}}) {
        int found = -2;
        ASSERT_EQ(QL_SUCCESS, ql_read_array_key_check(&found, path.c_str(), l.key));
        EXPECT_EQ(l.index, found) << "key '" << l.key << "'";
        Handle got;
        // An absent key is an ordinary answer for the check, which succeeds with -1, but an error
        // for the read, which has no array to give.
        if (l.index < 0) {
            EXPECT_EQ(QL_ERR_INVALID_ARRAY, ql_read_array_key(got.out(), path.c_str(), l.key));
            EXPECT_NE(std::string::npos, lastError().find("Key not found"));
        } else {
            ASSERT_EQ(QL_SUCCESS, ql_read_array_key(got.out(), path.c_str(), l.key));
            EXPECT_EQ(std::vector<int>{l.index == 0 ? 1 : 3}, readBack<int>(got));
        }
    }
}

TEST(ArrayFile, SavesTheValuesOfViewsAndPendingArrays) {
    ScratchDir dir;
    const std::string path = dir.file("views.qla");
    std::vector<float> values(12);
    for (int i = 0; i < 12; i++) values[i] = static_cast<float>(i);
    Handle base = hostArray<float>(values, {3, 4});
    // Takes rows 0 and 2 of columns 1 to 3; the bounds are inclusive and the third number is the
    // step.
    Handle view = viewOf<float>(base, {{0, 2, 2}, {1, 3, 1}});
    Handle pending = pendingConstant<float>({2, 2}, 0.5f);
    int index = -1;
    ASSERT_EQ(QL_SUCCESS, saveTo(path, view, "view", true, &index));
    ASSERT_EQ(QL_SUCCESS, saveTo(path, pending, "pending", true, &index));
    Handle v, p;
    ASSERT_EQ(QL_SUCCESS, ql_read_array_key(v.out(), path.c_str(), "view"));
    ASSERT_EQ(QL_SUCCESS, ql_read_array_key(p.out(), path.c_str(), "pending"));
    EXPECT_EQ((std::vector<dim_t>{2, 3, 1, 1}), dimsOf(v));
    // Element (i, j) of the base is i + 3 * j, so column 1 gives 3 and 5, column 2 gives 6 and 8,
    // and column 3 gives 9 and 11. Only the view's elements reach the file, packed.
    EXPECT_EQ((std::vector<float>{3, 5, 6, 8, 9, 11}), readBack<float>(v));
    EXPECT_EQ(std::vector<float>(4, 0.5f), readBack<float>(p));
}

TEST(ArrayFile, ArgumentAndFileErrors) {
    ScratchDir dir;
    const std::string path = dir.file("errors.qla");
    writeFile(path, fileBytes(1, 2, twoRecords()));
    Handle arr = hostArray<float>({1}, {1});
    // A value no save stores, checked again at the end to show that the failed saves left the
    // index alone.
    int index = -7;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo(path, arr, nullptr, true, &index));
    // The texts of ql_save_array number key as 0 and filename as 2, leaving out the index
    // parameter. Those of the read calls count the out-parameter, so there filename is 1 and key
    // is 2.
    EXPECT_NE(std::string::npos, lastError().find("index 0\nExpected: key != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_save_array(&index, "k", arr, nullptr, true));
    EXPECT_NE(std::string::npos, lastError().find("index 2\nExpected: filename != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_save_array(nullptr, "k", arr, path.c_str(), true));
    EXPECT_EQ(-7, index);

    Handle out;
    int found = -7;
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_index(out.out(), nullptr, 0));
    EXPECT_NE(std::string::npos, lastError().find("index 1\nExpected: filename != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_key(out.out(), path.c_str(), nullptr));
    EXPECT_NE(std::string::npos, lastError().find("index 2\nExpected: key != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_key_check(&found, nullptr, "a"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_key_check(&found, path.c_str(), nullptr));
    EXPECT_EQ(-7, found);

    // One past the last record, and indexes no signed count can reach.
    for (unsigned past : {2u, 3u, 1u << 31, ~0u}) {
        // As a signed int, 1u << 31 becomes the most negative value and ~0u becomes -1. Both would
        // pass a test for being below the count if they were converted first.
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_read_array_index(out.out(), path.c_str(), past))
            << "index " << past;
        EXPECT_EQ(nullptr, out.get());
    }

    const std::string missing = dir.file("missing.qla");
    const std::string empty = dir.file("empty.qla");
    const std::string version = dir.file("version.qla");
    writeFile(empty, {});
    // The records are sound and only the version byte differs, so the refusal must come from the
    // version.
    writeFile(version, fileBytes(2, 2, twoRecords()));
    struct FileCase {
        std::string path, text;
    };
    for (const FileCase &c :
         {FileCase{missing, "Failed to open: " + missing + ": " + std::strerror(ENOENT)},
          FileCase{empty, empty + " is empty"}, FileCase{version, "Invalid version"}}) {
        // The three read calls must report the same cause for a file they cannot use, so each is
        // checked against the same text.
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_index(out.out(), c.path.c_str(), 0));
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.path;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_key(out.out(), c.path.c_str(), "a"));
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.path;
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_read_array_key_check(&found, c.path.c_str(), "a"));
        EXPECT_NE(std::string::npos, lastError().find(c.text)) << c.path;
    }

    // A save that cannot open its file names it and gives the system's reason.
    const std::string underFile = empty + "/new.qla";
    // The parent of this path is a regular file, so the system answers ENOTDIR whatever rights the
    // user has. Both ways of saving must report it.
    for (bool append : {false, true}) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo(underFile, arr, "k", append, &index));
        EXPECT_NE(std::string::npos, lastError().find("File failed to open: \"" + underFile +
                                                      "\": " + std::strerror(ENOTDIR)))
            << lastError();
    }
    EXPECT_EQ(-7, index);
}

// Damaged files: the readers refuse each (or find what the damage leaves
// readable), and an append refuses every file whose counted records cannot
// be read, leaving it unchanged; bytes after the counted records give way to
// the new one.
TEST(ArrayFile, DamagedFilesAreRefused) {
    using Edit = std::function<Bytes()>;
    // Returns a function that builds the file only when a case runs. The change and the count are
    // captured by value because the returned function outlives this call. Record 0 stays sound, so
    // a reader has to get past it before it meets the damage.
    const auto withRecord1 = [](std::function<void(Record &)> change, std::int32_t count = 2) {
        return [=] {
            std::vector<Record> records = twoRecords();
            change(records[1]);
            return fileBytes(1, count, records);
        };
    };
    // Takes bytes off the end of the 118-byte file. Cutting 4 loses one int of data, cutting 20
    // loses the data and the last extent, and cutting 54 leaves 64 bytes, which end after the
    // first letter of "bb".
    const auto cut = [](size_t bytes) {
        return [=] {
            Bytes b = fileBytes(1, 2, twoRecords());
            b.resize(b.size() - bytes);
            return b;
        };
    };
    const ql_err ok = QL_SUCCESS, bad = QL_ERR_INVALID_ARGUMENT, type = QL_ERR_UNSUPPORTED_TYPE;
    // The four expected codes stand in the order in which the loop makes its calls.
    struct Case {
        const char *name;
        Edit bytes;
        ql_err readIndex1;   // ql_read_array_index of record 1
        ql_err readKeyBB;    // ql_read_array_key of "bb"
        ql_err checkAbsent;  // ql_read_array_key_check of a key no record has
        ql_err appendOne;    // ql_save_array with append
    };
    // Damage to the header, a key length or a record size also stops the absent-key check and the
    // append, which must step through the counted records. A bad type or bad extents stop only the
    // reading of that record, as the size still leads past it. With a count of 3, finding "bb"
    // ends the search before the missing record, but an absent key runs into it. The negative
    // extents -3 and -1 multiply to 3, the true element count, so a check of the product alone
    // would accept them.
    const Case cases[] = {
        {"header of one byte", [] { return Bytes{1}; }, bad, bad, bad, bad},
        {"header of four bytes",
         [] {
             // The version and three of the four bytes of the count.
             return Bytes{1, 2, 0, 0};
         },
         bad, bad, bad, bad},
        {"version 2", [] { return fileBytes(2, 2, twoRecords()); }, bad, bad, bad, bad},
        {"version 0", [] { return fileBytes(0, 2, twoRecords()); }, bad, bad, bad, bad},
        {"negative record count", [] { return fileBytes(1, -1, twoRecords()); }, bad, bad, bad,
         bad},
        {"count above the records", [] { return fileBytes(1, 3, twoRecords()); }, ok, ok, bad, bad},
        {"count below the records", [] { return fileBytes(1, 1, twoRecords()); }, type,
         QL_ERR_INVALID_ARRAY, ok, ok},
        {"negative key length", withRecord1([](Record &r) { r.keyLength = -1; }), bad, bad, bad,
         bad},
        {"key longer than the file", withRecord1([](Record &r) { r.keyLength = 1 << 30; }), bad,
         bad, bad, bad},
        {"most negative key length", withRecord1([](Record &r) { r.keyLength = INT32_MIN; }), bad,
         bad, bad, bad},
        {"negative record size", withRecord1([](Record &r) { r.size = -45; }), bad, bad, bad, bad},
        {"record size below 33", withRecord1([](Record &r) { r.size = 12; }), bad, bad, bad, bad},
        {"record past the end", withRecord1([](Record &r) { r.size = 1000; }), bad, bad, bad, bad},
        {"record size near 2^63", withRecord1([](Record &r) { r.size = INT64_MAX; }), bad, bad, bad,
         bad},
        {"data cut short", cut(4), bad, bad, bad, bad},
        {"file ends inside the extents", cut(20), bad, bad, bad, bad},
        {"file ends inside the key", cut(54), bad, bad, bad, bad},
        {"negative extent", withRecord1([](Record &r) { r.dims[0] = -3, r.dims[1] = -1; }), bad,
         bad, ok, ok},
        {"overflowing extents", withRecord1([](Record &r) {
             // The product is 2^124, whose low 64 bits are 0, so unchecked multiplication would
             // make the record look empty.
             for (std::int64_t &d : r.dims) d = std::int64_t(1) << 31;
         }),
         bad, bad, ok, ok},
        {"extents of a terabyte", withRecord1([](Record &r) { r.dims[0] = std::int64_t(1) << 40; }),
         bad, bad, ok, ok},
        {"extents beyond the record size", withRecord1([](Record &r) { r.dims[0] = 4; }), bad, bad,
         ok, ok},
        {"type 12", withRecord1([](Record &r) { r.type = 12; }), type, type, ok, ok},
        {"type 255", withRecord1([](Record &r) { r.type = 255; }), type, type, ok, ok},
        {"bytes after the last record",
         [] {
             Bytes b = fileBytes(1, 2, twoRecords());
             // Three bytes cannot form a record. They lie past the counted ones, so readers do not
             // look at them.
             b.insert(b.end(), {1, 2, 3});
             return b;
         },
         ok, ok, ok, ok},
    };
    ScratchDir dir;
    Handle arr = hostArray<float>({4.0f}, {1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged.qla");
        // Kept for comparison after the append, which must either leave these bytes as they are or
        // add a record behind the counted ones.
        const Bytes before = c.bytes();
        writeFile(path, before);
        Handle out;
        int found = -7;
        const ql_err index1 = ql_read_array_index(out.out(), path.c_str(), 1);
        EXPECT_EQ(c.readIndex1, index1);
        if (index1 == QL_SUCCESS) {
            EXPECT_EQ((std::vector<int>{7, 8, 9}), readBack<int>(out));
        } else {
            EXPECT_EQ(nullptr, out.get());
            EXPECT_FALSE(lastError().empty());
        }
        EXPECT_EQ(c.readKeyBB, ql_read_array_key(out.out(), path.c_str(), "bb"));
        EXPECT_EQ(c.checkAbsent, ql_read_array_key_check(&found, path.c_str(), "absent"));
        // A successful check stores -1 for the absent key; a failed one leaves the starting value.
        EXPECT_EQ(c.checkAbsent == ok ? -1 : -7, found);
        int index = -7;
        EXPECT_EQ(c.appendOne, saveTo(path, arr, "new", true, &index));
        if (c.appendOne != QL_SUCCESS) {
            EXPECT_EQ(-7, index);
            EXPECT_EQ(before, readFile(path));
        } else {
            // The new record follows the counted ones.
            std::int32_t counted = -1;
            // The count sits in bytes 1 to 4, after the version, and is copied out because that
            // offset is not aligned for an int32_t. The new index equals it: 2 in most accepted
            // cases, but 1 for "count below the records", where the new record takes the place of
            // "bb".
            std::memcpy(&counted, before.data() + 1, sizeof counted);
            EXPECT_EQ(counted, index);
            EXPECT_EQ(QL_SUCCESS, ql_read_array_key(out.out(), path.c_str(), "new"));
        }
    }
}

// A writer killed between an append's record and its count leaves bytes
// after the counted records: the next append writes over them, and the file
// holds exactly the counted records and the new one.
TEST(ArrayFile, AppendAfterAnUnfinishedAppend) {
    // This record takes 4 + 10 + 8 + 33 + 32 = 87 bytes and the added one 4 + 3 + 8 + 33 + 4 = 52.
    // Writing over it without shortening the file would leave 35 old bytes at the end.
    const Record unfinished =
        record("longer key", f64, {4, 1, 1, 1}, bytesOf<double>({1, 2, 3, 4}));
    const Record added = record("new", f32, {1, 1, 1, 1}, bytesOf<float>({4}));
    const Bytes whole = fileBytes(1, 3, {twoRecords()[0], twoRecords()[1], unfinished});
    const Bytes counted = fileBytes(1, 2, twoRecords());
    struct Case {
        const char *name;
        size_t leftBytes;  // of the unfinished record
    };
    ScratchDir dir;
    Handle arr = hostArray<float>({4.0f}, {1});
    // The three cases leave 87, 7 and 4 bytes. Seven are the key length and the first three
    // letters of the key.
    for (const Case &c : {Case{"its whole record", whole.size() - counted.size()},
                          Case{"part of its fields", 7}, Case{"its key length only", 4}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("unfinished.qla");
        Bytes bytes = counted;
        // The tail is copied from the longer file, but the header comes from counted and still
        // says 2, as it does before an append has updated the count.
        bytes.insert(bytes.end(), whole.begin() + counted.size(),
                     whole.begin() + counted.size() + c.leftBytes);
        writeFile(path, bytes);
        int index = -7;
        ASSERT_EQ(QL_SUCCESS, saveTo(path, arr, "new", true, &index)) << lastError();
        EXPECT_EQ(2, index);
        EXPECT_EQ(fileBytes(1, 3, {twoRecords()[0], twoRecords()[1], added}), readFile(path));
        // A further append shows that the count and the end of the file agree again after the
        // first one.
        ASSERT_EQ(QL_SUCCESS, saveTo(path, arr, "next", true, &index));
        EXPECT_EQ(3, index);
    }
}

TEST(ArrayFile, AppendLeavesOtherFilesAlone) {
    ScratchDir dir;
    Handle arr = hostArray<float>({4.0f}, {1});
    int index = -7;
    // A text file keeps its first byte, and a directory stays a directory.
    const std::string text = dir.file("notes.txt");
    // The first byte, 'h', is not version 1, so the append has to refuse the file before writing
    // anything.
    const Bytes words = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'};
    writeFile(text, words);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo(text, arr, "k", true, &index));
    EXPECT_EQ(words, readFile(text));
    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo(folder, arr, "k", true, &index));
    // Without append an old file may be replaced, but a directory must be refused there as well.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo(folder, arr, "k", false, &index));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(-7, index);
}

// Without append a file is created or emptied first, whatever it held: a
// file that is no array file is replaced by the one record.
TEST(ArrayFile, SaveWithoutAppendReplacesAFileThatIsNoArrayFile) {
    ScratchDir dir;
    const std::string text = dir.file("notes.txt");
    // An append would refuse this content; a save without append must not look at it.
    writeFile(text, {'h', 'e', 'l', 'l', 'o', '\n'});
    Handle b = hostArray<int>({7, 8, 9}, {3});
    int index = -1;
    ASSERT_EQ(QL_SUCCESS, saveTo(text, b, "bb", false, &index)) << lastError();
    EXPECT_EQ(0, index);
    EXPECT_EQ(fileBytes(1, 1, {twoRecords()[1]}), readFile(text));
}

// A save under a file size limit of limit bytes, past which a write fails.
ql_err saveLimited(size_t limit, const std::string &path, ql_array arr, bool append, int *index) {
    // The limit has to end with this call, because the tests go on to save under the same path
    // without it. The key is fixed as "big".
    return underFileSizeLimit(limit, [&] { return saveTo(path, arr, "big", append, index); });
}

TEST(ArrayFile, FailedWriteIsAnErrorAndKeepsTheRecords) {
    Handle arr = hostArray<float>(std::vector<float>(4096, 1.0f), {4096});
    int index = -7;
    // On Linux, writes to this device fail with ENOSPC, which gives a full disk without filling
    // one. Where it does not exist, this part is skipped.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, saveTo("/dev/full", arr, "k", false, &index));
        EXPECT_NE(std::string::npos, lastError().find("File failed to write: \"/dev/full\": " +
                                                      std::string(std::strerror(ENOSPC))))
            << lastError();
        EXPECT_EQ(-7, index);
    }

    // A file size limit below the new record: the append fails, and the file
    // is put back to its two records.
    ScratchDir dir;
    const std::string path = dir.file("limited.qla");
    const Bytes before = fileBytes(1, 2, twoRecords());
    writeFile(path, before);
    // The limit is 118 + 1000 = 1118 bytes, while the new record needs 4 + 3 + 8 + 33 + 16384 =
    // 16432. There is room to write past the old end before the failure, so the append has
    // something to undo.
    const ql_err code = saveLimited(before.size() + 1000, path, arr, true, &index);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code);
    EXPECT_NE(std::string::npos,
              lastError().find("File failed to write: \"" + path + "\": " + std::strerror(EFBIG)))
        << lastError();
    EXPECT_EQ(-7, index);
    EXPECT_EQ(before, readFile(path));
    // The same append without the limit succeeds with index 2, so the failed one left neither a
    // changed count nor stray bytes behind.
    ASSERT_EQ(QL_SUCCESS, saveTo(path, arr, "big", true, &index));
    EXPECT_EQ(2, index);
}

// A save without append that cannot be written leaves the old file as it
// was and no other file beside it; one that succeeds replaces the file a
// link names, and keeps the link.
TEST(ArrayFile, FailedSaveWithoutAppendKeepsTheOldFile) {
    ScratchDir dir;
    const std::string path = dir.file("kept.qla");
    const Bytes before = fileBytes(1, 2, twoRecords());
    writeFile(path, before);
    Handle arr = hostArray<float>(std::vector<float>(4096, 1.0f), {4096});
    int index = -7;
    // The new file would take 5 + 16432 bytes, far above the limit of 1118, so the save fails
    // after the old file could already have been lost if it were emptied first.
    const ql_err code = saveLimited(before.size() + 1000, path, arr, false, &index);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, code);
    EXPECT_NE(std::string::npos,
              lastError().find("File failed to write: \"" + path + "\": " + std::strerror(EFBIG)))
        << lastError();
    EXPECT_EQ(-7, index);
    EXPECT_EQ(before, readFile(path));
    // Any helper file left in the directory would show up here. The check has to come before the
    // link is created below.
    EXPECT_EQ(std::vector<std::string>{"kept.qla"}, dir.entries());

    const std::string link = dir.file("link.qla");
    std::filesystem::create_symlink(path, link);
    Handle small = hostArray<int>({7, 8, 9}, {3});
    ASSERT_EQ(QL_SUCCESS, saveTo(link, small, "bb", false, &index));
    EXPECT_EQ(0, index);
    // Renaming a new file onto the link's own name would have turned the link into a regular file
    // and left its target with the old records.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(fileBytes(1, 1, {twoRecords()[1]}), readFile(path));
}

}  // namespace
