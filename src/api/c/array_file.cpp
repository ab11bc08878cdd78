// ql_save_array and the readers of array files. A file is input from
// outside: every length, size and extent it holds is checked against the
// bytes the file really has before anything is allocated or read, so a
// damaged or foreign file is refused (202) and never read past its end. A
// save writes its record before it counts it in the header, and puts a file
// back to its earlier length when a write fails.
#include <ql/io.h>

#include "handle.hpp"

#include <ql/array.h>
#include <ql/device.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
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

template <typename I>
void putLittleEndian(char *bytes, I value) {
    std::memcpy(bytes, &value, sizeof(I));
}

// An array file opened for reading, whose fields are read only within the
// file's size: a field that would reach past the end refuses the file. Reads
// go through fread, so a sanitizer sees every byte written into a buffer.
class ArrayFileReader {
    struct Closer {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string name_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    std::int32_t count_ = 0;

  public:
    // Opens the file and checks its header. An empty file is refused unless
    // allowEmpty, in which case it counts no records.
    ArrayFileReader(const char *filename, bool allowEmpty)
        : file_(std::fopen(filename, "rb")), name_(filename) {
        if (!file_) refuse("Failed to open: " + name_);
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
    bool atEnd() const { return pos_ == size_; }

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

// The number of records of an existing file that a record may be appended
// to: an empty file, or an array file whose records end exactly at its end.
std::int32_t recordsBeforeAppend(const char *filename) {
    ArrayFileReader file(filename, true);
    for (std::int32_t i = 0; i < file.count(); i++) file.skipRecord();
    if (!file.atEnd()) file.malformed("bytes after the last record");
    if (file.count() == std::numeric_limits<std::int32_t>::max())
        refuse(std::string(filename) + " holds as many records as an array file can");
    return file.count();
}

template <typename T>
int save(const char *key, const ql_array arr, const char *filename, const bool append) {
    namespace fs = std::filesystem;
    const ArrayInfo &info = getInfo(arr);
    const size_t keyLength = std::strlen(key);
    QL_ARG_ASSERT(0, keyLength <= static_cast<size_t>(std::numeric_limits<std::int32_t>::max()));
    const dim_t elements = info.elements();
    const std::int64_t bytes = elements * static_cast<std::int64_t>(sizeof(T));
    std::vector<T> host(static_cast<size_t>(elements));
    QL_CHECK(ql_get_data_ptr(host.data(), arr));

    // An existing file is appended to only when it reads as an array file;
    // one that cannot be read is left as it is, never replaced.
    std::error_code ec;
    const bool extend = append && fs::exists(filename, ec);
    std::int32_t count = 0;
    std::uint64_t originalSize = 0;
    std::fstream file;
    if (extend) {
        count = recordsBeforeAppend(filename);
        originalSize = fs::file_size(filename, ec);
        if (ec) refuse("File failed to open");
        file.open(filename, std::ios::in | std::ios::out | std::ios::binary);
    } else {
        file.open(filename, std::ios::out | std::ios::trunc | std::ios::binary);
    }
    if (!file.is_open()) refuse("File failed to open");

    char header[headerBytes];
    header[0] = static_cast<char>(fileVersion);
    if (originalSize == 0) {
        putLittleEndian<std::int32_t>(header + 1, 0);
        file.write(header, headerBytes);
    }
    char fields[4 + 8 + 1 + 32];
    putLittleEndian<std::int32_t>(fields, static_cast<std::int32_t>(keyLength));
    file.seekp(0, std::ios::end);
    file.write(fields, 4);
    file.write(key, static_cast<std::streamsize>(keyLength));
    putLittleEndian<std::int64_t>(fields, recordFixedBytes + bytes);
    fields[8] = static_cast<char>(info.getType());
    for (int i = 0; i < 4; i++) putLittleEndian<std::int64_t>(fields + 9 + 8 * i, info.dims()[i]);
    file.write(fields, 8 + 1 + 32);
    file.write(reinterpret_cast<const char *>(host.data()), static_cast<std::streamsize>(bytes));
    file.flush();
    // The header counts the record only once the record is on disk.
    putLittleEndian<std::int32_t>(header + 1, count + 1);
    file.seekp(0, std::ios::beg);
    file.write(header, headerBytes);
    file.close();
    if (file.fail()) {
        fs::resize_file(filename, originalSize, ec);
        refuse("File failed to write");
    }
    return count;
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
