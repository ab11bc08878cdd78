// The image entry points: files and memory images through FreeImage, loaded
// as f32 arrays or at their own sample type (each checked before it is
// decoded, imageio_check.hpp), and saved at 8 bits per channel or at the
// array's own sample type. Every channel reaches the host in the element
// type of the buffer it is copied into.
#include <ql/imageio.h>

#include "file_write.hpp"
#include "handle.hpp"
#include "imageio_check.hpp"
#include "imageio_forms.hpp"
#include "imageio_helper.hpp"
#include "imageio_png.hpp"
#include "imageio_tiff.hpp"

#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/reduce.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The element types ql_save_image_native writes.
#define QL_NATIVE_IMAGE_TYPES(X) X(f32) X(u8) X(u16)
using NativeImageTypes = QL_TYPE_LIST(QL_NATIVE_IMAGE_TYPES);

// The element types ql_save_image and ql_save_image_memory bring to 8 bits:
// every real type.
#define QL_EIGHT_BIT_IMAGE_TYPES(X) \
    X(f32) X(f64) X(b8) X(s32) X(u32) X(u8) X(s64) X(u64) X(s16) X(u16)
using EightBitImageTypes = QL_TYPE_LIST(QL_EIGHT_BIT_IMAGE_TYPES);

// The largest format identifier a memory image may be saved in.
constexpr int lastImageFormat = QL_FIF_RAW;
static_assert(sizeof(ql_image_format) == sizeof(int), "the format argument is read as an int");

// The load flags of format. A PNG's samples load as stored: FreeImage
// would apply the gamma its gAMA chunk records (for 1.0, 10 would load as 59).
int loadFlags(FREE_IMAGE_FORMAT format, bool grey) {
    if (format == FIF_PNG) return PNG_IGNOREGAMMA;
    if (format != FIF_JPEG) return 0;
    return grey ? JPEG_ACCURATE | JPEG_GREYSCALE : JPEG_ACCURATE;
}

int saveFlags(FREE_IMAGE_FORMAT format) { return format == FIF_JPEG ? JPEG_QUALITYSUPERB : 0; }

// Why the image of filename (null for a memory image) in format could not be
// read: the system's reason when the file cannot be opened, else that the
// file exists and what keeps it from being read: that no format is known,
// that FreeImage reads no such format, or FreeImage's own message.
std::string readFailure(const char *filename, FREE_IMAGE_FORMAT format) {
    const std::string unopened = filename ? unopenedFile(filename) : std::string();
    if (!unopened.empty()) return unopened;
    std::string reason;
    if (format == FIF_UNKNOWN) {
        reason = filename ? "neither its content nor its extension names an image format"
                          : "its content names no image format";
    } else if (!FreeImage_FIFSupportsReading(format)) {
        const char *name = FreeImage_GetFormatFromFIF(format);
        reason = std::string("FreeImage does not read ") + (name ? name : "this") + " images";
    } else {
        reason = takeFreeImageMessage();
        if (reason.empty()) reason = "the image data cannot be decoded";
    }
    return filename ? existingFileFault(reason.c_str()) : reason;
}

// The refusals of the loaders, named by the file when there is one.
[[noreturn]] void refuseImage(const char *filename, FREE_IMAGE_FORMAT format) {
    std::string message = format == FIF_UNKNOWN
                              ? "FreeImage Error: Unknown File or Filetype"
                              : "FreeImage Error: Error reading image or file does not exist";
    if (filename) message += std::string(": \"") + filename + "\"";
    message += ": " + readFailure(filename, format);
    QL_ERROR(message.c_str(), format == FIF_UNKNOWN ? QL_ERR_NOT_SUPPORTED : QL_ERR_RUNTIME);
}

// A failed save, named by its file when there is one: the system's reason
// when the file could not be opened or written, else FreeImage's own message
// when it gave one.
[[noreturn]] void refuseSave(const char *filename, const FileOutcome &outcome) {
    std::string message = "FreeImage Error: Failed to save image";
    if (filename) message += std::string(": \"") + filename + "\"";
    std::string reason = outcome.error != 0 ? fileFailure(outcome) : takeFreeImageMessage();
    if (reason.empty()) reason = "FreeImage could not encode the image";
    message += ": " + reason;
    QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
}

// FreeImage's access to a file that a save writes, through its FileSink.
FileSink &sinkOf(fi_handle handle) { return *static_cast<FileSink *>(handle); }

