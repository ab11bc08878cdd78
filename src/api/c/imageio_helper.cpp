// FreeImage start-up, bitmap layouts and the pixel copies of the image entry
// points.
#include "imageio_helper.hpp"

#include "handle.hpp"

#include <core/thread_state.hpp>

#include <ql/array.h>
#include <ql/device.h>
#include <ql/shape.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace {

// FreeImage's latest message on this thread. FreeImage reports a failure
// through the handler and then returns null; the message is kept for the
// error text of the call instead of reaching the user's terminal.
struct FreeImageMessage {
    std::string text;
};

// Both message handlers write this one slot, so a libtiff error and a FreeImage message on the
// same thread replace each other and the later one stays. A call sees only its own thread's text.
std::string &freeImageMessage() { return common::ThreadState<FreeImageMessage>::get().text; }

void freeImageErrorHandler(FREE_IMAGE_FORMAT, const char *message) {
    // A std::string cannot be assigned from a null pointer, so a null message is kept as the empty
    // text.
    freeImageMessage() = message ? message : "";
}

// libtiff's handler type and the setters of its warning and error handlers,
// which return the handler they replace.
using TiffHandler = void (*)(const char *module, const char *format, va_list args);
using TiffHandlerSetter = TiffHandler (*)(TiffHandler);

void dropTiffWarning(const char *, const char *, va_list) {}

void keepTiffError(const char *module, const char *format, va_list args) {
    char text[512];
    // vsnprintf cuts a longer message to 511 characters and always ends it with a null, so the
    // string built below stays within the buffer.
    std::vsnprintf(text, sizeof(text), format, args);
    freeImageMessage() = module ? std::string(module) + ": " + text : std::string(text);
}

// The libtiff handlers that image calls route, and how many calls run. The
// setters are those of the libtiff FreeImage calls.
struct TiffRouting {
    std::mutex mutex;
    // The number of live FreeImageScope objects over all threads, changed only under mutex. The
    // handlers are swapped when it goes from 0 to 1 and given back when it returns to 0.
    int calls = 0;
    TiffHandlerSetter setWarning = nullptr, setError = nullptr;
    TiffHandler oldWarning = nullptr, oldError = nullptr;

    TiffRouting() {
        setWarning = reinterpret_cast<TiffHandlerSetter>(freeImageSymbol("TIFFSetWarningHandler"));
        setError = reinterpret_cast<TiffHandlerSetter>(freeImageSymbol("TIFFSetErrorHandler"));
        // Both setters or neither: the scopes test setWarning alone before they call the two, so
        // one found without the other counts as none.
        if (!setWarning || !setError) setWarning = setError = nullptr;
    }
};

TiffRouting &tiffRouting() {
    // Built on first use, once even when threads race for it; the lookup of the setters is
    // therefore not repeated for later calls.
    static TiffRouting routing;
    return routing;
}

// FreeImage's plug-ins for the life of the library.
struct FreeImageLibrary {
    FreeImageLibrary() { FreeImage_Initialise(FALSE); }
    ~FreeImageLibrary() { FreeImage_DeInitialise(); }
};

// Whether a and b hold the same letters, upper and lower case alike in
// ASCII; other bytes must be equal.
bool sameInAscii(const std::string &a, const std::string &b) {
    // Taking the byte as unsigned char keeps values above 127 from turning negative. Only A to Z
    // are shifted, so the result does not depend on the locale.
    const auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    // The sizes are compared first because this form of std::equal reads as many characters of b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

template <typename Sample>
Sample loadSample(const BYTE *at) {
    Sample value;
    // Copying the bytes, rather than reading through a cast pointer, works at any alignment and
    // breaks no aliasing rule.
    std::memcpy(&value, at, sizeof(Sample));
    return value;
}

template <typename Sample>
void storeSample(BYTE *at, Sample value) {
    std::memcpy(at, &value, sizeof(Sample));
}

// The position within a colour pixel of channel c (0 red, 1 green, 2 blue,
// 3 alpha): 8-bit bitmaps keep their bytes in the host's BGRA order.
template <typename Sample>
unsigned colourSample(unsigned c) {
    if constexpr (sizeof(Sample) == 1) {
        // Where the host is little-endian, FI_RGBA_RED is 2 and FI_RGBA_BLUE is 0, so channel 0
        // (red) is read from the third byte of the pixel.
        constexpr unsigned order[4] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE, FI_RGBA_ALPHA};
        return order[c];
    } else {
        return c;
    }
}

}  // namespace

