// The header checks of the formats the image loaders decode. Each reads the
// fields FreeImage's decoder sizes its work by and refuses what the bytes
// of the image cannot hold: extents beyond the pixel limit, pixel data
// reaching past the end, compressed data too short for the pixels it claims
// (at the largest ratio its coding reaches), structures cut short.
#include "imageio_check.hpp"

#include <core/err_common.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Little- or big-endian unsigned fields of an image, read within its size:
// a field past the end reads as absent.
class Fields {
    const EncodedImage &image_;
    bool bigEndian_;

  public:
    Fields(const EncodedImage &image, bool bigEndian) : image_(image), bigEndian_(bigEndian) {}
    void setBigEndian(bool big) { bigEndian_ = big; }
    std::uint64_t size() const { return image_.size(); }

    bool get(std::uint64_t offset, unsigned bytes, std::uint64_t &value) const {
        unsigned char raw[8];
        if (bytes > 8 || !image_.read(offset, raw, bytes)) return false;
        value = 0;
        for (unsigned i = 0; i < bytes; i++) {
            const unsigned at = bigEndian_ ? i : bytes - 1 - i;
            value = (value << 8) | raw[at];
        }
        return true;
    }
    bool bytesAre(std::uint64_t offset, const char *expected, std::size_t count) const {
        std::vector<char> raw(count);
        return image_.read(offset, raw.data(), count) &&
               std::equal(raw.begin(), raw.end(), expected);
    }
};

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The extents of a header: both above 0 and their product within the limit.
bool extentsFit(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
           width * height <= kMaxImagePixels;
}

// Compressed data of dataBytes can decode to at most ratio times as many
// bytes; rawBytes more than that cannot come from it.
bool compressedFits(std::uint64_t dataBytes, std::uint64_t rawBytes, std::uint64_t ratio) {
    return rawBytes <= dataBytes * ratio;
}

// The largest expansions of the codings: deflate (258 bytes from a 2-bit
// code of a repeated match, about 1032 to 1), LZW with codes of 9 to 12
// bits (a code stands for at most 4096 bytes), PackBits (2 bytes give 128).
constexpr std::uint64_t kDeflateRatio = 1032;
constexpr std::uint64_t kLzwRatio = 4096;
constexpr std::uint64_t kPackBitsRatio = 64;

const char *bmpFault(const EncodedImage &image, ImageFacts &facts) {
    const Fields f(image, false);
    std::uint64_t pixelOffset = 0, headerSize = 0;
    if (!f.bytesAre(0, "BM", 2) || !f.get(10, 4, pixelOffset) || !f.get(14, 4, headerSize))
        return "a BMP header cut short";
    std::uint64_t width = 0, rawHeight = 0, planes = 0, bits = 0, compression = 0;
    std::int64_t height = 0;
    if (headerSize == 12) {
        if (!f.get(18, 2, width) || !f.get(20, 2, rawHeight) || !f.get(22, 2, planes) ||
            !f.get(24, 2, bits))
            return "a BMP header cut short";
        height = static_cast<std::int64_t>(rawHeight);
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (!f.get(18, 4, width) || !f.get(22, 4, rawHeight) || !f.get(26, 2, planes) ||
            !f.get(28, 2, bits) || !f.get(30, 4, compression))
            return "a BMP header cut short";
        // Both extents are signed; a negative height stores the rows top down.
        if (width > 0x7fffffff) return "a BMP of negative width";
        height = static_cast<std::int32_t>(static_cast<std::uint32_t>(rawHeight));
    } else {
        return "a BMP header of unknown size";
    }
    const std::uint64_t rows =
        height < 0 ? static_cast<std::uint64_t>(-height) : static_cast<std::uint64_t>(height);
    if (!extentsFit(width, rows)) return "BMP extents out of range";
    if (planes != 1) return "a BMP of other than one plane";
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return "a BMP of an unknown pixel size";
    if (pixelOffset < 14 + headerSize || pixelOffset > f.size())
        return "BMP pixels outside the file";
    // From the third version on, the header holds an alpha mask after the
    // colour masks; colour masks (bit fields) without one, under any header,
    // say the fourth byte is unused.
    std::uint64_t alphaMask = 0;
    if (bits == 32 && headerSize >= 56) f.get(14 + 52, 4, alphaMask);
    if (bits == 32)
        facts.bmpFourthByte = alphaMask != 0     ? BmpFourthByte::alpha
                              : compression == 3 ? BmpFourthByte::unused
                                                 : BmpFourthByte::unsaid;
    const std::uint64_t data = f.size() - pixelOffset;
    switch (compression) {
        case 0:  // rows of pixels
        case 3: {
            // Every row padded to 4 bytes, except that the last one may end
            // at its last pixel.
            const std::uint64_t row = ceilDiv(width * bits, 32) * 4;
            if (data < row * (rows - 1) + ceilDiv(width * bits, 8))
                return "BMP pixels reaching past the end of the file";
            return nullptr;
        }
        case 1:  // run-length coded, 8 or 4 bits a pixel, rows bottom up
        case 2:
            if (bits != (compression == 1 ? 8u : 4u) || height < 0)
                return "a run-length coded BMP of the wrong layout";
            return data < 2 ? "BMP pixels reaching past the end of the file" : nullptr;
        default:
            return "a BMP coding the loaders do not take";
    }
}

