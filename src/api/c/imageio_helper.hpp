// What the image entry points share: the start of FreeImage, its decoded
// bitmaps, the choice of sample type, and the copies between scan lines and
// the planes of an image array. Pixels always pass through page-locked host
// buffers.
#pragma once

#include <contract.hpp>
#include <memory.hpp>
#include "dispatch.hpp"
#include <core/err_common.hpp>

#include <ql/defines.h>
#include <ql/dim4.hpp>

#include <FreeImage.h>

#include <cstddef>
#include <string>

// The samples per pixel of a decoded or new bitmap.
enum QLFI_CHANNELS { QLFI_GRAY = 1, QLFI_RGB = 3, QLFI_RGBA = 4 };

// While an image call runs: libtiff, which FreeImage's TIFF plug-in calls,
// reports through handlers of its own that print to standard error (a TIFF
// the library saved loads with dozens of lines about tags it does not know).
// The first of these scopes routes them: warnings are dropped, errors kept
// as FreeImage's latest message; the last one to end gives libtiff back its
// handlers. Nothing happens when FreeImage's libtiff cannot be reached.
class [[nodiscard]] FreeImageScope {
  public:
    FreeImageScope();
    ~FreeImageScope();
    FreeImageScope(const FreeImageScope &) = delete;
    FreeImageScope &operator=(const FreeImageScope &) = delete;
};

// A function of FreeImage's library or of the libraries it calls (its
// libtiff): looked up through FreeImage's own library, whose dependencies
// dlsym searches too, so that it is found however this library was loaded.
// Null when there is none of that name.
void *freeImageSymbol(const char *name);

// Starts FreeImage once per process (it stops when the library is unloaded)
// and installs the handler of its messages, on every call. The handler
// prints nothing: it keeps FreeImage's latest message on the calling thread
// (cleared here) for takeFreeImageMessage. The call's image work goes in the
// scope returned.
FreeImageScope startFreeImage();

// FreeImage's latest message on this thread since startFreeImage, empty if
// it gave none; the message is cleared.
std::string takeFreeImageMessage();

// Unloads a FreeImage bitmap when it goes.
class BitmapGuard {
    FIBITMAP *bitmap_;

  public:
    explicit BitmapGuard(FIBITMAP *bitmap) : bitmap_(bitmap) {}
    BitmapGuard(const BitmapGuard &) = delete;
    BitmapGuard &operator=(const BitmapGuard &) = delete;
    ~BitmapGuard() {
        if (bitmap_) FreeImage_Unload(bitmap_);
    }
    FIBITMAP *get() const { return bitmap_; }
};

// A page-locked host buffer of count elements of T from the backend's pool.
template <typename T>
class PinnedBuffer {
    T *data_;

  public:
    explicit PinnedBuffer(size_t count)
        : data_(count ? static_cast<T *>(detail::allocPinned<T>(static_cast<dim_t>(count)))
                      : nullptr) {}
    PinnedBuffer(PinnedBuffer &&other) noexcept : data_(other.data_) { other.data_ = nullptr; }
    PinnedBuffer(const PinnedBuffer &) = delete;
    PinnedBuffer &operator=(const PinnedBuffer &) = delete;
    ~PinnedBuffer() {
        if (data_) detail::freePinned<T>(data_);
    }
    T *get() const { return data_; }
};

// The format of a file already at filename (by its content), else the format
// its extension names; FIF_UNKNOWN when neither is known.
FREE_IMAGE_FORMAT formatOfFile(const char *filename);

// The format FreeImage's extension lists (and format names) give the
// extension of filename: what follows its last dot, or the whole name when it
// has none, as FreeImage takes it. Letters are compared in ASCII, so that the
// locale's case mapping plays no part (in a Turkish locale "TIF" does not
// lower to "tif").
FREE_IMAGE_FORMAT formatOfName(const char *filename);

// How a decoded bitmap's pixels are laid out: samples per pixel (1, 3 or 4;
// a 32-bit RGB bitmap, which is what FreeImage makes of RGBA pixels whose
// alpha is 255 everywhere, has 4), bits per sample (8, 16 or 32; anything
// else is refused with 301), and whether the four samples are those of a
// grey image with an alpha plane (greyAlpha: the grey in the first three).
struct PixelLayout {
    unsigned channels;
    unsigned bitsPerChannel;
    FREE_IMAGE_TYPE imageType;
    bool greyAlpha;
};
PixelLayout pixelLayout(FIBITMAP *bitmap, bool greyAlpha);

// Calls f with the TypeTag of the sample type of layout: u8 for 8 bits, u16
// for 16 bits (signed samples keep their bits), and by the image type for 32
// bits: u32, s32 or f32, and with floatColour, or for grey and alpha, also
// f32 for float colour bitmaps. Other 32-bit image types are refused with
// 301.
template <typename F>
auto withSampleType(const PixelLayout &layout, bool floatColour, F &&f) {
    if (layout.bitsPerChannel == 8) return f(TypeTag<unsigned char>{});
    if (layout.bitsPerChannel == 16) return f(TypeTag<unsigned short>{});
    switch (layout.imageType) {
        case FIT_UINT32:
            return f(TypeTag<unsigned>{});
        case FIT_INT32:
            return f(TypeTag<int>{});
        case FIT_FLOAT:
            return f(TypeTag<float>{});
        case FIT_RGBF:
        case FIT_RGBAF:
            if (floatColour || layout.greyAlpha) return f(TypeTag<float>{});
            break;
        default:
            break;
    }
    QL_ERROR("FreeImage Error: Unknown image type", QL_ERR_NOT_SUPPORTED);
}

// What a reader makes of a bitmap's pixels.
enum class PixelMode {
    channels,      // each sample to its own plane
    greyToColour,  // the one grey sample to three equal planes
    colourToGrey,  // 0.2989 R + 0.5870 G + 0.1140 B to one plane
    firstSample,   // the grey of a grey and alpha pixel (its first sample) to one plane
};

// A new array of element type Out, [height, width, planes], from the pixels
// of a bitmap whose samples are of type Sample. 8-bit colour pixels hold
// blue, green, red, alpha in that byte order; wider ones red, green, blue,
// alpha.
template <typename Sample, typename Out>
ql_array readImage(FIBITMAP *bitmap, unsigned channels, PixelMode mode);

// Checks an image array for saving and gives its extents: 1, 3 or 4
// channels, one image (dimension 3 of 1), at least one pixel, and a width
// and height FreeImage takes.
ql::dim4 imageDims(const ql_array in);

// Writes the pixels of a new bitmap of width x height x channels samples of
// type Sample from planes, channel after channel, each holding its rows one
// after the other (row 0 the top row).
template <typename Sample>
void writePixels(FIBITMAP *bitmap, const Sample *planes, unsigned width, unsigned height,
                 unsigned channels);

// The elements of in (of element type T) with dimensions 0 and 1 exchanged
// on the device, so that its first [height, width, channels] block comes as
// planes of rows, as writePixels takes them.
template <typename T>
PinnedBuffer<T> hostPlanes(const ql_array in);