unsigned DLL_CALLCONV sinkRead(void *buffer, unsigned size, unsigned count, fi_handle handle) {
    if (size == 0) return 0;
    return static_cast<unsigned>(sinkOf(handle).read(buffer, size_t(size) * count) / size);
}

unsigned DLL_CALLCONV sinkWrite(void *buffer, unsigned size, unsigned count, fi_handle handle) {
    return sinkOf(handle).write(buffer, size_t(size) * count) ? count : 0;
}

int DLL_CALLCONV sinkSeek(fi_handle handle, long offset, int origin) {
    return sinkOf(handle).seek(static_cast<off_t>(offset), origin) ? 0 : -1;
}

long DLL_CALLCONV sinkTell(fi_handle handle) { return static_cast<long>(sinkOf(handle).tell()); }

// Writes bitmap to filename in format, in place of the old file only once
// the new one is complete (writeReplacing): a save that fails leaves the
// file that was there.
void saveToFile(FREE_IMAGE_FORMAT format, FIBITMAP *bitmap, const char *filename) {
    const FileOutcome outcome = writeReplacing(filename, [&](FileSink &sink) {
        const auto write = [&](const void *bytes, size_t count) {
            return sink.write(bytes, count);
        };
        if (isOpaqueRgba(format, bitmap)) return writeRgbaPng(bitmap, write);
        if (isRgbaBmp(format, bitmap)) return writeRgbaBmp(bitmap, write);
        FreeImageIO io{sinkRead, sinkWrite, sinkSeek, sinkTell};
        return FreeImage_SaveToHandle(format, bitmap, &io, &sink, saveFlags(format)) == TRUE;
    });
    if (outcome.failed()) refuseSave(filename, outcome);
}

// The bitmap that decode gives for a format found by content or name, of the
// file filename (null for a memory image).
template <typename Decode>
FIBITMAP *decodeAs(const char *filename, FREE_IMAGE_FORMAT format, Decode &&decode) {
    if (format == FIF_UNKNOWN) refuseImage(filename, format);
    FIBITMAP *bitmap = FreeImage_FIFSupportsReading(format) ? decode(format) : nullptr;
    if (!bitmap) refuseImage(filename, format);
    return bitmap;
}

struct MemoryCloser {
    void operator()(FIMEMORY *stream) const { FreeImage_CloseMemory(stream); }
};

// The bitmap FreeImage decodes from the checked image of format (whose header
// says facts) with flags, as the loaders read it (settledBitmap): from the
// bytes load decodes (the open file or memory image), or from the bytes of a
// BMP rewritten in the form FreeImage's reader takes. A grey TIFF with an
// alpha plane is read by greyAlphaTiffBitmap instead. Null when the image
// cannot be decoded.
template <typename Load>
FIBITMAP *decodeChecked(FREE_IMAGE_FORMAT format, const EncodedImage &image,
                        const ImageFacts &facts, int flags, Load &&load) {
    if (format == FIF_TIFF && facts.tiffGreyAlpha) return greyAlphaTiffBitmap(image);
    FIBITMAP *bitmap = nullptr;
    std::vector<unsigned char> rewritten;
    if (format == FIF_BMP) rewritten = bmpForFreeImage(image);
    if (!rewritten.empty()) {
        const std::unique_ptr<FIMEMORY, MemoryCloser> stream(
            FreeImage_OpenMemory(rewritten.data(), static_cast<DWORD>(rewritten.size())));
        if (stream) bitmap = FreeImage_LoadFromMemory(format, stream.get(), flags);
    } else {
        bitmap = load();
    }
    return settledBitmap(bitmap, format, facts);
}

// FreeImage's reading of an image file through the stream opened here.
unsigned DLL_CALLCONV streamRead(void *buffer, unsigned size, unsigned count, fi_handle handle) {
    return static_cast<unsigned>(std::fread(buffer, size, count, static_cast<std::FILE *>(handle)));
}

unsigned DLL_CALLCONV streamWrite(void *, unsigned, unsigned, fi_handle) { return 0; }

int DLL_CALLCONV streamSeek(fi_handle handle, long offset, int origin) {
    return fseeko(static_cast<std::FILE *>(handle), static_cast<off_t>(offset), origin);
}

long DLL_CALLCONV streamTell(fi_handle handle) {
    return static_cast<long>(ftello(static_cast<std::FILE *>(handle)));
}

struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The bitmap of the file filename; grey asks the JPEG decoder for its own
// grey. A JPEG of four components (CMYK, YCCK) has no grey of the decoder's:
// it is decoded in colour, which the grey load then weighs. FreeImage gets
// the file opened here, never its name: its message about a name it cannot
// open overflows a fixed buffer and ends the process once the name is long
// (from about 480 characters). greyAlpha receives whether the image is grey
// with an alpha plane (decodeChecked).
FIBITMAP *decodeFile(const char *filename, bool grey, bool &greyAlpha) {
    return decodeAs(filename, formatOfFile(filename), [&](FREE_IMAGE_FORMAT format) -> FIBITMAP * {
        const std::unique_ptr<std::FILE, FileCloser> file(openImageFile(filename));
        // Refused with the system's reason (readFailure).
        if (!file) return nullptr;
        const FileImage image(file.get());
        const ImageFacts facts = checkImage(format, image, filename);
        greyAlpha = facts.tiffGreyAlpha;
        const bool inColour = grey && format == FIF_JPEG && facts.jpegComponents == 4;
        const int flags = loadFlags(format, grey && !inColour);
        return decodeChecked(format, image, facts, flags, [&]() -> FIBITMAP * {
            if (fseeko(file.get(), 0, SEEK_SET) != 0) return nullptr;
            FreeImageIO io{streamRead, streamWrite, streamSeek, streamTell};
            return FreeImage_LoadFromHandle(format, &io, file.get(), flags);
        });
    });
}