void *freeImageSymbol(const char *name) {
    Dl_info info;
    // The address of a known FreeImage function leads to the path of the library that holds it, so
    // no file name has to be assumed.
    if (dladdr(reinterpret_cast<void *>(&FreeImage_Initialise), &info) == 0 || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD only gives a handle to a library already in the process. A second copy would
    // have handlers of its own, and setting those would not affect the one in use.
    void *freeImage = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!freeImage) return nullptr;
    void *symbol = dlsym(freeImage, name);
    // FreeImage stays loaded: this library depends on it.
    dlclose(freeImage);
    return symbol;
}

FreeImageScope::FreeImageScope() {
    TiffRouting &routing = tiffRouting();
    if (!routing.setWarning) return;
    std::lock_guard<std::mutex> lock(routing.mutex);
    // Only the first scope goes on. A nested or concurrent one that swapped again would save
    // dropTiffWarning and keepTiffError as the old handlers, and libtiff's own would be lost.
    if (routing.calls++ > 0) return;
    routing.oldWarning = routing.setWarning(dropTiffWarning);
    routing.oldError = routing.setError(keepTiffError);
}

FreeImageScope::~FreeImageScope() {
    TiffRouting &routing = tiffRouting();
    if (!routing.setWarning) return;
    std::lock_guard<std::mutex> lock(routing.mutex);
    if (--routing.calls > 0) return;
    routing.setWarning(routing.oldWarning);
    routing.setError(routing.oldError);
}

FreeImageScope startFreeImage() {
    static FreeImageLibrary library;
    FreeImage_SetOutputMessage(freeImageErrorHandler);
    freeImageMessage().clear();
    // The scope can be neither copied nor moved; it is built directly in the caller's object and
    // lasts as long as the caller keeps it.
    return {};
}

std::string takeFreeImageMessage() {
    std::string message;
    message.swap(freeImageMessage());
    return message;
}

FREE_IMAGE_FORMAT formatOfFile(const char *filename) {
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(filename, 0);
    return format != FIF_UNKNOWN ? format : formatOfName(filename);
}

FREE_IMAGE_FORMAT formatOfName(const char *filename) {
    const char *dot = std::strrchr(filename, '.');
    // "scan.old.TIF" gives "TIF", and "png" without a dot is taken whole.
    const std::string extension = dot ? dot + 1 : filename;
    for (int fif = 0; fif < FreeImage_GetFIFCount(); fif++) {
        const auto format = static_cast<FREE_IMAGE_FORMAT>(fif);
        if (FreeImage_IsPluginEnabled(format) != TRUE) continue;
        const char *name = FreeImage_GetFormatFromFIF(format);
        if (name && sameInAscii(name, extension)) return format;
        const char *list = FreeImage_GetFIFExtensionList(format);
        if (!list) continue;
        const std::string all(list);
        // Walks the comma-separated list. For "jpg,jif" the items start at 0 and 4 and end at 3
        // and 7; from then becomes 8, past the size, and the loop ends. Empty items are skipped,
        // so an empty extension matches none of them.
        for (size_t from = 0; from <= all.size();) {
            const size_t comma = std::min(all.find(',', from), all.size());
            if (comma > from && sameInAscii(all.substr(from, comma - from), extension))
                return format;
            from = comma + 1;
        }
    }
    return FIF_UNKNOWN;
}

PixelLayout pixelLayout(FIBITMAP *bitmap, bool greyAlpha) {
    // Colour types without a case below, palettes among them, count as three samples.
    unsigned channels = QLFI_RGB;
    switch (FreeImage_GetColorType(bitmap)) {
        case FIC_MINISWHITE:
        case FIC_MINISBLACK:
            channels = QLFI_GRAY;
            break;
        case FIC_RGBALPHA:
        case FIC_CMYK:
            channels = QLFI_RGBA;
            break;
        default:
            break;
    }
    // FreeImage names a 32-bit bitmap whose alpha is 255 everywhere RGB; its
    // fourth sample is still the alpha plane the file holds.
    if (channels == QLFI_RGB && FreeImage_GetImageType(bitmap) == FIT_BITMAP &&
        FreeImage_GetBPP(bitmap) == 32)
        channels = QLFI_RGBA;
    // 24 bits over 3 channels give 8, and 96 over 3 give 32. An 8-bit palette bitmap gives 8 / 3 =
    // 2 and a 1-bit grey one gives 1, so both are refused.
    const unsigned bits = FreeImage_GetBPP(bitmap) / channels;
    if (bits != 8 && bits != 16 && bits != 32)
        QL_ERROR("FreeImage Error: Bits per channel not supported", QL_ERR_NOT_SUPPORTED);
    return {channels, bits, FreeImage_GetImageType(bitmap), greyAlpha};
}

