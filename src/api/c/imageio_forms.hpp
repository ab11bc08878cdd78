// The image forms that FreeImage's readers refuse, or read otherwise than
// the loaders give them: BMP headers and codes rewritten before decoding,
// decoded bitmaps settled after it, and the BMP form that keeps an alpha
// plane.
#pragma once

#include "imageio_check.hpp"

#include <FreeImage.h>

#include <cstddef>
#include <functional>
#include <vector>

// The bytes of a checked BMP (encodedImageFault found no fault) rewritten in
// the form FreeImage's reader takes, or none when it takes them as they are.
// FreeImage refuses the info headers of the second to fifth versions (52,
// 56, 108 and 124 bytes): they become the 40-byte header, with the colour
// masks after it for bit-field pixels. Its RLE8 decoder refuses an end of
// line right before the end of the image, which then is left out.
std::vector<unsigned char> bmpForFreeImage(const EncodedImage &image);

// The bitmap that FreeImage decoded from an image of format whose header
// says facts, as the loaders read it; bitmap is unloaded when another takes
// its place, and null stays null (as does a conversion that fails):
// - a 16-bit BMP of 5-5-5 or 5-6-5 pixels becomes 24-bit RGB, FreeImage
//   widening each field v of n bits to v * 255 / (2^n - 1), truncated;
// - a 32-bit BMP whose fourth byte is no alpha (its header says so, or says
//   nothing and every fourth byte is 0) becomes 24-bit RGB;
// - a 2-bit grey PNG, which FreeImage widens to 8 bits (0, 85, 170, 255),
//   gets its stored samples 0 to 3 back;
// - a 1-bit or 4-bit grey PNG that FreeImage widened to 8 bits (it does so
//   for one with a tRNS chunk: 1 to 255, 4-bit 5 to 85) is refused with 301,
//   as 1-bit and 4-bit images are.
FIBITMAP *settledBitmap(FIBITMAP *bitmap, FREE_IMAGE_FORMAT format, const ImageFacts &facts);

// Whether bitmap, saved in format, is a BMP of 32-bit pixels: FreeImage
// writes those with the 40-byte header, which says nothing of the fourth
// byte, so that an alpha plane of 0 everywhere would load back as RGB.
bool isRgbaBmp(FREE_IMAGE_FORMAT format, FIBITMAP *bitmap);

// Encodes a 32-bit bitmap as a BMP with the fifth version's header, bit
// fields and an alpha mask, and hands the bytes to write; false when the
// image is too large for a BMP or write fails.
bool writeRgbaBmp(FIBITMAP *bitmap, const std::function<bool(const void *, std::size_t)> &write);
