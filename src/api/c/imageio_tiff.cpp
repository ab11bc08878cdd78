// Grey TIFFs with an alpha plane, read through FreeImage's libtiff: the
// libtiff calls are looked up in the process (freeImageSymbol) and given the
// checked image's bytes; its rows or tiles of decoded samples, in the host's
// byte order, are placed in a bitmap of four samples a pixel.
#include "imageio_tiff.hpp"

#include "imageio_helper.hpp"

#include <core/err_common.hpp>

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The part of libtiff's interface used here, as its library exports it.
using TiffFile = void;
using TiffReadWrite = ssize_t (*)(void *handle, void *buffer, ssize_t size);
using TiffSeek = std::uint64_t (*)(void *handle, std::uint64_t offset, int whence);
using TiffClose = int (*)(void *handle);
using TiffSize = std::uint64_t (*)(void *handle);
using TiffMap = int (*)(void *handle, void **base, std::uint64_t *size);
using TiffUnmap = void (*)(void *handle, void *base, std::uint64_t size);

constexpr std::uint32_t kImageWidth = 256, kImageLength = 257, kBitsPerSample = 258;
constexpr std::uint32_t kSamplesPerPixel = 277;
constexpr std::uint32_t kPlanarConfig = 284, kTileWidth = 322, kTileLength = 323;
constexpr std::uint32_t kSampleFormat = 339;
constexpr std::uint16_t kSeparatePlanes = 2, kFloatSamples = 3;

struct TiffCalls {
    TiffFile *(*clientOpen)(const char *, const char *, void *, TiffReadWrite, TiffReadWrite,
                            TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap) = nullptr;
    int (*getFieldDefaulted)(TiffFile *, std::uint32_t, ...) = nullptr;
    int (*isTiled)(TiffFile *) = nullptr;
    ssize_t (*scanlineSize)(TiffFile *) = nullptr;
    ssize_t (*tileSize)(TiffFile *) = nullptr;
    int (*readScanline)(TiffFile *, void *, std::uint32_t row, std::uint16_t sample) = nullptr;
    ssize_t (*readTile)(TiffFile *, void *, std::uint32_t x, std::uint32_t y, std::uint32_t z,
                        std::uint16_t sample) = nullptr;
    void (*close)(TiffFile *) = nullptr;

    TiffCalls() {
        const auto find = [](auto &call, const char *name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(freeImageSymbol(name));
            return call != nullptr;
        };
        const bool all = find(clientOpen, "TIFFClientOpen") &&
                         find(getFieldDefaulted, "TIFFGetFieldDefaulted") &&
                         find(isTiled, "TIFFIsTiled") && find(scanlineSize, "TIFFScanlineSize") &&
                         find(tileSize, "TIFFTileSize") && find(readScanline, "TIFFReadScanline") &&
                         find(readTile, "TIFFReadTile") && find(close, "TIFFClose");
        if (!all) clientOpen = nullptr;
    }
};

const TiffCalls &tiffCalls() {
    static const TiffCalls calls;
    return calls;
}

// libtiff's access to the image's bytes, from a position of its own.
struct Source {
    const EncodedImage &image;
    std::uint64_t at = 0;
};
Source &sourceOf(void *handle) { return *static_cast<Source *>(handle); }

ssize_t sourceRead(void *handle, void *buffer, ssize_t size) {
    Source &s = sourceOf(handle);
    if (size < 0 || s.at > s.image.size()) return -1;
    const std::uint64_t count =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(size), s.image.size() - s.at);
    if (count && !s.image.read(s.at, buffer, static_cast<std::size_t>(count))) return -1;
    s.at += count;
    return static_cast<ssize_t>(count);
}
ssize_t sourceWrite(void *, void *, ssize_t) { return -1; }
std::uint64_t sourceSeek(void *handle, std::uint64_t offset, int whence) {
    Source &s = sourceOf(handle);
    s.at = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.at : s.image.size()) + offset;
    return s.at;
}
int sourceClose(void *) { return 0; }
std::uint64_t sourceSize(void *handle) { return sourceOf(handle).image.size(); }
int sourceMap(void *, void **, std::uint64_t *) { return 0; }
void sourceUnmap(void *, void *, std::uint64_t) {}

