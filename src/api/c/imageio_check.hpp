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
#include <cstdio>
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

// The bytes of an image file, read through its open stream.
class FileImage : public EncodedImage {
    std::FILE *file_;
    std::uint64_t size_ = 0;

  public:
    explicit FileImage(std::FILE *file);
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void *dst, std::size_t count) const override;
};

// The bytes of a memory image (an empty one when it has none).
class MemoryImage : public EncodedImage {
    const BYTE *data_;
    std::uint64_t size_;

  public:
    explicit MemoryImage(FIMEMORY *stream);
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void *dst, std::size_t count) const override;
};

// What a 32-bit BMP's header says of the fourth byte of its pixels: that it
// is alpha (an alpha mask), that it is not (colour masks without one), or
// nothing (then the bytes tell: alpha unless all are 0).
enum class BmpFourthByte { unsaid, alpha, unused };

// What the check of a header found that decoding depends on: the number of
// colour components of a JPEG frame (4 for CMYK and YCCK), what a BMP says
// of its fourth bytes, the sample depth of a grey PNG (colour type 0), and
// whether a TIFF is grey with an alpha plane (two samples a pixel, grey or
// no photometric interpretation); 0, unsaid and false for other images.
struct ImageFacts {
    unsigned jpegComponents = 0;
    BmpFourthByte bmpFourthByte = BmpFourthByte::unsaid;
    unsigned pngGreyDepth = 0;
    bool tiffGreyAlpha = false;
};

// What is wrong with image as a file of format: nullptr when FreeImage may
// decode it, otherwise why not (a format the loaders do not take, or a
// header that its bytes or the pixel limit refute). facts receives what the
// header says.
const char *encodedImageFault(FREE_IMAGE_FORMAT format, const EncodedImage &image,
                              ImageFacts &facts);

// Refuses (103, as an image FreeImage cannot read) an image that
// encodedImageFault finds fault with, naming its file (null for a memory
// image), and gives what its header says.
ImageFacts checkImage(FREE_IMAGE_FORMAT format, const EncodedImage &image, const char *filename);

// filename opened for reading, or null when it cannot be (or is a folder).
std::FILE *openImageFile(const char *filename);

// Why filename cannot be opened for reading (the system's reason; a folder
// is not a file), or empty when it can.
std::string unopenedFile(const char *filename);

// What the loaders' refusals say of a file that opens but holds no image
// they read, followed by fault: what is wrong with it. It names the first
// case of their "Error reading image or file does not exist", and only that.
std::string existingFileFault(const char *fault);