const char *pngFault(const EncodedImage &image, ImageFacts &facts) {
    const Fields f(image, true);
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    std::uint64_t length = 0, width = 0, height = 0, depth = 0, colour = 0;
    if (!f.bytesAre(0, signature, 8) || !f.get(8, 4, length) || !f.bytesAre(12, "IHDR", 4) ||
        !f.get(16, 4, width) || !f.get(20, 4, height) || !f.get(24, 1, depth) ||
        !f.get(25, 1, colour))
        return "a PNG header cut short";
    if (length != 13) return "a PNG header of the wrong size";
    if (!extentsFit(width, height)) return "PNG extents out of range";
    unsigned samples = 0;
    switch (colour) {
        case 0:
        case 3:
            samples = 1;
            break;
        case 2:
            samples = 3;
            break;
        case 4:
            samples = 2;
            break;
        case 6:
            samples = 4;
            break;
        default:
            return "a PNG of an unknown colour type";
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return "a PNG of an unknown sample depth";
    if (colour == 0) facts.pngGreyDepth = static_cast<unsigned>(depth);
    // Every chunk must lie within the file, up to the closing one; the
    // image data chunks bound the pixels they can hold.
    std::uint64_t at = 8, compressed = 0;
    for (;;) {
        std::uint64_t chunk = 0;
        if (!f.get(at, 4, chunk) || chunk > 0x7fffffff || 12 + chunk > f.size() - at)
            return "a PNG chunk reaching past the end of the file";
        if (f.bytesAre(at + 4, "IDAT", 4)) compressed += chunk;
        if (f.bytesAre(at + 4, "IEND", 4)) break;
        at += 12 + chunk;
    }
    const std::uint64_t raw = height * (1 + ceilDiv(width * samples * depth, 8));
    if (!compressedFits(compressed, raw, kDeflateRatio))
        return "PNG image data too short for its extents";
    return nullptr;
}

const char *jpegFault(const EncodedImage &image, ImageFacts &facts) {
    const Fields f(image, true);
    if (!f.bytesAre(0, "\xff\xd8", 2)) return "a JPEG header cut short";
    std::uint64_t at = 2, width = 0, height = 0;
    bool frame = false;
    // The segments up to the first scan; the frame header names the extents.
    for (;;) {
        std::uint64_t mark = 0, marker = 0, length = 0;
        if (!f.get(at, 1, mark) || mark != 0xff) return "a JPEG segment cut short";
        while (f.get(at + 1, 1, marker) && marker == 0xff) at++;
        if (!f.get(at + 1, 1, marker)) return "a JPEG segment cut short";
        at += 2;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
        if (marker == 0xd8 || marker == 0xd9) return "a JPEG without a scan";
        if (!f.get(at, 2, length) || length < 2 || length > f.size() - at)
            return "a JPEG segment reaching past the end of the file";
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc) {
            // Baseline, extended and progressive coding with Huffman tables;
            // lossless, hierarchical and arithmetic coding are refused.
            if (marker > 0xc2) return "a JPEG coding the loaders do not take";
            if (frame) return "a JPEG of two frames";
            std::uint64_t components = 0;
            if (!f.get(at + 3, 2, height) || !f.get(at + 5, 2, width) ||
                !f.get(at + 7, 1, components) || length < 8)
                return "a JPEG frame header cut short";
            facts.jpegComponents = static_cast<unsigned>(components);
            if (!extentsFit(width, height)) return "JPEG extents out of range";
            frame = true;
        }
        at += length;
        if (marker == 0xda) break;
    }
    if (!frame) return "a JPEG scan without a frame";
    // Every 8 x 8 block of the image takes at least one bit of coded data.
    const std::uint64_t blocks = ceilDiv(width, 8) * ceilDiv(height, 8);
    if (f.size() - at < ceilDiv(blocks, 8)) return "JPEG scan data too short for its extents";
    // Coded data holds no marker but restarts (0xff is followed by 0 in it):
    // the image is whole only up to its end marker.
    constexpr std::size_t kChunk = 4096;
    std::vector<unsigned char> buffer(kChunk + 1);
    for (std::uint64_t from = at; from + 1 < f.size(); from += kChunk) {
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk + 1, f.size() - from));
        if (!image.read(from, buffer.data(), count)) break;
        for (std::size_t i = 0; i + 1 < count; i++)
            if (buffer[i] == 0xff && buffer[i + 1] == 0xd9) return nullptr;
    }
    return "a JPEG without its end marker";
}