template <typename Sample, typename Out>
ql_array readImage(FIBITMAP *bitmap, unsigned channels, PixelMode mode) {
    const size_t width = FreeImage_GetWidth(bitmap);
    const size_t height = FreeImage_GetHeight(bitmap);
    const size_t pitch = FreeImage_GetPitch(bitmap);
    const unsigned planes = mode == PixelMode::channels       ? channels
                            : mode == PixelMode::greyToColour ? 3
                                                              : 1;
    const size_t plane = width * height;
    PinnedBuffer<Out> buffer(plane * planes);
    Out *out = buffer.get();
    // FreeImage stores the bottom row first, so the top row is the last in memory: with 3 rows and
    // a pitch of 8 it starts at byte 16, and y = 2 gets back to byte 0. The test for pixels keeps
    // height - 1 from wrapping when height is 0.
    const BYTE *top = plane ? FreeImage_GetBits(bitmap) + pitch * (height - 1) : nullptr;

    // Column by column, so that every plane is written in the array's order.
    auto forEachPixel = [&](auto &&copy) {
        // i equals x * height + y, the column-major place within a plane: with a height of 2, the
        // top pixel of the second column has i = 2.
        size_t i = 0;
        for (size_t x = 0; x < width; x++)
            for (size_t y = 0; y < height; y++, i++)
                copy(top - y * pitch + x * channels * sizeof(Sample), i);
    };
    auto channel = [&](const BYTE *pixel, unsigned c) {
        return static_cast<Out>(
            loadSample<Sample>(pixel + colourSample<Sample>(c) * sizeof(Sample)));
    };
    switch (mode) {
        case PixelMode::channels:
            // Grey pixels are read at their start and not through channel, whose 8-bit colour
            // order would point at a byte of another pixel.
            if (channels == QLFI_GRAY) {
                forEachPixel([&](const BYTE *pixel, size_t i) {
                    out[i] = static_cast<Out>(loadSample<Sample>(pixel));
                });
            } else {
                forEachPixel([&](const BYTE *pixel, size_t i) {
                    for (unsigned c = 0; c < channels; c++) out[c * plane + i] = channel(pixel, c);
                });
            }
            break;
        case PixelMode::greyToColour:
            forEachPixel([&](const BYTE *pixel, size_t i) {
                const Out value = static_cast<Out>(loadSample<Sample>(pixel));
                for (unsigned c = 0; c < 3; c++) out[c * plane + i] = value;
            });
            break;
        case PixelMode::firstSample:
            // Channel 0 is red, which in a grey and alpha pixel equals green and blue.
            forEachPixel([&](const BYTE *pixel, size_t i) { out[i] = channel(pixel, 0); });
            break;
        case PixelMode::colourToGrey:
            forEachPixel([&](const BYTE *pixel, size_t i) {
                const float r = static_cast<float>(channel(pixel, 0));
                const float g = static_cast<float>(channel(pixel, 1));
                const float b = static_cast<float>(channel(pixel, 2));
                // The weights add up to 0.9999 and the cast to an integer Out truncates, so white
                // (255, 255, 255) gives 254.97 and is stored as 254.
                out[i] = static_cast<Out>((0.2989f * r + 0.5870f * g) + 0.1140f * b);
            });
            break;
    }
    const ql::dim4 dims(static_cast<dim_t>(height), static_cast<dim_t>(width), planes, 1);
    return makeHandle<Out>(detail::arrayFromHostData<Out>(dims, out));
}

