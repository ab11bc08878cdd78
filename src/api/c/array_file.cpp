// ql_save_array and the readers of array files. A file is input from
// outside: every length, size and extent it holds is checked against the
// bytes the file really has before anything is allocated or read, so a
// damaged or foreign file is refused (202) and never read past its end. An
// append holds the file's writers' lock (UpdateLock) from reading where the
// counted records end to writing the count, writes its record before it
// counts it in the header, and puts a file back to its counted records when
// a write fails; an append to a missing file writes the whole new file and
// gives it the name only if no other append did meanwhile. A save without
// append writes a new file and renames it over the old one.
#include <ql/io.h>

#include "file_write.hpp"
#include "handle.hpp"

#include <ql/array.h>
#include <ql/device.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "array files store elements in the host's byte order, which must be little-endian"
#endif

namespace {

constexpr std::uint8_t fileVersion = 1;
constexpr std::uint64_t headerBytes = 5;
// The type byte and the four extents that follow a record's size field.
constexpr std::int64_t recordFixedBytes = 33;

[[noreturn]] void refuse(const std::string &message) {
    QL_ERROR(message.c_str(), QL_ERR_INVALID_ARGUMENT);
}

// A save that could not open or write filename: what failed, the file and
// the system's reason when it gave one.
[[noreturn]] void refuseFile(const char *what, const char *filename, const FileOutcome &outcome) {
    std::string message = std::string(what) + ": \"" + filename + "\"";
    if (outcome.error != 0) message += ": " + systemReason(outcome.error);
    refuse(message);
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file filename open for reading; null with errno set when it cannot be
// opened.
std::FILE *openForReading(const char *filename) {
    errno = 0;
    std::FILE *file = std::fopen(filename, "rb");
    if (!file && errno == 0) errno = ENOENT;
    return file;
}

template <typename I>
void putLittleEndian(char *bytes, I value) {
    std::memcpy(bytes, &value, sizeof(I));
}

// An array file opened for reading, whose fields are read only within the
// file's size: a field that would reach past the end refuses the file. Reads
// go through fread, so a sanitizer sees every byte written into a buffer.
class ArrayFileReader {
    FileHandle file_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    std::int32_t count_ = 0;

  public:
    // Opens the file and checks its header. An empty file is refused unless
    // allowEmpty, in which case it counts no records.
    ArrayFileReader(const char *filename, bool allowEmpty)
        : ArrayFileReader(FileHandle(openForReading(filename)), filename, allowEmpty) {}

    // The same through file, the open file filename.
    ArrayFileReader(FileHandle file, const char *filename, bool allowEmpty)
        : file_(std::move(file)), name_(filename) {
        if (!file_) refuse("Failed to open: " + name_ + ": " + systemReason(errno));
        if (fseeko(file_.get(), 0, SEEK_END) != 0) refuse(name_ + " cannot be read");
        const off_t end = ftello(file_.get());
        if (end < 0 || fseeko(file_.get(), 0, SEEK_SET) != 0) refuse(name_ + " cannot be read");
        size_ = static_cast<std::uint64_t>(end);
        if (size_ == 0) {
            if (allowEmpty) return;
            refuse(name_ + " is empty");
        }
        if (read<std::uint8_t>("the version") != fileVersion) refuse("Invalid version");
        count_ = read<std::int32_t>("the record count");
        if (count_ < 0) malformed("a negative record count");
    }

    std::int32_t count() const { return count_; }
    std::uint64_t position() const { return pos_; }

    [[noreturn]] void malformed(const std::string &what) {
        refuse(name_ + " is not a valid array file: " + what);
    }

    // Reads bytes bytes of the field what into dst.
    void readBytes(void *dst, std::uint64_t bytes, const char *what) {
        if (bytes > size_ - pos_)
            malformed(std::string(what) + " reaches past the end of the file");
        if (bytes == 0) return;
        if (std::fread(dst, 1, bytes, file_.get()) != bytes) refuse(name_ + " cannot be read");
        pos_ += bytes;
    }

    template <typename I>
    I read(const char *what) {
        I value;
        readBytes(&value, sizeof(I), what);
        return value;
    }

    // Moves past bytes that the caller has bounded by the file's size.
    void skip(std::uint64_t bytes) {
        if (fseeko(file_.get(), static_cast<off_t>(bytes), SEEK_CUR) != 0)
            refuse(name_ + " cannot be read");
        pos_ += bytes;
    }

    // The key of the record that starts here.
    std::string readKey() {
        const std::int32_t length = read<std::int32_t>("a key length");
        if (length < 0) malformed("a negative key length");
        if (static_cast<std::uint64_t>(length) > size_ - pos_)
            malformed("a key reaches past the end of the file");
        std::string key(static_cast<size_t>(length), '\0');
        readBytes(key.data(), static_cast<std::uint64_t>(length), "a key");
        return key;
    }

    // The record size field that follows a key: the bytes of the record's
    // type, extents and data, all within the file.
    std::int64_t readRecordSize() {
        const std::int64_t bytes = read<std::int64_t>("a record size");
        if (bytes < recordFixedBytes) malformed("a record size below 33 bytes");
        if (static_cast<std::uint64_t>(bytes) > size_ - pos_)
            malformed("a record reaches past the end of the file");
        return bytes;
    }

    void skipRecord() {
        readKey();
        skip(static_cast<std::uint64_t>(readRecordSize()));
    }

    // The type, extents and elements of the record whose key was just read,
    // as a new array.
    ql_array readArray() {
        const std::int64_t recordBytes = readRecordSize();
        const auto type =
            static_cast<ql_dtype>(static_cast<std::int8_t>(read<std::uint8_t>("a type")));
        return dispatchType(type, 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            ql::dim4 dims;
            for (int i = 0; i < 4; i++) {
                dims[i] = read<std::int64_t>("an extent");
                if (dims[i] < 0) malformed("a negative extent");
            }
            if (!elementsFit(dims, sizeof(T))) malformed("extents whose product overflows");
            const std::int64_t dataBytes = dims.elements() * static_cast<std::int64_t>(sizeof(T));
            if (dataBytes != recordBytes - recordFixedBytes)
                malformed("a record size that does not match its extents");
            std::vector<T> host(static_cast<size_t>(dims.elements()));
            readBytes(host.data(), static_cast<std::uint64_t>(dataBytes), "an array's data");
            return makeHandle<T>(detail::arrayFromHostData<T>(dims, host.data()));
        });
    }
};

// The position of the first record with key, or -1; on a match the reader
// stands after that record's key.
int findKey(ArrayFileReader &file, const std::string &key) {
    for (std::int32_t i = 0; i < file.count(); i++) {
        if (file.readKey() == key) return i;
        file.skip(static_cast<std::uint64_t>(file.readRecordSize()));
    }
    return -1;
}

ql_array readIndex(const char *filename, unsigned index) {
    ArrayFileReader file(filename, false);
    // Past the last record there is no type to read.
    if (index >= static_cast<unsigned>(file.count())) QL_TYPE_ERROR(1, static_cast<ql_dtype>(-1));
    for (unsigned i = 0; i < index; i++) file.skipRecord();
    file.readKey();
    return file.readArray();
}

// Where an append to an existing file goes: after its counted records. An
// empty file counts none and gets its header first. Bytes after the last
// counted record are left by an append that wrote its record but not its
// count (a writer killed in between); the new record takes their place.
struct AppendPoint {
    std::int32_t count;
    std::uint64_t end;
};

AppendPoint appendPoint(const UpdateLock &locked, const char *filename) {
    errno = 0;
    ArrayFileReader file(FileHandle(locked.stream()), filename, true);
    for (std::int32_t i = 0; i < file.count(); i++) file.skipRecord();
    if (file.count() == std::numeric_limits<std::int32_t>::max())
        refuse(std::string(filename) + " holds as many records as an array file can");
    return {file.count(), file.position()};
}

// The bytes of one record before its elements: the key length, the key, the
// record size, the type and the extents.
template <typename T>
std::vector<char> recordFields(const common::ArrayInfo &info, const std::string &key) {
    std::vector<char> out(4 + key.size() + 8 + 1 + 32);
    char *at = out.data();
    putLittleEndian<std::int32_t>(at, static_cast<std::int32_t>(key.size()));
    std::memcpy(at + 4, key.data(), key.size());
    at += 4 + key.size();
    const std::int64_t bytes = info.elements() * static_cast<std::int64_t>(sizeof(T));
    putLittleEndian<std::int64_t>(at, recordFixedBytes + bytes);
    at[8] = static_cast<char>(info.getType());
    for (int i = 0; i < 4; i++) putLittleEndian<std::int64_t>(at + 9 + 8 * i, info.dims()[i]);
    return out;
}

// The header of a file of count records.
std::vector<char> header(std::int32_t count) {
    std::vector<char> out(headerBytes);
    out[0] = static_cast<char>(fileVersion);
    putLittleEndian<std::int32_t>(out.data() + 1, count);
    return out;
}

// Appends one record after the counted records of the file locked (the
// existing file filename) and gives its position. The record is written
// before the header counts it, so a writer killed in between leaves a file
// that the next append repairs; a failed write puts the file back to its
// counted records. All of it under the lock, so that appends take turns.
std::int32_t appendLocked(const UpdateLock &locked, const char *filename,
                          const std::vector<char> &fields, const void *data,
                          std::uint64_t dataBytes) {
    const AppendPoint at = appendPoint(locked, filename);
    errno = 0;
    std::FILE *file = locked.stream();
    if (!file) refuseFile("File failed to open", filename, {FileOutcome::opening, errno});
    const std::uint64_t start = at.end == 0 ? headerBytes : at.end;
    const std::uint64_t end = start + fields.size() + dataBytes;
    const FileOutcome outcome = writeAndClose(file, [&](FileSink &sink) {
        if (at.end == 0 && !(sink.seek(0, SEEK_SET) && sink.write(header(0).data(), headerBytes)))
            return false;
        // What an unfinished append left beyond the new record goes.
        return sink.seek(static_cast<off_t>(start), SEEK_SET) &&
               sink.write(fields.data(), fields.size()) &&
               sink.write(data, static_cast<size_t>(dataBytes)) &&
               sink.truncate(static_cast<off_t>(end)) && sink.seek(0, SEEK_SET) &&
               sink.write(header(at.count + 1).data(), headerBytes);
    });
    if (outcome.failed()) {
        locked.truncate(static_cast<off_t>(at.end));
        refuseFile("File failed to write", filename, outcome);
    }
    return at.count;
}

// A save's refusal of a file it could not write or put in place.
[[noreturn]] void refuseSave(const char *filename, const FileOutcome &outcome) {
    refuseFile(
        outcome.step == FileOutcome::writing ? "File failed to write" : "File failed to open",
        filename, outcome);
}

// The bytes of a file holding this record alone.
std::function<bool(FileSink &)> aloneWriter(const std::vector<char> &fields, const void *data,
                                            std::uint64_t dataBytes) {
    return [&fields, data, dataBytes](FileSink &sink) {
        return sink.write(header(1).data(), headerBytes) &&
               sink.write(fields.data(), fields.size()) &&
               sink.write(data, static_cast<size_t>(dataBytes));
    };
}

// Appends one record to filename and gives its position: after the
// counted records of an existing file, or as the first record of a new
// one, which takes the name only once complete and only if no other append
// started the file meanwhile (the append then goes to that file).
std::int32_t appendRecord(const char *filename, const std::vector<char> &fields, const void *data,
                          std::uint64_t dataBytes) {
    // A file that keeps coming and going under the name is given up on.
    for (int attempt = 0; attempt < 100; attempt++) {
        const UpdateLock locked(filename);
        if (locked.opened()) return appendLocked(locked, filename, fields, data, dataBytes);
        if (locked.error() != ENOENT)
            refuseFile("File failed to open", filename, {FileOutcome::opening, locked.error()});
        const FileOutcome outcome = writeNew(filename, aloneWriter(fields, data, dataBytes));
        if (!outcome.failed()) return 0;
        if (!(outcome.step == FileOutcome::opening && outcome.error == EEXIST))
            refuseSave(filename, outcome);
    }
    refuseFile("File failed to open", filename, {FileOutcome::opening, EEXIST});
}

// Writes a file holding this record alone, in place of any file there once
// it is complete (writeReplacing), so that a failed write leaves the old
// file, records and all.
void writeAlone(const char *filename, const std::vector<char> &fields, const void *data,
                std::uint64_t dataBytes) {
    const FileOutcome outcome = writeReplacing(filename, aloneWriter(fields, data, dataBytes));
    if (outcome.failed()) refuseSave(filename, outcome);
}

template <typename T>
int save(const char *key, const ql_array arr, const char *filename, const bool append) {
    const common::ArrayInfo &info = getInfo(arr);
    const size_t keyLength = std::strlen(key);
    QL_ARG_ASSERT(0, keyLength <= static_cast<size_t>(std::numeric_limits<std::int32_t>::max()));
    const dim_t elements = info.elements();
    const std::uint64_t bytes = static_cast<std::uint64_t>(elements) * sizeof(T);
    std::vector<T> host(static_cast<size_t>(elements));
    QL_CHECK(ql_get_data_ptr(host.data(), arr));
    const std::vector<char> fields = recordFields<T>(info, std::string(key, keyLength));

    // An existing file is appended to only when it reads as an array file;
    // one that cannot be read is left as it is, never replaced.
    if (append) return appendRecord(filename, fields, host.data(), bytes);
    writeAlone(filename, fields, host.data(), bytes);
    return 0;
}

}  // namespace