// TIFF: the first directory's extents, samples, coding and the strips or
// tiles of its pixel data.
class TiffDirectory {
    Fields &f_;
    std::uint64_t entries_ = 0, first_ = 0;

  public:
    explicit TiffDirectory(Fields &f) : f_(f) {}

    const char *open() {
        if (f_.bytesAre(0, "II*\0", 4))
            f_.setBigEndian(false);
        else if (f_.bytesAre(0, "MM\0*", 4))
            f_.setBigEndian(true);
        else
            return "a TIFF header of an unknown kind";
        std::uint64_t offset = 0;
        if (!f_.get(4, 4, offset) || !f_.get(offset, 2, entries_) ||
            entries_ * 12 > f_.size() - offset - 2)
            return "a TIFF directory reaching past the end of the file";
        first_ = offset + 2;
        // Values of more than four bytes lie elsewhere in the file.
        for (std::uint64_t i = 0; i < entries_; i++) {
            std::uint64_t type = 0, count = 0, at = 0;
            const std::uint64_t entry = first_ + 12 * i;
            if (!f_.get(entry + 2, 2, type) || !f_.get(entry + 4, 4, count) ||
                !f_.get(entry + 8, 4, at))
                return "a TIFF directory cut short";
            const std::uint64_t bytes = count * typeSize(type);
            if (bytes > 4 && (at > f_.size() || bytes > f_.size() - at))
                return "a TIFF field reaching past the end of the file";
        }
        return nullptr;
    }