// The extension of a file name (after the last dot of its last part), empty
// when it has none.
std::string extensionOf(const char *filename) {
    const std::string name(filename);
    const size_t part = name.find_last_of('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (part != std::string::npos && dot < part)) return "";
    return name.substr(dot + 1);
}

// The formats FreeImage writes, each by the first of its extensions (the
// raw and text forms of a format share theirs).
std::string writtenExtensions() {
    std::vector<std::string> seen;
    std::string list;
    for (int fif = 0; fif < FreeImage_GetFIFCount(); fif++) {
        const auto format = static_cast<FREE_IMAGE_FORMAT>(fif);
        const char *extensions = FreeImage_GetFIFExtensionList(format);
        if (!FreeImage_FIFSupportsWriting(format) || !extensions) continue;
        const std::string all(extensions);
        const std::string first = all.substr(0, all.find(','));
        if (std::find(seen.begin(), seen.end(), first) != seen.end()) continue;
        seen.push_back(first);
        list += (list.empty() ? "" : ", ") + first;
    }
    return list;
}

// The format a save writes: that of the file at filename when it is a
// regular one, else that of its name. Anything else at filename (a pipe, a
// device) is not read: opening a pipe to read waits for a writer, which the
// save itself would be. It is written in place (writeReplacing).
FREE_IMAGE_FORMAT formatToSave(const char *filename) {
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(filename, ec);
    const FREE_IMAGE_FORMAT format = regular ? formatOfFile(filename) : formatOfName(filename);
    if (format == FIF_UNKNOWN) {
        const std::string extension = extensionOf(filename);
        const std::string message =
            std::string("FreeImage Error: Unknown Filetype\nNo image format for \"") + filename +
            "\": " +
            (extension.empty() ? std::string("it has no extension")
                               : "its extension \"" + extension + "\" names none") +
            " and no image of a known format is there; the formats written are, by "
            "extension: " +
            writtenExtensions();
        QL_ERROR(message.c_str(), QL_ERR_NOT_SUPPORTED);
    }
    return format;
}

// The name FreeImage gives a format ("PNG").
std::string formatName(FREE_IMAGE_FORMAT format) {
    const char *name = FreeImage_GetFormatFromFIF(format);
    return name ? name : "format " + std::to_string(static_cast<int>(format));
}

// The bitmap type of a new image of channels samples of the element type
// sample, and the bits of one sample.
FREE_IMAGE_TYPE freeImageTypeFor(unsigned channels, ql_dtype sample) {
    if (sample == u16) return channels == 1 ? FIT_UINT16 : channels == 3 ? FIT_RGB16 : FIT_RGBA16;
    if (sample == f32) return channels == 1 ? FIT_FLOAT : channels == 3 ? FIT_RGBF : FIT_RGBAF;
    return FIT_BITMAP;
}
unsigned bitsPerSample(ql_dtype sample) { return sample == u8 ? 8 : sample == u16 ? 16 : 32; }

// Whether FreeImage's writer of format takes bitmaps of channels samples of
// the element type sample (u8, u16 or f32). A writer handed others writes
// what no reader takes for what was given, or ends the process.
bool formatHolds(FREE_IMAGE_FORMAT format, ql_dtype sample, unsigned channels) {
    const FREE_IMAGE_TYPE type = freeImageTypeFor(channels, sample);
    if (!FreeImage_FIFSupportsExportType(format, type)) return false;
    // The 32-bit pixels of a JPEG are CMYK: its writer refuses RGBA ones.
    if (format == FIF_JPEG && channels == 4) return false;
    return type != FIT_BITMAP ||
           FreeImage_FIFSupportsExportBPP(format, static_cast<int>(8 * channels));
}

// Refuses (301) an image of channels samples of the element type sample in a
// format FreeImage writes but cannot hold it in, naming what the format
// holds among types (of the element types u8, u16 and f32). A format that
// FreeImage does not write is left to the save, which fails with 103.
void refuseUnheld(FREE_IMAGE_FORMAT format, ql_dtype sample, unsigned channels,
                  const std::vector<ql_dtype> &types, const char *filename) {
    if (!FreeImage_FIFSupportsWriting(format) || formatHolds(format, sample, channels)) return;
    std::string held, asked;
    for (ql_dtype type : types) {
        asked += (asked.empty() ? "" : " or ") + std::string(common::dtypeCode(type));
        std::string counts;
        for (unsigned c : {1u, 3u, 4u})
            if (formatHolds(format, type, c))
                counts += (counts.empty() ? "" : ", ") + std::to_string(c);
        if (!counts.empty())
            held += (held.empty() ? "" : "; ") + std::string(common::dtypeCode(type)) + " of " +
                    counts + (counts == "1" ? " channel" : " channels");
    }
    std::string message = "FreeImage Error: Unsupported sample layout";
    if (filename) message += std::string(": \"") + filename + "\"";
    message += "\n" + formatName(format) + " cannot hold " + std::to_string(channels) +
               "-channel images of " + common::dtypeCode(sample) + " samples; it holds " +
               (held.empty() ? "no " + asked + " images" : held);
    QL_ERROR(message.c_str(), QL_ERR_NOT_SUPPORTED);
}

// Refuses (301) a memory image of a format ql_load_image_memory does not
// read: a memory image is for reading back.
void refuseUnreadMemoryFormat(FREE_IMAGE_FORMAT format) {
    if (loadersRead(format)) return;
    std::string read;
    for (FREE_IMAGE_FORMAT f : {FIF_BMP, FIF_JPEG, FIF_PNG, FIF_TIFF})
        if (loadersRead(f)) read += (read.empty() ? "" : ", ") + formatName(f);
    const std::string message =
        "FreeImage Error: Unsupported memory image format\nql_load_image_memory does not read " +
        formatName(format) + " images; memory images are made in " + read;
    QL_ERROR(message.c_str(), QL_ERR_NOT_SUPPORTED);
}

// Refuses (204) an array ql_save_image or ql_save_image_memory cannot bring
// to 8 bits, naming the types they take.
void checkEightBitType(const ql_array in) {
    dispatchType<EightBitImageTypes>(getInfo(in).getType(), 1, [](auto) {});
}

FIBITMAP *newBitmap(FREE_IMAGE_TYPE type, const ql::dim4 &dims, unsigned bitsPerSample) {
    const unsigned channels = static_cast<unsigned>(dims[2]);
    FIBITMAP *bitmap =
        FreeImage_AllocateT(type, static_cast<int>(dims[1]), static_cast<int>(dims[0]),
                            static_cast<int>(bitsPerSample * channels), 0, 0, 0);
    if (!bitmap) QL_ERROR("FreeImage Error: Error creating image or file", QL_ERR_RUNTIME);
    return bitmap;
}

// The low 8 bits of value truncated toward zero, as a 64-bit integer would
// hold it (255.9 gives 255, 256 gives 0, -1 gives 255), in the value's own
// type: an integer gives its low 8 bits; a float NaN gives 0 and floats
// beyond the 64-bit range saturate.
template <typename T>
unsigned char lowByte(T value) {
    if constexpr (std::is_integral_v<T>) {
        return static_cast<unsigned char>(value);
    } else {
        if (std::isnan(value)) return 0;
        if (value >= static_cast<T>(9223372036854775807.0)) return 0xff;
        if (value < static_cast<T>(-9223372036854775808.0)) return 0;
        return static_cast<unsigned char>(static_cast<long long>(value));
    }
}

// Encodes in at 8 bits per channel and hands the bitmap to save, which
// refuses what it cannot write. Values of at most 1 are scaled by 255 and,
// with divideWide, values in [256, 65536) by 1/257, by an f32 constant (the
// scaled array has the element type the arithmetic gives); each value is
// then brought to its byte in its own element type.
template <typename Save>
void saveEightBit(const ql_array in, bool divideWide, Save &&save) {
    const ql::dim4 dims = imageDims(in);
    BitmapGuard bitmap(newBitmap(FIT_BITMAP, dims, 8));

    double maxValue = 0, maxImag = 0;
    QL_CHECK(ql_max_all(&maxValue, &maxImag, in));
    const double factor = maxValue <= 1 ? 255.0 : 0.0;
    const bool divide = divideWide && maxValue >= 256 && maxValue < 65536;
    HandleGuard scaled;
    ql_array source = in;
    if (factor != 0 || divide) {
        HandleGuard constant;
        const dim_t extents[4] = {dims[0], dims[1], dims[2], dims[3]};
        QL_CHECK(ql_constant(constant.out(), divide ? 257.0 : factor, 4, extents, f32));
        QL_CHECK(divide ? ql_div(scaled.out(), in, constant.get(), false)
                        : ql_mul(scaled.out(), in, constant.get(), false));
        source = scaled.get();
    }
    const unsigned width = static_cast<unsigned>(dims[1]), height = static_cast<unsigned>(dims[0]);
    const unsigned channels = static_cast<unsigned>(dims[2]);
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * channels);
    dispatchType<EightBitImageTypes>(getInfo(source).getType(), 1, [&](auto tag) {
        using T = typename decltype(tag)::type;
        const PinnedBuffer<T> planes = hostPlanes<T>(source);
        for (size_t i = 0; i < bytes.size(); i++) bytes[i] = lowByte(planes.get()[i]);
    });
    writePixels<unsigned char>(bitmap.get(), bytes.data(), width, height, channels);
    save(bitmap.get());
    scaled.release();
}

}  // namespace

