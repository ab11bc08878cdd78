// BMP rewriting before FreeImage decodes, and the bitmaps it decodes settled
// into what the loaders give.
#include "imageio_forms.hpp"

#include <core/err_common.hpp>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

std::uint32_t littleEndian(const unsigned char *at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void putLittleEndian(unsigned char *at, std::uint32_t value) {
    for (int i = 0; i < 4; i++) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where in codes (RLE8 pixel data) an end of line stands right before the
// end of the image, or kNone when none does or the codes end first. Each
// code is two bytes; a delta takes two more, and an absolute run its pixels,
// padded to an even count.
std::uint64_t endOfLineBeforeEnd(const std::vector<unsigned char> &codes) {
    std::uint64_t at = 0;
    bool afterEndOfLine = false;
    while (codes.size() - at >= 2) {
        const unsigned count = codes[at], code = codes[at + 1];
        if (count == 0 && code == 1) return afterEndOfLine ? at - 2 : kNone;
        afterEndOfLine = count == 0 && code == 0;
        const std::uint64_t step = count != 0 || code == 0 ? 2
                                   : code == 2             ? 4
                                                           : 2 + code + (code & 1);
        if (step > codes.size() - at) return kNone;
        at += step;
    }
    return kNone;
}

// Whether the fourth byte of the pixels of a 32-bit BMP bitmap is alpha: its
// header says so, or says nothing and one of the bytes is not 0.
bool fourthByteIsAlpha(FIBITMAP *bitmap, BmpFourthByte said) {
    if (said != BmpFourthByte::unsaid) return said == BmpFourthByte::alpha;
    const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    for (unsigned y = 0; y < height; y++) {
        const BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
        for (unsigned x = 0; x < width; x++)
            if (line[4 * x + FI_RGBA_ALPHA] != 0) return true;
    }
    return false;
}

bool masksAre(FIBITMAP *bitmap, unsigned red, unsigned green, unsigned blue) {
    return FreeImage_GetRedMask(bitmap) == red && FreeImage_GetGreenMask(bitmap) == green &&
           FreeImage_GetBlueMask(bitmap) == blue;
}

// The 24-bit RGB form of bitmap, in its place.
FIBITMAP *asRgb(FIBITMAP *bitmap) {
    FIBITMAP *rgb = FreeImage_ConvertTo24Bits(bitmap);
    FreeImage_Unload(bitmap);
    return rgb;
}

// The field of a pixel under a mask, widened to 8 bits as v * 255 / (2^n - 1)
// truncated for a field of n bits (0 for an empty mask).
unsigned char widenedField(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask >> shift & 1u)) shift++;
    const std::uint64_t top = mask >> shift, value = (pixel & mask) >> shift;
    return static_cast<unsigned char>(value * 255 / top);
}

// The 32-bit bit-field pixels in place as the bytes blue, green, red and
// alpha (0 without an alpha mask), each read through its mask: the masks
// may name the channels in any byte order, or fields of other widths.
void bitFieldsAsBgra(std::vector<unsigned char> &pixels, const std::uint32_t masks[4]) {
    for (size_t at = 0; at + 4 <= pixels.size(); at += 4) {
        const std::uint32_t pixel = littleEndian(pixels.data() + at);
        pixels[at] = widenedField(pixel, masks[2]);
        pixels[at + 1] = widenedField(pixel, masks[1]);
        pixels[at + 2] = widenedField(pixel, masks[0]);
        pixels[at + 3] = widenedField(pixel, masks[3]);
    }
}

}  // namespace

std::vector<unsigned char> bmpForFreeImage(const EncodedImage &image) {
    unsigned char head[54];
    if (!image.read(0, head, sizeof head)) return {};
    const std::uint32_t pixelOffset = littleEndian(head + 10), headerSize = littleEndian(head + 14);
    const std::uint32_t compression = littleEndian(head + 30);
    const unsigned bits = head[28] | head[29] << 8;
    const bool laterHeader =
        headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    // 32-bit bit fields are read here through their masks, whatever order
    // or widths they give the channels, and handed on as plain pixels.
    const bool bitFields32 = bits == 32 && compression == 3;
    if (headerSize != 40 && !laterHeader) return {};
    if (!laterHeader && compression != 1 && !bitFields32) return {};
    // The checks put the header and the pixels within the image.
    const std::uint64_t headerEnd = 14 + std::uint64_t(headerSize);
    if (pixelOffset < headerEnd || pixelOffset > image.size()) return {};
    std::vector<unsigned char> pixels(static_cast<size_t>(image.size() - pixelOffset));
    if (!pixels.empty() && !image.read(pixelOffset, pixels.data(), pixels.size())) return {};
    const std::uint64_t endOfLine = compression == 1 ? endOfLineBeforeEnd(pixels) : kNone;
    if (!laterHeader && endOfLine == kNone && !bitFields32) return {};
    if (endOfLine != kNone)
        pixels.erase(pixels.begin() + static_cast<std::ptrdiff_t>(endOfLine),
                     pixels.begin() + static_cast<std::ptrdiff_t>(endOfLine + 2));

    // The file header and the 40-byte info header, then the colour masks of
    // 16-bit bit-field pixels (the first three fields after the 40 bytes of a
    // later header), then what lay between the header and the pixels (a
    // palette; nothing for 32-bit pixels, whose masks are used up here).
    std::vector<unsigned char> out(head, head + sizeof head);
    putLittleEndian(out.data() + 14, 40);
    if (bitFields32) {
        // Red, green and blue masks follow the first 40 bytes under every
        // header (after it, for the 40-byte one); alpha comes from 56 on.
        unsigned char fields[16] = {};
        if (!image.read(14 + 40, fields, headerSize >= 56 ? 16 : 12)) return {};
        std::uint32_t masks[4];
        for (int i = 0; i < 4; i++) masks[i] = littleEndian(fields + 4 * i);
        bitFieldsAsBgra(pixels, masks);
        putLittleEndian(out.data() + 30, 0);  // plain pixels
    } else if (laterHeader && compression == 3 && bits == 16) {
        unsigned char masks[12];
        if (!image.read(14 + 40, masks, sizeof masks)) return {};
        out.insert(out.end(), masks, masks + sizeof masks);
    }
    const size_t between = bitFields32 ? 0 : static_cast<size_t>(pixelOffset - headerEnd);
    const size_t palette = out.size();
    out.resize(palette + between);
    if (between && !image.read(headerEnd, out.data() + palette, between)) return {};
    if (out.size() + pixels.size() > std::numeric_limits<std::uint32_t>::max()) return {};
    putLittleEndian(out.data() + 10, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), pixels.begin(), pixels.end());
    putLittleEndian(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    return out;
}