    // The bytes of one value of a field type; 0 for types libtiff skips.
    static std::uint64_t typeSize(std::uint64_t type) {
        static const unsigned char sizes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4,
                                                8, 4, 8, 4, 0, 0, 8, 8, 8};
        return type < 19 ? sizes[type] : 0;
    }

    // The values of tag: how many there are and where they lie; false when
    // the tag is absent or its values reach past the end.
    struct Values {
        std::uint64_t count = 0, offset = 0;
        unsigned width = 0;
    };
    bool find(unsigned tag, Values &v) const {
        for (std::uint64_t i = 0; i < entries_; i++) {
            const std::uint64_t entry = first_ + 12 * i;
            std::uint64_t t = 0, type = 0;
            if (!f_.get(entry, 2, t) || t != tag || !f_.get(entry + 2, 2, type)) continue;
            // SHORT and LONG values; fields of other types are not used.
            if (type != 3 && type != 4) return false;
            v.width = type == 3 ? 2 : 4;
            if (!f_.get(entry + 4, 4, v.count) || v.count == 0) return false;
            if (v.count * v.width <= 4) {
                v.offset = entry + 8;
            } else if (!f_.get(entry + 8, 4, v.offset)) {
                return false;
            }
            return v.count <= (f_.size() / v.width) && v.offset <= f_.size() - v.count * v.width;
        }
        return false;
    }
    bool value(unsigned tag, std::uint64_t &out, std::uint64_t otherwise) const {
        Values v;
        if (!find(tag, v)) {
            out = otherwise;
            return !hasTag(tag);
        }
        return f_.get(v.offset, v.width, out);
    }
    bool hasTag(unsigned tag) const {
        for (std::uint64_t i = 0; i < entries_; i++) {
            std::uint64_t t = 0;
            if (f_.get(first_ + 12 * i, 2, t) && t == tag) return true;
        }
        return false;
    }
    // The bytes of the pieces offsets and counts name (at most maxPieces),
    // each within the file: in all, and in the smallest piece.
    bool pieceBytes(unsigned offsetsTag, unsigned countsTag, std::uint64_t maxPieces,
                    std::uint64_t &total, std::uint64_t &smallest) const {
        Values offsets, counts;
        if (!find(offsetsTag, offsets) || !find(countsTag, counts) ||
            offsets.count != counts.count || counts.count > maxPieces)
            return false;
        total = 0;
        smallest = ~std::uint64_t(0);
        for (std::uint64_t i = 0; i < counts.count; i++) {
            std::uint64_t offset = 0, count = 0;
            if (!f_.get(offsets.offset + i * offsets.width, offsets.width, offset) ||
                !f_.get(counts.offset + i * counts.width, counts.width, count) ||
                offset > f_.size() || count > f_.size() - offset)
                return false;
            total += count;
            smallest = std::min(smallest, count);
        }
        return true;
    }
};

const char *tiffFault(const EncodedImage &image, ImageFacts &facts) {
    Fields f(image, false);
    TiffDirectory dir(f);
    if (const char *fault = dir.open()) return fault;
    std::uint64_t width = 0, height = 0, bits = 0, samples = 0, compression = 0, photometric = 0;
    if (!dir.value(256, width, 0) || !dir.value(257, height, 0) || !dir.value(258, bits, 1) ||
        !dir.value(277, samples, 1) || !dir.value(259, compression, 1) ||
        !dir.value(262, photometric, 1))
        return "a TIFF directory entry reaching past the end of the file";
    // 0 is white at its least, 1 black.
    facts.tiffGreyAlpha = samples == 2 && photometric <= 1;
    if (!extentsFit(width, height)) return "TIFF extents out of range";
    if (samples == 0 || samples > 8) return "a TIFF of an unknown number of samples";
    if (bits == 0 || bits > 64) return "a TIFF of an unknown sample depth";
    std::uint64_t ratio = 0;
    switch (compression) {
        case 1:
            ratio = 1;
            break;
        case 5:
            ratio = kLzwRatio;
            break;
        case 8:
        case 32946:
            ratio = kDeflateRatio;
            break;
        case 32773:
            ratio = kPackBitsRatio;
            break;
        default:
            return "a TIFF coding the loaders do not take";
    }
    std::uint64_t data = 0, smallest = 0;
    // libtiff reads tiles wherever the directory gives tile extents.
    const bool tiled = dir.hasTag(322) || dir.hasTag(323) || dir.hasTag(324);
    // A strip holds at least a row, a tile at least a pixel, of one plane.
    if (!(tiled ? dir.pieceBytes(324, 325, width * height * samples, data, smallest)
                : dir.pieceBytes(273, 279, height * samples, data, smallest)))
        return "TIFF pixel data reaching past the end of the file";
    const std::uint64_t raw = height * ceilDiv(width * samples * bits, 8);
    if (!compressedFits(data, raw, ratio)) return "TIFF pixel data too short for its extents";
    if (tiled) {
        // A tile is decoded whole, whatever part of it lies in the image, so
        // its readers allocate for all of it: it holds no more pixels than an
        // image may, and each tile's data can hold all of its pixels.
        std::uint64_t tileWidth = 0, tileLength = 0, planar = 0;
        if (!dir.value(322, tileWidth, 0) || !dir.value(323, tileLength, 0) ||
            !dir.value(284, planar, 1))
            return "a TIFF directory entry reaching past the end of the file";
        if (!extentsFit(tileWidth, tileLength)) return "TIFF tile extents out of range";
        const std::uint64_t tileSamples = planar == 2 ? 1 : samples;
        const std::uint64_t tileBytes = tileLength * ceilDiv(tileWidth * tileSamples * bits, 8);
        if (!compressedFits(smallest, tileBytes, ratio))
            return "TIFF tiles larger than their data can hold";
    }
    return nullptr;
}

