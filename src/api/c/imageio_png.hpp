// The PNG encoding that keeps the alpha plane of an opaque RGBA image, which
// FreeImage's PNG writer drops.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <functional>

// Whether bitmap, saved in format, is a PNG of 8-bit RGBA pixels whose alpha
// is 255 everywhere: FreeImage would write it as RGB.
bool isOpaqueRgba(FREE_IMAGE_FORMAT format, FIBITMAP *bitmap);

// Encodes a 32-bit bitmap as an RGBA PNG of 8 bits a sample and hands the
// bytes to write; false when the image is too large to encode or write
// fails.
bool writeRgbaPng(FIBITMAP *bitmap, const std::function<bool(const void *, std::size_t)> &write);
