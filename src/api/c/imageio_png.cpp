// The PNG encoding of 8-bit RGBA bitmaps whose alpha is 255 everywhere.
// FreeImage names such a bitmap RGB and its PNG writer drops the alpha plane,
// so a four-channel image would come back with three: these are encoded
// here, with colour type 6 (RGBA) and 8 bits a sample, rows unfiltered and
// deflated by zlib.
#include "imageio_png.hpp"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

void putBigEndian(std::vector<unsigned char> &out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<unsigned char> &out, const char type[4], const unsigned char *data,
              std::size_t size) {
    putBigEndian(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(out.size() - start));
    putBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool isOpaqueRgba(FREE_IMAGE_FORMAT format, FIBITMAP *bitmap) {
    return format == FIF_PNG && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
           FreeImage_GetBPP(bitmap) == 32 && FreeImage_GetColorType(bitmap) == FIC_RGB;
}

bool writeRgbaPng(FIBITMAP *bitmap, const std::function<bool(const void *, std::size_t)> &write) {
    const std::size_t width = FreeImage_GetWidth(bitmap);
    const std::size_t height = FreeImage_GetHeight(bitmap);
    if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) return false;
    // Each row: filter type 0, then red, green, blue, alpha of every pixel,
    // top row first (FreeImage keeps the bottom row first, bytes BGRA).
    const std::size_t rowBytes = 1 + 4 * width;
    if (rowBytes > std::numeric_limits<std::size_t>::max() / height) return false;
    std::vector<unsigned char> raw(rowBytes * height);
    for (std::size_t y = 0; y < height; y++) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - y));
        unsigned char *row = raw.data() + y * rowBytes;
        row[0] = 0;
        for (std::size_t x = 0; x < width; x++) {
            const BYTE *pixel = line + 4 * x;
            unsigned char *to = row + 1 + 4 * x;
            to[0] = pixel[FI_RGBA_RED];
            to[1] = pixel[FI_RGBA_GREEN];
            to[2] = pixel[FI_RGBA_BLUE];
            to[3] = pixel[FI_RGBA_ALPHA];
        }
    }
    if (raw.size() > std::numeric_limits<uLong>::max()) return false;
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> out(signature, signature + 8);
    std::vector<unsigned char> header;
    putBigEndian(header, static_cast<std::uint32_t>(width));
    putBigEndian(header, static_cast<std::uint32_t>(height));
    // 8 bits a sample, colour type 6, deflate, adaptive filtering, no
    // interlace.
    for (unsigned char field : {8, 6, 0, 0, 0}) header.push_back(field);
    putChunk(out, "IHDR", header.data(), header.size());
    // IDAT chunks of at most 2^31 - 1 bytes each.
    constexpr std::size_t kMaxChunk = 0x7fffffff;
    for (std::size_t at = 0; at < packedSize; at += kMaxChunk)
        putChunk(out, "IDAT", packed.data() + at,
                 std::min<std::size_t>(kMaxChunk, packedSize - at));
    putChunk(out, "IEND", nullptr, 0);
    return write(out.data(), out.size());
}