ql_err ql_load_image(ql_array *out, const char *filename, const bool isColor) {
    return answer(out, [&] {
        QL_ARG_ASSERT(1, filename != NULL);
        const FreeImageScope freeImage = startFreeImage();
        bool greyAlpha = false;
        const BitmapGuard bitmap(decodeFile(filename, !isColor, greyAlpha));
        const PixelLayout layout = pixelLayout(bitmap.get(), greyAlpha);
        const bool grey = layout.channels == QLFI_GRAY;
        const PixelMode toGrey = greyAlpha ? PixelMode::firstSample : PixelMode::colourToGrey;
        const PixelMode mode = isColor ? (grey ? PixelMode::greyToColour : PixelMode::channels)
                                       : (grey ? PixelMode::channels : toGrey);
        return withSampleType(layout, false, [&](auto tag) {
            using Sample = typename decltype(tag)::type;
            return readImage<Sample, float>(bitmap.get(), layout.channels, mode);
        });
    });
}

ql_err ql_load_image_memory(ql_array *out, const void *ptr) {
    return answer(out, [&] {
        QL_ARG_ASSERT(1, ptr != NULL);
        const FreeImageScope freeImage = startFreeImage();
        FIMEMORY *stream = static_cast<FIMEMORY *>(const_cast<void *>(ptr));
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
        bool greyAlpha = false;
        const BitmapGuard bitmap(decodeAs(
            nullptr, FreeImage_GetFileTypeFromMemory(stream, 0), [&](FREE_IMAGE_FORMAT format) {
                const MemoryImage image(stream);
                const ImageFacts facts = checkImage(format, image, nullptr);
                greyAlpha = facts.tiffGreyAlpha;
                const int flags = loadFlags(format, false);
                return decodeChecked(format, image, facts, flags, [&] {
                    FreeImage_SeekMemory(stream, 0, SEEK_SET);
                    return FreeImage_LoadFromMemory(format, stream, flags);
                });
            }));
        const PixelLayout layout = pixelLayout(bitmap.get(), greyAlpha);
        // Float colour bitmaps load here; integer samples stay integers.
        return withSampleType(layout, true, [&](auto tag) {
            using Sample = typename decltype(tag)::type;
            return readImage<Sample, float>(bitmap.get(), layout.channels, PixelMode::channels);
        });
    });
}

ql_err ql_load_image_native(ql_array *out, const char *filename) {
    return answer(out, [&] {
        QL_ARG_ASSERT(1, filename != NULL);
        const FreeImageScope freeImage = startFreeImage();
        bool greyAlpha = false;
        const BitmapGuard bitmap(decodeFile(filename, false, greyAlpha));
        const PixelLayout layout = pixelLayout(bitmap.get(), greyAlpha);
        return withSampleType(layout, false, [&](auto tag) {
            using Sample = typename decltype(tag)::type;
            return readImage<Sample, Sample>(bitmap.get(), layout.channels, PixelMode::channels);
        });
    });
}

