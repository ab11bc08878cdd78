// Printing, array files and images of the class interface: thin wrappers of
// the function interface (ql/io.h, ql/imageio.h) that throw ql::exception on
// failure.
#pragma once

#include <ql/array.hpp>
#include <ql/defines.h>
#include <ql/imageio.h>

namespace ql {

// Writes the text of arr under the name exp where std::cout goes (standard
// output unless the program redirected std::cout), transposed (one matrix
// row per line), with 4 or precision decimals.
QL_API void print(const char *const exp, const array &arr);
QL_API void print(const char *const exp, const array &arr, const int precision);

// The same text, transposed or not, as a new string; release it with
// freeHost. The second form stores the string at *output.
QL_API const char *toString(const char *const exp, const array &arr, const int precision = 4,
                            const bool transpose = true);
QL_API void toString(char **output, const char *const exp, const array &arr,
                     const int precision = 4, const bool transpose = true);

// Saves arr under key into an array file (after its records with append,
// otherwise as its only record) and returns the record's index.
QL_API int saveArray(const char *key, const array &arr, const char *filename,
                     const bool append = false);
// The record at index, or the first record under key.
QL_API array readArray(const char *filename, const unsigned index);
QL_API array readArray(const char *filename, const char *key);
// The index of the first record under key, or -1.
QL_API int readArrayCheck(const char *filename, const char *key);

// An image file as an f32 array: colour channels along dimension 2, or grey.
QL_API array loadImage(const char *filename, const bool is_color = false);
QL_API array loadimage(const char *filename, const bool is_color = false);
// Writes in as an image file of 8 bits per channel.
QL_API void saveImage(const char *filename, const array &in);
QL_API void saveimage(const char *filename, const array &in);
// A memory image as an f32 array; in encoded as a new memory image, which
// deleteImageMem releases.
QL_API array loadImageMem(const void *ptr);
QL_API void *saveImageMem(const array &in, const ql_image_format format = QL_FIF_PNG);
QL_API void deleteImageMem(void *ptr);
// An image file at its own sample type, and a u8, u16 or f32 array written
// at its own.
QL_API array loadImageNative(const char *filename);
QL_API void saveImageNative(const char *filename, const array &in);
QL_API bool isImageIOAvailable();

}  // namespace ql