struct TiffCloser {
    void operator()(TiffFile *tiff) const { tiffCalls().close(tiff); }
};

// The bitmap of four samples a pixel for samples of bytes bytes, and the
// place of each pixel's samples in it.
struct GreyAlphaBitmap {
    FIBITMAP *bitmap;
    unsigned bytes, width, height;
    unsigned greyAt[3], alphaAt;

    GreyAlphaBitmap(FIBITMAP *b, unsigned sampleBytes)
        : bitmap(b),
          bytes(sampleBytes),
          width(FreeImage_GetWidth(b)),
          height(FreeImage_GetHeight(b)) {
        // 8-bit bitmaps keep their bytes in the host's BGRA order.
        const bool eightBit = sampleBytes == 1;
        greyAt[0] = eightBit ? FI_RGBA_RED : 0;
        greyAt[1] = eightBit ? FI_RGBA_GREEN : sampleBytes;
        greyAt[2] = eightBit ? FI_RGBA_BLUE : 2 * sampleBytes;
        alphaAt = eightBit ? FI_RGBA_ALPHA : 3 * sampleBytes;
    }

    // Sample s (0 grey, 1 alpha) of pixel (x, y), y from the top.
    void place(unsigned x, unsigned y, unsigned s, const BYTE *sample) const {
        BYTE *pixel = FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - y)) +
                      static_cast<std::size_t>(x) * 4 * bytes;
        if (s == 1) {
            std::memcpy(pixel + alphaAt, sample, bytes);
        } else {
            for (unsigned at : greyAt) std::memcpy(pixel + at, sample, bytes);
        }
    }

    // count pixels of a row of samples from column x of row y: both samples
    // of each pixel, or only sample plane of a separate plane.
    void placeRow(const BYTE *row, unsigned x, unsigned y, unsigned count, int plane) const {
        for (unsigned i = 0; i < count; i++) {
            if (plane >= 0) {
                place(x + i, y, static_cast<unsigned>(plane), row + i * bytes);
            } else {
                place(x + i, y, 0, row + 2 * i * bytes);
                place(x + i, y, 1, row + (2 * i + 1) * bytes);
            }
        }
    }
};

// The samples of the open image, row by row or tile by tile, into b: false
// when libtiff cannot decode them.
bool readSamples(TiffFile *tiff, const GreyAlphaBitmap &b, bool separate) {
    const TiffCalls &calls = tiffCalls();
    const int planes = separate ? 2 : 1;
    if (!calls.isTiled(tiff)) {
        const ssize_t size = calls.scanlineSize(tiff);
        if (size <= 0) return false;
        std::vector<BYTE> row(static_cast<std::size_t>(size));
        const std::size_t needed = static_cast<std::size_t>(b.width) * b.bytes * (separate ? 1 : 2);
        if (row.size() < needed) return false;
        for (int plane = 0; plane < planes; plane++)
            for (unsigned y = 0; y < b.height; y++) {
                if (calls.readScanline(tiff, row.data(), y, static_cast<std::uint16_t>(plane)) < 0)
                    return false;
                b.placeRow(row.data(), 0, y, b.width, separate ? plane : -1);
            }
        return true;
    }
    std::uint32_t tileWidth = 0, tileLength = 0;
    calls.getFieldDefaulted(tiff, kTileWidth, &tileWidth);
    calls.getFieldDefaulted(tiff, kTileLength, &tileLength);
    const ssize_t size = calls.tileSize(tiff);
    const std::size_t rowBytes = static_cast<std::size_t>(tileWidth) * b.bytes * (separate ? 1 : 2);
    if (tileWidth == 0 || tileLength == 0 || size <= 0 ||
        static_cast<std::size_t>(size) < rowBytes * tileLength)
        return false;
    std::vector<BYTE> tile(static_cast<std::size_t>(size));
    for (int plane = 0; plane < planes; plane++)
        for (std::uint32_t ty = 0; ty < b.height; ty += tileLength)
            for (std::uint32_t tx = 0; tx < b.width; tx += tileWidth) {
                if (calls.readTile(tiff, tile.data(), tx, ty, 0,
                                   static_cast<std::uint16_t>(plane)) < 0)
                    return false;
                const unsigned rows = std::min<std::uint32_t>(tileLength, b.height - ty);
                const unsigned columns = std::min<std::uint32_t>(tileWidth, b.width - tx);
                for (unsigned r = 0; r < rows; r++)
                    b.placeRow(tile.data() + r * rowBytes, tx, ty + r, columns,
                               separate ? plane : -1);
            }
    return true;
}

