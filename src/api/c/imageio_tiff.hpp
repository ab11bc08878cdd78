// Grey TIFFs with an alpha plane (two samples a pixel). FreeImage's TIFF
// reader keeps only the grey of 8-bit and f32 ones, gives 16-bit ones as
// 32-bit integers of both samples, and writes past its buffer for f32 ones
// stored plane by plane. They are read here instead, through the libtiff
// that FreeImage itself calls (so every coding, predictor and layout it
// decodes is read alike).
#pragma once

#include "imageio_check.hpp"

#include <FreeImage.h>

// A checked grey TIFF with an alpha plane (ImageFacts::tiffGreyAlpha) as a
// bitmap of four samples a pixel: its grey in the red, green and blue ones,
// its alpha in the fourth, whatever kind of alpha the file records and
// however it stores its planes. 8-bit samples give a 32-bit bitmap, 16-bit
// ones (signed ones with their bits kept) FIT_RGBA16, f32 ones FIT_RGBAF.
// Other samples are refused with 301, as the loaders refuse them in other
// images: "Bits per channel not supported" for other depths, "Unknown image
// type" for other 32-bit samples; so is every such image when libtiff cannot
// be reached in the process. Null when libtiff cannot decode the image (its
// message is then FreeImage's latest).
FIBITMAP *greyAlphaTiffBitmap(const EncodedImage &image);
