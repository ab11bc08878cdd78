// The check of an encoded image before FreeImage decodes it. Image files are
// input from outside: a decoder handed a damaged header can allocate for the
// pixels the header claims, read past what the file holds or never finish.
// So only the formats the image functions need are decoded (BMP, JPEG, PNG
// and TIFF), and only after their headers have been checked against the
// bytes the image really has and against a limit on the pixels.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of an encoded image, read at any offset.
class EncodedImage {
  public:
    virtual ~EncodedImage() = default;
    virtual std::uint64_t size() const = 0;
    // Copies count bytes from offset into dst: false unless all are there.
    virtual bool read(std::uint64_t offset, void *dst, std::size_t count) const = 0;
};

// The most pixels a decoded image may have: 2^28 (16384 x 16384).
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 28;

// Whether the loaders decode images of format (BMP, JPEG, PNG and TIFF).
bool loadersRead(FREE_IMAGE_FORMAT format);

// What the check of a header found that decoding depends on: the number of
// colour components of a JPEG frame (4 for CMYK and YCCK), 0 for other
// formats.
struct ImageFacts {
    unsigned jpegComponents = 0;
};

// What is wrong with image as a file of format: nullptr when FreeImage may
// decode it, otherwise why not (a format the loaders do not take, or a
// header that its bytes or the pixel limit refute). facts receives what the
// header says.
const char *encodedImageFault(FREE_IMAGE_FORMAT format, const EncodedImage &image,
                              ImageFacts &facts);

// Refuses (103, as an image FreeImage cannot read) a file or memory image
// that encodedImageFault finds fault with, and gives what its header says. A
// file that cannot be opened (or a folder) is left to FreeImage, whose
// refusal says why.
ImageFacts checkImageFile(FREE_IMAGE_FORMAT format, const char *filename);
ImageFacts checkImageMemory(FREE_IMAGE_FORMAT format, FIMEMORY *stream);

// Why filename cannot be opened for reading (the system's reason; a folder
// is not a file), or empty when it can.
std::string unopenedFile(const char *filename);

// What the loaders' refusals say of a file that exists but holds no image
// they read, followed by fault: what is wrong with it.
std::string existingFileFault(const char *fault);