FIBITMAP *settledBitmap(FIBITMAP *bitmap, FREE_IMAGE_FORMAT format, const ImageFacts &facts) {
    if (!bitmap || FreeImage_GetImageType(bitmap) != FIT_BITMAP) return bitmap;
    const unsigned bits = FreeImage_GetBPP(bitmap);
    const bool lowDepthGrey = facts.pngGreyDepth == 1 || facts.pngGreyDepth == 4;
    if (format == FIF_PNG && lowDepthGrey && bits == 8) {
        FreeImage_Unload(bitmap);
        QL_ERROR("FreeImage Error: Bits per channel not supported", QL_ERR_NOT_SUPPORTED);
    }
    if (format == FIF_PNG && facts.pngGreyDepth == 2 && bits == 8 &&
        FreeImage_GetColorType(bitmap) == FIC_MINISBLACK) {
        const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
        for (unsigned y = 0; y < height; y++) {
            BYTE *line = FreeImage_GetScanLine(bitmap, static_cast<int>(y));
            for (unsigned x = 0; x < width; x++) line[x] = static_cast<BYTE>(line[x] / 85);
        }
        return bitmap;
    }
    if (format != FIF_BMP) return bitmap;
    if (bits == 16 &&
        (masksAre(bitmap, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK) ||
         masksAre(bitmap, FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK)))
        return asRgb(bitmap);
    if (bits == 32 && !fourthByteIsAlpha(bitmap, facts.bmpFourthByte)) return asRgb(bitmap);
    return bitmap;
}

bool isRgbaBmp(FREE_IMAGE_FORMAT format, FIBITMAP *bitmap) {
    return format == FIF_BMP && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
           FreeImage_GetBPP(bitmap) == 32;
}

bool writeRgbaBmp(FIBITMAP *bitmap, const std::function<bool(const void *, std::size_t)> &write) {
    const std::uint64_t width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
    const std::uint64_t pixelBytes = 4 * width * height;
    constexpr std::uint32_t kHeaders = 14 + 124;
    if (pixelBytes > std::numeric_limits<std::uint32_t>::max() - kHeaders) return false;
    std::vector<unsigned char> head(kHeaders, 0);
    head[0] = 'B', head[1] = 'M';
    putLittleEndian(head.data() + 2, kHeaders + static_cast<std::uint32_t>(pixelBytes));
    putLittleEndian(head.data() + 10, kHeaders);
    unsigned char *info = head.data() + 14;
    putLittleEndian(info, 124);
    putLittleEndian(info + 4, static_cast<std::uint32_t>(width));
    putLittleEndian(info + 8, static_cast<std::uint32_t>(height));  // rows bottom up
    info[12] = 1, info[14] = 32;                                    // one plane, 32 bits
    putLittleEndian(info + 16, 3);                                  // bit fields
    putLittleEndian(info + 20, static_cast<std::uint32_t>(pixelBytes));
    putLittleEndian(info + 24, 2835), putLittleEndian(info + 28, 2835);  // 72 dpi
    // Red, green, blue and alpha masks of the bytes blue, green, red, alpha;
    // the colours are sRGB, for pictures.
    putLittleEndian(info + 40, 0x00ff0000), putLittleEndian(info + 44, 0x0000ff00);
    putLittleEndian(info + 48, 0x000000ff), putLittleEndian(info + 52, 0xff000000);
    putLittleEndian(info + 56, 0x73524742);
    putLittleEndian(info + 108, 4);
    if (!write(head.data(), head.size())) return false;
    // FreeImage keeps the bottom row first, each pixel's bytes in the order
    // blue, green, red, alpha: the rows as a BMP holds them.
    static_assert(FI_RGBA_BLUE == 0 && FI_RGBA_ALPHA == 3, "pixels are stored as BGRA");
    for (std::uint64_t y = 0; y < height; y++)
        if (!write(FreeImage_GetScanLine(bitmap, static_cast<int>(y)), 4 * width)) return false;
    return true;
}