// The loaders' refusal of a damaged image, named by its file when there is
// one (which exists, as it was opened) and followed by what is wrong with it.
void refuseFault(const char *fault, const char *filename) {
    if (!fault) return;
    std::string message = "FreeImage Error: Error reading image or file does not exist";
    if (filename) message += std::string(": \"") + filename + "\"";
    message += ": " + (filename ? existingFileFault(fault) : std::string(fault));
    QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
}

}  // namespace

std::string unopenedFile(const char *filename) {
    std::error_code ec;
    if (std::filesystem::is_directory(filename, ec)) return std::strerror(EISDIR);
    errno = 0;
    std::FILE *file = std::fopen(filename, "rb");
    if (!file) return std::strerror(errno != 0 ? errno : ENOENT);
    std::fclose(file);
    return "";
}

std::string existingFileFault(const char *fault) {
    return std::string("error reading image: ") + fault;
}

bool loadersRead(FREE_IMAGE_FORMAT format) {
    switch (format) {
        case FIF_BMP:
        case FIF_JPEG:
        case FIF_PNG:
        case FIF_TIFF:
            return true;
        default:
            return false;
    }
}

const char *encodedImageFault(FREE_IMAGE_FORMAT format, const EncodedImage &image,
                              ImageFacts &facts) {
    facts = ImageFacts{};
    switch (format) {
        case FIF_BMP:
            return bmpFault(image, facts);
        case FIF_JPEG:
            return jpegFault(image, facts);
        case FIF_PNG:
            return pngFault(image, facts);
        case FIF_TIFF:
            return tiffFault(image, facts);
        default:
            return "a format the image loaders do not take";
    }
}

FileImage::FileImage(std::FILE *file) : file_(file) {
    if (fseeko(file_, 0, SEEK_END) == 0) {
        const off_t end = ftello(file_);
        if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
}

bool FileImage::read(std::uint64_t offset, void *dst, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    return fseeko(file_, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(dst, 1, count, file_) == count;
}

MemoryImage::MemoryImage(FIMEMORY *stream) : data_(nullptr), size_(0) {
    BYTE *data = nullptr;
    DWORD size = 0;
    if (FreeImage_AcquireMemory(stream, &data, &size) && data) data_ = data, size_ = size;
}

bool MemoryImage::read(std::uint64_t offset, void *dst, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    std::copy(data_ + offset, data_ + offset + count, static_cast<BYTE *>(dst));
    return true;
}

ImageFacts checkImage(FREE_IMAGE_FORMAT format, const EncodedImage &image, const char *filename) {
    ImageFacts facts;
    refuseFault(encodedImageFault(format, image, facts), filename);
    return facts;
}

std::FILE *openImageFile(const char *filename) {
    // A folder opens on some systems: it is no image file.
    std::error_code ec;
    if (std::filesystem::is_directory(filename, ec)) return nullptr;
    return std::fopen(filename, "rb");
}