ql_err ql_save_image(const char *filename, const ql_array in) {
    return frame([&] {
        QL_ARG_ASSERT(0, filename != NULL);
        const FreeImageScope freeImage = startFreeImage();
        const FREE_IMAGE_FORMAT format = formatToSave(filename);
        const ql::dim4 dims = imageDims(in);
        checkEightBitType(in);
        refuseUnheld(format, u8, static_cast<unsigned>(dims[2]), {u8}, filename);
        saveEightBit(in, true, [&](FIBITMAP *bitmap) { saveToFile(format, bitmap, filename); });
    });
}

ql_err ql_save_image_memory(void **ptr, const ql_array in, const ql_image_format format) {
    return answer(ptr, [&] {
        const FreeImageScope freeImage = startFreeImage();
        // A C caller may pass any int here, which C++ may not read as the
        // enumeration: take the argument's bits as an int.
        int code = 0;
        std::memcpy(&code, &format, sizeof code);
        // Every value outside the table is unknown, below it as well as above.
        if (code < 0 || code > lastImageFormat)
            QL_ERROR("FreeImage Error: Unknown Filetype", QL_ERR_NOT_SUPPORTED);
        const auto fif = static_cast<FREE_IMAGE_FORMAT>(code);
        const ql::dim4 dims = imageDims(in);
        checkEightBitType(in);
        refuseUnreadMemoryFormat(fif);
        refuseUnheld(fif, u8, static_cast<unsigned>(dims[2]), {u8}, nullptr);
        std::unique_ptr<FIMEMORY, MemoryCloser> stream;
        saveEightBit(in, false, [&](FIBITMAP *bitmap) {
            stream.reset(FreeImage_OpenMemory(nullptr, 0));
            if (!stream) refuseSave(nullptr, {});
            FIMEMORY *memory = stream.get();
            const auto write = [&](const void *bytes, size_t count) {
                return FreeImage_WriteMemory(bytes, 1, static_cast<unsigned>(count), memory) ==
                       count;
            };
            const bool saved =
                isOpaqueRgba(fif, bitmap) ? writeRgbaPng(bitmap, write)
                : isRgbaBmp(fif, bitmap)
                    ? writeRgbaBmp(bitmap, write)
                    : FreeImage_SaveToMemory(fif, bitmap, memory, saveFlags(fif)) == TRUE;
            if (!saved) refuseSave(nullptr, {});
        });
        return static_cast<void *>(stream.release());
    });
}

ql_err ql_delete_image_memory(void *ptr) {
    return frame([&] {
        QL_ARG_ASSERT(0, ptr != NULL);
        const FreeImageScope freeImage = startFreeImage();
        FIMEMORY *stream = static_cast<FIMEMORY *>(ptr);
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
        if (FreeImage_GetFileTypeFromMemory(stream, 0) == FIF_UNKNOWN)
            QL_ERROR("FreeImage Error: Unknown Filetype", QL_ERR_NOT_SUPPORTED);
        FreeImage_CloseMemory(stream);
    });
}

ql_err ql_save_image_native(const char *filename, const ql_array in) {
    return frame([&] {
        QL_ARG_ASSERT(0, filename != NULL);
        const FreeImageScope freeImage = startFreeImage();
        const FREE_IMAGE_FORMAT format = formatToSave(filename);
        const ql::dim4 dims = imageDims(in);
        dispatchType<NativeImageTypes>(getInfo(in).getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            constexpr ql_dtype sample = detail::dtype_traits<T>::ql_type;
            const unsigned channels = static_cast<unsigned>(dims[2]);
            refuseUnheld(format, sample, channels, {u8, u16, f32}, filename);
            const BitmapGuard bitmap(
                newBitmap(freeImageTypeFor(channels, sample), dims, bitsPerSample(sample)));
            const PinnedBuffer<T> planes = hostPlanes<T>(in);
            writePixels<T>(bitmap.get(), planes.get(), static_cast<unsigned>(dims[1]),
                           static_cast<unsigned>(dims[0]), channels);
            saveToFile(format, bitmap.get(), filename);
        });
    });
}

ql_err ql_is_image_io_available(bool *out) {
    return answer(out, [] { return true; });
}