ql_err ql_save_array(int *index, const char *key, const ql_array arr, const char *filename,
                     const bool append) {
    return answer(index, [&] {
        QL_ARG_ASSERT(0, key != NULL);
        QL_ARG_ASSERT(2, filename != NULL);
        return dispatchType(getInfo(arr).getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return save<T>(key, arr, filename, append);
        });
    });
}

ql_err ql_read_array_index(ql_array *out, const char *filename, const unsigned index) {
    return answer(out, [&] {
        QL_ARG_ASSERT(1, filename != NULL);
        return readIndex(filename, index);
    });
}

ql_err ql_read_array_key(ql_array *out, const char *filename, const char *key) {
    return answer(out, [&] {
        QL_ARG_ASSERT(1, filename != NULL);
        QL_ARG_ASSERT(2, key != NULL);
        ArrayFileReader file(filename, false);
        if (findKey(file, key) < 0) QL_ERROR("Key not found", QL_ERR_INVALID_ARRAY);
        return file.readArray();
    });
}

ql_err ql_read_array_key_check(int *index, const char *filename, const char *key) {
    return answer(index, [&] {
        QL_ARG_ASSERT(1, filename != NULL);
        QL_ARG_ASSERT(2, key != NULL);
        api::ensureInitialised();
        ArrayFileReader file(filename, false);
        return findKey(file, key);
    });
}