// The bitmap type for samples of bits bits in sampleFormat; refuses others.
FREE_IMAGE_TYPE bitmapTypeFor(unsigned bits, unsigned sampleFormat) {
    if (bits != 8 && bits != 16 && bits != 32)
        QL_ERROR("FreeImage Error: Bits per channel not supported", QL_ERR_NOT_SUPPORTED);
    // Integers of 8 and 16 bits, signed ones with their bits kept; floats of 32.
    if (bits == 32 ? sampleFormat != kFloatSamples : sampleFormat == kFloatSamples)
        QL_ERROR("FreeImage Error: Unknown image type", QL_ERR_NOT_SUPPORTED);
    return bits == 8 ? FIT_BITMAP : bits == 16 ? FIT_RGBA16 : FIT_RGBAF;
}

}  // namespace

FIBITMAP *greyAlphaTiffBitmap(const EncodedImage &image) {
    const TiffCalls &calls = tiffCalls();
    if (!calls.clientOpen)
        QL_ERROR(
            "FreeImage Error: Unknown image type\nGrey TIFFs with an alpha plane are read "
            "through libtiff, which this process does not reach",
            QL_ERR_NOT_SUPPORTED);
    Source source{image};
    // No memory mapping: the bytes are read through the source.
    const std::unique_ptr<TiffFile, TiffCloser> tiff(
        calls.clientOpen("image", "rm", &source, sourceRead, sourceWrite, sourceSeek, sourceClose,
                         sourceSize, sourceMap, sourceUnmap));
    if (!tiff) return nullptr;
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, samples = 0, planar = 0, sampleFormat = 0;
    calls.getFieldDefaulted(tiff.get(), kImageWidth, &width);
    calls.getFieldDefaulted(tiff.get(), kImageLength, &height);
    calls.getFieldDefaulted(tiff.get(), kBitsPerSample, &bits);
    calls.getFieldDefaulted(tiff.get(), kSamplesPerPixel, &samples);
    calls.getFieldDefaulted(tiff.get(), kPlanarConfig, &planar);
    calls.getFieldDefaulted(tiff.get(), kSampleFormat, &sampleFormat);
    const FREE_IMAGE_TYPE type = bitmapTypeFor(bits, sampleFormat);
    // The extents libtiff reads are those the check bounded.
    if (width == 0 || height == 0 || std::uint64_t(width) * height > kMaxImagePixels ||
        samples != 2)
        return nullptr;
    FIBITMAP *bitmap = FreeImage_AllocateT(type, static_cast<int>(width), static_cast<int>(height),
                                           type == FIT_BITMAP ? 32 : 0);
    if (!bitmap) return nullptr;
    if (!readSamples(tiff.get(), GreyAlphaBitmap(bitmap, bits / 8u), planar == kSeparatePlanes)) {
        FreeImage_Unload(bitmap);
        return nullptr;
    }
    return bitmap;
}