ql::dim4 imageDims(const ql_array in) {
    const common::ArrayInfo &info = getInfo(in);
    const ql::dim4 dims = info.dims();
    const dim_t channels = dims[2];
    const dim_t height = dims[0];
    const dim_t width = dims[1];
    const auto channelCount = [&] {
        return "An image has 1, 3 or 4 channels (dimension 2); this array of " +
               common::shapeText(dims) + " has " + std::to_string(channels);
    };
    QL_DIM_ASSERT_SAY(1, channels <= 4, channelCount());
    QL_DIM_ASSERT_SAY(1, channels != 2, channelCount());
    // One image per file: a second one along dimension 3 would be lost.
    QL_DIM_ASSERT_SAY(1, dims[3] == 1,
                      "An image is [height, width, channels]; this array of " +
                          common::shapeText(dims) + " holds " + std::to_string(dims[3]) +
                          " images along dimension 3: save each on its own");
    // Also refuses an extent of 0, such as 0 channels, which the channel tests above let through.
    QL_DIM_ASSERT(1, info.elements() > 0);
    QL_DIM_ASSERT(1, width <= INT_MAX && height <= INT_MAX);
    return dims;
}

template <typename Sample>
void writePixels(FIBITMAP *bitmap, const Sample *planes, unsigned width, unsigned height,
                 unsigned channels) {
    const size_t pitch = FreeImage_GetPitch(bitmap);
    const size_t plane = static_cast<size_t>(width) * height;
    // Starts at the top row, the last in memory, and steps back one pitch per row. height must be
    // at least 1, or height - 1 wraps; imageDims refuses empty images.
    BYTE *line = FreeImage_GetBits(bitmap) + pitch * (height - 1);
    // Runs along the rows, i = y * width + x, unlike the index in readImage: hostPlanes has
    // already exchanged the two dimensions.
    size_t i = 0;
    for (unsigned y = 0; y < height; y++, line -= pitch) {
        for (unsigned x = 0; x < width; x++, i++) {
            BYTE *pixel = line + static_cast<size_t>(x) * channels * sizeof(Sample);
            for (unsigned c = 0; c < channels; c++) {
                // A grey pixel has one sample, at offset 0; the 8-bit colour order would write
                // outside it.
                const unsigned at = channels == QLFI_GRAY ? 0 : colourSample<Sample>(c);
                storeSample<Sample>(pixel + at * sizeof(Sample), planes[c * plane + i]);
            }
        }
    }
}

template <typename T>
PinnedBuffer<T> hostPlanes(const ql_array in) {
    HandleGuard rows;
    // Arrays are stored column by column. Once the first two dimensions are exchanged, the width
    // varies fastest, so each image row lies in one run.
    QL_CHECK(ql_reorder(rows.out(), in, 1, 0, 2, 3));
    PinnedBuffer<T> buffer(static_cast<size_t>(getInfo(rows.get()).elements()));
    // The elements arrive in the array's own type, so T must be that type: the buffer is sized by
    // element count alone.
    QL_CHECK(ql_get_data_ptr(buffer.get(), rows.get()));
    rows.release();
    return buffer;
}

// The template bodies are in this source file, so other sources can link only to the combinations
// instantiated here: each sample type to float or to itself. Float has a line of its own, because
// the macro would instantiate the same function twice.
#define QL_IMAGE_SAMPLE(S)                                                  \
    template ql_array readImage<S, float>(FIBITMAP *, unsigned, PixelMode); \
    template ql_array readImage<S, S>(FIBITMAP *, unsigned, PixelMode);
QL_IMAGE_SAMPLE(unsigned char)
QL_IMAGE_SAMPLE(unsigned short)
QL_IMAGE_SAMPLE(unsigned)
QL_IMAGE_SAMPLE(int)
template ql_array readImage<float, float>(FIBITMAP *, unsigned, PixelMode);
#undef QL_IMAGE_SAMPLE

// A bitmap of another sample type needs a line here before writePixels can be called for it from
// another source.
#define QL_IMAGE_WRITTEN(S)                                                            \
    template void writePixels<S>(FIBITMAP *, const S *, unsigned, unsigned, unsigned); \
    template PinnedBuffer<S> hostPlanes<S>(const ql_array);
QL_IMAGE_WRITTEN(unsigned char)
QL_IMAGE_WRITTEN(unsigned short)
QL_IMAGE_WRITTEN(float)
#undef QL_IMAGE_WRITTEN

// The other element types the 8-bit savers read back.
#define QL_IMAGE_READ_BACK(S) template PinnedBuffer<S> hostPlanes<S>(const ql_array);
QL_IMAGE_READ_BACK(double)
QL_IMAGE_READ_BACK(char)
QL_IMAGE_READ_BACK(short)
QL_IMAGE_READ_BACK(int)
QL_IMAGE_READ_BACK(unsigned)
QL_IMAGE_READ_BACK(long long)
QL_IMAGE_READ_BACK(unsigned long long)
#undef QL_IMAGE_READ_BACK
