// Image files and memory images: round trips through PNG, JPEG, TIFF, BMP and
// memory, the sample values the savers store, the native sample types, the
// codes of missing, unknown and unreadable files, and damaged files of every
// format the loaders take (this file also runs under AddressSanitizer in CI). Images that only a
// codec can make (palettes, signed or 32-bit integer samples) are made here
// with FreeImage itself, which also checks the pixels the savers wrote.
#include "api_test_util.hpp"
#include "file_test_util.hpp"
#include "common/test_locales.hpp"

#include <FreeImage.h>
#include <ql/exception.hpp>
#include <ql/io.hpp>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace apitest;
using namespace filetest;

using Pixel = std::function<double(int y, int x, int c)>;

// Values of an image of h rows, w columns and c channels, column-major.
std::vector<double> pixels(int h, int w, int c, const Pixel &f) {
    std::vector<double> out;
    for (int k = 0; k < c; k++)
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) out.push_back(f(y, x, k));
    return out;
}

template <typename T>
Handle image(int h, int w, int c, const Pixel &f) {
    std::vector<T> values;
    for (double v : pixels(h, w, c, f)) values.push_back(static_cast<T>(v));
    return hostArray<T>(values, {h, w, c});
}

// Whole numbers below 256 that differ in every row, column and channel.
const Pixel distinct = [](int y, int x, int c) { return (y * 37 + x * 11 + c * 71 + 3) % 256; };
// A smooth ramp, which lossy coding keeps close.
const Pixel ramp = [](int y, int x, int c) { return 40 + 6 * x + 4 * y + 30 * c; };

// The elements of arr as doubles, whatever its element type.
std::vector<double> valuesOf(ql_array arr) {
    Handle d;
    EXPECT_EQ(QL_SUCCESS, ql_cast(d.out(), arr, f64));
    return readBack<double>(d);
}

ql_dtype typeOf(ql_array arr) {
    ql_dtype t = f64;
    EXPECT_EQ(QL_SUCCESS, ql_get_type(&t, arr));
    return t;
}

double largestDifference(const std::vector<double> &a, const std::vector<double> &b) {
    if (a.size() != b.size()) return INFINITY;
    double worst = 0;
    for (size_t i = 0; i < a.size(); i++) worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

std::vector<dim_t> imageDimsOf(int h, int w, int c) { return {h, w, c, 1}; }

// A bitmap made with FreeImage, unloaded at the end of the scope.
struct Bitmap {
    FIBITMAP *bmp;
    explicit Bitmap(FIBITMAP *b) : bmp(b) {}
    ~Bitmap() {
        if (bmp) FreeImage_Unload(bmp);
    }
    BYTE *row(int y) const {  // image row y, 0 the top
        return FreeImage_GetScanLine(bmp, static_cast<int>(FreeImage_GetHeight(bmp)) - 1 - y);
    }
};

void saveBitmap(const Bitmap &b, FREE_IMAGE_FORMAT fif, const std::string &path) {
    ASSERT_TRUE(FreeImage_Save(fif, b.bmp, path.c_str(), 0)) << path;
}

class ImageIO : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The library starts FreeImage on its first image call; the test's own
        // FreeImage calls may come first.
        bool available = false;
        ASSERT_EQ(QL_SUCCESS, ql_is_image_io_available(&available));
        ASSERT_TRUE(available);
        FreeImage_Initialise(FALSE);
    }
    static void TearDownTestSuite() { FreeImage_DeInitialise(); }

    ScratchDir dir;
};

// Saved at 8 bits per channel and loaded back: lossless formats give the
// values exactly, JPEG within a small difference.
TEST_F(ImageIO, RoundTripsThroughFiles) {
    struct Case {
        const char *name;
        int channels;
        double tolerance;
    };
    for (const Case &c : {Case{"grey.png", 1, 0}, Case{"colour.png", 3, 0}, Case{"alpha.png", 4, 0},
                          Case{"grey.bmp", 1, 0}, Case{"colour.bmp", 3, 0}, Case{"grey.tif", 1, 0},
                          Case{"colour.tif", 3, 0}, Case{"alpha.tif", 4, 0}, Case{"grey.jpg", 1, 4},
                          Case{"colour.jpg", 3, 6}}) {
        SCOPED_TRACE(c.name);
        const int h = 6, w = 7;  // an odd width pads the scan lines
        const Pixel &f = c.tolerance > 0 ? ramp : distinct;
        Handle img = image<float>(h, w, c.channels, f);
        const std::string path = dir.file(c.name);
        ASSERT_EQ(QL_SUCCESS, ql_save_image(path.c_str(), img)) << lastError();
        Handle back;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(back.out(), path.c_str(), c.channels > 1))
            << lastError();
        EXPECT_EQ(f32, typeOf(back));
        EXPECT_EQ(imageDimsOf(h, w, c.channels), dimsOf(back));
        EXPECT_LE(largestDifference(pixels(h, w, c.channels, f), valuesOf(back)), c.tolerance);
    }
}

TEST_F(ImageIO, RoundTripsThroughMemory) {
    struct Case {
        ql_image_format format;
        int channels;
        double tolerance;
    };
    for (const Case &c :
         {Case{QL_FIF_PNG, 1, 0}, Case{QL_FIF_PNG, 3, 0}, Case{QL_FIF_PNG, 4, 0},
          Case{QL_FIF_BMP, 3, 0}, Case{QL_FIF_TIFF, 3, 0}, Case{QL_FIF_JPEG, 3, 6}}) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", channels " +
                     std::to_string(c.channels));
        const Pixel &f = c.tolerance > 0 ? ramp : distinct;
        Handle img = image<float>(5, 9, c.channels, f);
        void *memory = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_save_image_memory(&memory, img, c.format)) << lastError();
        ASSERT_NE(nullptr, memory);
        // Each load rewinds the memory image.
        for (int load = 0; load < 2; load++) {
            Handle back;
            ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(back.out(), memory)) << lastError();
            EXPECT_EQ(imageDimsOf(5, 9, c.channels), dimsOf(back));
            EXPECT_LE(largestDifference(pixels(5, 9, c.channels, f), valuesOf(back)), c.tolerance);
        }
        EXPECT_EQ(QL_SUCCESS, ql_delete_image_memory(memory));
    }
}

// The bytes the 8-bit savers store, read by FreeImage: scaled by 255 when
// the largest value is at most 1, by 1/257 (files only) in [256, 65536),
// otherwise kept; then truncated and reduced to their low 8 bits in the
// element type they have: integers past 2^24 and 64-bit ones keep their low
// byte, f64 values near a whole number are not rounded to f32 first.
TEST_F(ImageIO, StoredBytesOfEveryElementType) {
    struct Case {
        const char *what;
        ql_dtype type;
        std::vector<double> values;  // a 1 x 4 grey image
        std::vector<int> file, memory;
        std::vector<unsigned long long> wide = {};  // values beyond a double's
    };
    const Case cases[] = {
        {"f32 in [0, 1]", f32, {0, 0.5, 0.999, 1}, {0, 127, 254, 255}, {0, 127, 254, 255}},
        {"f32 above 1", f32, {0, 1, 1.5, 255.9}, {0, 1, 1, 255}, {0, 1, 1, 255}},
        {"f32 wrapping", f32, {-1, 256, 300, 100}, {0, 0, 1, 0}, {255, 0, 44, 100}},
        {"f32 up to 65535", f32, {0, 257, 65535, 514}, {0, 1, 255, 2}, {0, 1, 255, 2}},
        {"f64", f64, {3, 200, 17, 255}, {3, 200, 17, 255}, {3, 200, 17, 255}},
        {"f64 in [0, 1]", f64, {0, 0.25, 1, 0.5}, {0, 63, 255, 127}, {0, 63, 255, 127}},
        {"u8", u8, {3, 200, 17, 255}, {3, 200, 17, 255}, {3, 200, 17, 255}},
        {"u8 at most 1", u8, {0, 1, 1, 0}, {0, 255, 255, 0}, {0, 255, 255, 0}},
        {"b8", b8, {0, 1, 1, 0}, {0, 255, 255, 0}, {0, 255, 255, 0}},
        {"s32", s32, {-2, 200, 17, 2}, {254, 200, 17, 2}, {254, 200, 17, 2}},
        {"u32", u32, {3, 200, 1000, 255}, {0, 0, 3, 0}, {3, 200, 232, 255}},
        {"s16", s16, {3, -200, 17, 100}, {3, 56, 17, 100}, {3, 56, 17, 100}},
        {"u16", u16, {0, 514, 65535, 2570}, {0, 2, 255, 10}, {0, 2, 255, 10}},
        {"s64", s64, {3, 200, 17, 255}, {3, 200, 17, 255}, {3, 200, 17, 255}},
        {"u64", u64, {3, 200, 17, 255}, {3, 200, 17, 255}, {3, 200, 17, 255}},
        {"s32 past 2^24", s32, {16777217, 16777473, 2, 3}, {1, 1, 2, 3}, {1, 1, 2, 3}},
        {"u32 at its top", u32, {4294967295.0, 4294967041.0, 0, 9}, {255, 1, 0, 9}, {255, 1, 0, 9}},
        {"s64 past 2^53",
         s64,
         {},
         {3, 255, 0, 7},
         {3, 255, 0, 7},
         {(1ull << 53) + 3, (1ull << 40) - 1, 0, 7}},
        {"u64 past 2^63", u64, {}, {2, 255, 1, 0}, {2, 255, 1, 0}, {(1ull << 63) + 2, ~0ull, 1, 0}},
        {"f64 just below whole",
         f64,
         {2.9999999999, 255.99999999, 65536, 1.5},
         {2, 255, 0, 1},
         {2, 255, 0, 1}},
        {"f64 in [0, 1], just below 1",
         f64,
         {0.9999999999, 0, 1, 0.5},
         {254, 0, 255, 127},
         {254, 0, 255, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Handle source = c.wide.empty() ? hostArray<double>(c.values, {1, 4})
                                       : hostArray<unsigned long long>(c.wide, {1, 4});
        Handle img;
        ASSERT_EQ(QL_SUCCESS, ql_cast(img.out(), source, c.type));
        const std::string path = dir.file("bytes.png");
        ASSERT_EQ(QL_SUCCESS, ql_save_image(path.c_str(), img)) << lastError();
        void *memory = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_save_image_memory(&memory, img, QL_FIF_PNG)) << lastError();

        Bitmap fromFile(FreeImage_Load(FIF_PNG, path.c_str(), 0));
        FIMEMORY *stream = static_cast<FIMEMORY *>(memory);
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
        Bitmap fromMemory(FreeImage_LoadFromMemory(FIF_PNG, stream, 0));
        ASSERT_NE(nullptr, fromFile.bmp);
        ASSERT_NE(nullptr, fromMemory.bmp);
        EXPECT_EQ(8u, FreeImage_GetBPP(fromFile.bmp));
        std::vector<int> file, mem;
        for (int x = 0; x < 4; x++) {
            file.push_back(fromFile.row(0)[x]);
            mem.push_back(fromMemory.row(0)[x]);
        }
        EXPECT_EQ(c.file, file);
        EXPECT_EQ(c.memory, mem);
        EXPECT_EQ(QL_SUCCESS, ql_delete_image_memory(memory));
    }
}

// Pixel order and channel order against bitmaps FreeImage makes and reads:
// row 0 is the top row, and 8-bit colour bytes are blue, green, red, alpha.
TEST_F(ImageIO, PixelAndChannelOrder) {
    Bitmap made(FreeImage_Allocate(3, 2, 24));
    ASSERT_NE(nullptr, made.bmp);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            BYTE *px = made.row(y) + 3 * x;
            px[FI_RGBA_BLUE] = static_cast<BYTE>(10 + x),
            px[FI_RGBA_GREEN] = static_cast<BYTE>(20 + y);
            px[FI_RGBA_RED] = static_cast<BYTE>(30 + 10 * y + x);
        }
    const std::string path = dir.file("order.png");
    saveBitmap(made, FIF_PNG, path);
    for (bool native : {false, true}) {
        Handle img;
        ASSERT_EQ(QL_SUCCESS, native ? ql_load_image_native(img.out(), path.c_str())
                                     : ql_load_image(img.out(), path.c_str(), true));
        EXPECT_EQ(native ? u8 : f32, typeOf(img));
        EXPECT_EQ(pixels(2, 3, 3,
                         [](int y, int x, int c) {
                             return c == 0 ? 30 + 10 * y + x : c == 1 ? 20 + y : 10 + x;
                         }),
                  valuesOf(img));
    }

    // What the savers write, read by FreeImage.
    Handle img = image<unsigned char>(2, 3, 4, distinct);
    const std::string saved = dir.file("saved.png");
    ASSERT_EQ(QL_SUCCESS, ql_save_image_native(saved.c_str(), img));
    Bitmap back(FreeImage_Load(FIF_PNG, saved.c_str(), 0));
    ASSERT_NE(nullptr, back.bmp);
    ASSERT_EQ(32u, FreeImage_GetBPP(back.bmp));
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) {
            const BYTE *px = back.row(y) + 4 * x;
            EXPECT_EQ(distinct(y, x, 0), px[FI_RGBA_RED]);
            EXPECT_EQ(distinct(y, x, 1), px[FI_RGBA_GREEN]);
            EXPECT_EQ(distinct(y, x, 2), px[FI_RGBA_BLUE]);
            EXPECT_EQ(distinct(y, x, 3), px[FI_RGBA_ALPHA]);
        }
}

TEST_F(ImageIO, GreyAndColourConversions) {
    // White, red, green and blue pixels loaded as grey.
    Handle colours = hostArray<float>({255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255}, {1, 4, 3});
    const std::string path = dir.file("colours.png");
    ASSERT_EQ(QL_SUCCESS, ql_save_image(path.c_str(), colours));
    Handle grey;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), path.c_str(), false));
    EXPECT_EQ((std::vector<dim_t>{1, 4, 1, 1}), dimsOf(grey));
    const std::vector<float> g = readBack<float>(grey);
    ASSERT_EQ(4u, g.size());
    EXPECT_FLOAT_EQ(254.97452f, g[0]);
    EXPECT_FLOAT_EQ(76.21951f, g[1]);
    EXPECT_FLOAT_EQ(149.685f, g[2]);
    EXPECT_FLOAT_EQ(29.07f, g[3]);

    // Alpha takes no part in grey; a grey image as colour has three equal planes.
    Handle alpha =
        image<float>(3, 2, 4, [](int y, int x, int c) { return c == 3 ? 10 * y + x : 255; });
    const std::string rgba = dir.file("alpha.png");
    ASSERT_EQ(QL_SUCCESS, ql_save_image(rgba.c_str(), alpha));
    ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), rgba.c_str(), false));
    for (float v : readBack<float>(grey)) EXPECT_FLOAT_EQ(254.97452f, v);
    Handle plane = image<float>(3, 2, 1, distinct);
    const std::string one = dir.file("one.png");
    ASSERT_EQ(QL_SUCCESS, ql_save_image(one.c_str(), plane));
    Handle three;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(three.out(), one.c_str(), true));
    EXPECT_EQ(pixels(3, 2, 3, [](int y, int x, int) { return distinct(y, x, 0); }),
              valuesOf(three));
}

// The native forms keep the sample type: u8, u16 and f32 arrays come back
// as they were saved, and 16-bit files load as f32 values up to 65535.
TEST_F(ImageIO, NativeRoundTrips) {
    const Pixel wide = [](int y, int x, int c) {
        return (y * 7919 + x * 104729 + c * 1000) % 65536;
    };
    const Pixel real = [](int y, int x, int c) { return 0.25 * y - 3.5 * x + 100 * c + 0.125; };
    struct Case {
        const char *name;
        ql_dtype type;
        int channels;
        const Pixel *f;
    };
    for (const Case &c : {Case{"u8.png", u8, 1, &distinct}, Case{"u8.bmp", u8, 3, &distinct},
                          Case{"u8.tif", u8, 4, &distinct}, Case{"u16.png", u16, 1, &wide},
                          Case{"u16rgb.png", u16, 3, &wide}, Case{"u16.tif", u16, 4, &wide},
                          Case{"f32.tif", f32, 1, &real}}) {
        SCOPED_TRACE(c.name);
        Handle source = image<double>(4, 5, c.channels, *c.f);
        Handle img;
        ASSERT_EQ(QL_SUCCESS, ql_cast(img.out(), source, c.type));
        const std::string path = dir.file(c.name);
        ASSERT_EQ(QL_SUCCESS, ql_save_image_native(path.c_str(), img)) << lastError();
        Handle back;
        ASSERT_EQ(QL_SUCCESS, ql_load_image_native(back.out(), path.c_str())) << lastError();
        EXPECT_EQ(c.type, typeOf(back));
        EXPECT_EQ(imageDimsOf(4, 5, c.channels), dimsOf(back));
        EXPECT_EQ(pixels(4, 5, c.channels, *c.f), valuesOf(back));
        if (c.type == u16) {
            Handle asFloat;
            ASSERT_EQ(QL_SUCCESS, ql_load_image(asFloat.out(), path.c_str(), c.channels > 1));
            EXPECT_EQ(f32, typeOf(asFloat));
            EXPECT_EQ(pixels(4, 5, c.channels, *c.f), valuesOf(asFloat));
        }
    }

    // Float colour files are written, and refused by the file loaders.
    Handle rgb = image<float>(2, 2, 3, real);
    const std::string path = dir.file("rgbf.tif");
    ASSERT_EQ(QL_SUCCESS, ql_save_image_native(path.c_str(), rgb));
    Handle out;
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_load_image_native(out.out(), path.c_str()));
    EXPECT_NE(std::string::npos, lastError().find("FreeImage Error: Unknown image type"));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_load_image(out.out(), path.c_str(), true));
    // The same bytes load from memory as the float samples they hold.
    Bytes bytes = readFile(path);
    FIMEMORY *stream = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(out.out(), stream)) << lastError();
    FreeImage_CloseMemory(stream);
    EXPECT_EQ(pixels(2, 2, 3, real), valuesOf(out));
}

// Sample types only a codec makes: signed 16-bit samples keep their bits,
// 32-bit integer samples load by their image type (and as their values from
// memory), a float colour image loads from memory.
TEST_F(ImageIO, SampleTypesOfOtherBitmaps) {
    Bitmap int16(FreeImage_AllocateT(FIT_INT16, 2, 1));
    Bitmap int32(FreeImage_AllocateT(FIT_INT32, 2, 1));
    Bitmap uint32(FreeImage_AllocateT(FIT_UINT32, 2, 1));
    Bitmap rgbf(FreeImage_AllocateT(FIT_RGBF, 2, 1));
    const short shorts[2] = {-1, 1234};
    const int ints[2] = {-5, 70000};
    const unsigned uints[2] = {7, 4000000000u};
    const float floats[6] = {0.5f, -1, 2, 3, 4, 5.25f};
    std::memcpy(int16.row(0), shorts, sizeof(shorts));
    std::memcpy(int32.row(0), ints, sizeof(ints));
    std::memcpy(uint32.row(0), uints, sizeof(uints));
    std::memcpy(rgbf.row(0), floats, sizeof(floats));
    struct Case {
        const char *name;
        const Bitmap *bitmap;
        ql_dtype native;
        std::vector<double> values;
    };
    for (const Case &c :
         {Case{"s16.tif", &int16, u16, {65535, 1234}}, Case{"s32.tif", &int32, s32, {-5, 70000}},
          Case{"u32.tif", &uint32, u32, {7, 4000000000.0}}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        saveBitmap(*c.bitmap, FIF_TIFF, path);
        Handle native, asFloat, fromMemory;
        ASSERT_EQ(QL_SUCCESS, ql_load_image_native(native.out(), path.c_str())) << lastError();
        EXPECT_EQ(c.native, typeOf(native));
        EXPECT_EQ(c.values, valuesOf(native));
        ASSERT_EQ(QL_SUCCESS, ql_load_image(asFloat.out(), path.c_str(), false));
        EXPECT_EQ(std::vector<float>(c.values.begin(), c.values.end()), readBack<float>(asFloat));
        FIMEMORY *stream = FreeImage_OpenMemory();
        ASSERT_TRUE(FreeImage_SaveToMemory(FIF_TIFF, c.bitmap->bmp, stream));
        ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(fromMemory.out(), stream));
        EXPECT_EQ(std::vector<float>(c.values.begin(), c.values.end()),
                  readBack<float>(fromMemory));
        FreeImage_CloseMemory(stream);
    }
    FIMEMORY *stream = FreeImage_OpenMemory();
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_TIFF, rgbf.bmp, stream));
    Handle colour;
    ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(colour.out(), stream)) << lastError();
    EXPECT_EQ((std::vector<float>{0.5f, 3, -1, 4, 2, 5.25f}), readBack<float>(colour));
    FreeImage_CloseMemory(stream);
}

TEST_F(ImageIO, Errors) {
    Handle out;
    Handle img = image<float>(2, 2, 3, distinct);
    const std::string missingPng = dir.file("missing.png");
    const std::string missingOdd = dir.file("missing.nosuchformat");
    const std::string garbage = dir.file("garbage.png");
    writeFile(garbage, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const std::string folder = dir.file("folder.png");
    std::filesystem::create_directory(folder);
    // A refusal names the file and the cause (the system's reason for a file
    // that cannot be opened), locates itself in no template, and FreeImage's
    // own messages reach neither output stream.
    struct Load {
        std::string path;
        ql_err code;
        const char *text;
        const char *cause;
    };
    // A file that opens but holds no image says so, and only that: the text
    // names the first case of "Error reading image or file does not exist".
    const char *noFile = std::strerror(ENOENT);
    const char *exists = "error reading image: ";
    for (const Load &l :
         {Load{missingPng, QL_ERR_RUNTIME, "Error reading image or file does not exist", noFile},
          Load{missingOdd, QL_ERR_NOT_SUPPORTED, "Unknown File or Filetype", noFile},
          Load{garbage, QL_ERR_RUNTIME, "Error reading image or file does not exist", exists},
          Load{folder, QL_ERR_RUNTIME, "Error reading image or file does not exist",
               std::strerror(EISDIR)}}) {
        SCOPED_TRACE(l.path);
        for (int entry = 0; entry < 3; entry++) {
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            const ql_err code = entry == 0   ? ql_load_image(out.out(), l.path.c_str(), true)
                                : entry == 1 ? ql_load_image(out.out(), l.path.c_str(), false)
                                             : ql_load_image_native(out.out(), l.path.c_str());
            const std::string printed =
                ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(l.code, code);
            const std::string text = lastError();
            EXPECT_NE(std::string::npos, text.find(l.text)) << text;
            EXPECT_NE(std::string::npos, text.find("\"" + l.path + "\": " + l.cause)) << text;
            EXPECT_EQ(std::string::npos, text.find("[with")) << text;
            EXPECT_EQ(std::string::npos, text.find("exists")) << text;
            EXPECT_EQ("", printed);
            EXPECT_EQ(nullptr, out.get());
        }
    }

    // Bitmaps the loaders do not take: palettes, 1-bit and 4-bit images.
    Bitmap palette(FreeImage_Allocate(2, 2, 8));
    RGBQUAD *colours = FreeImage_GetPalette(palette.bmp);
    for (int i = 0; i < 256; i++) colours[i] = RGBQUAD{BYTE(i), 0, BYTE(255 - i), 0};
    Bitmap mono(FreeImage_Allocate(2, 2, 1));
    Bitmap nibble(FreeImage_Allocate(2, 2, 4));
    for (const Bitmap *b : {&palette, &mono, &nibble}) {
        const std::string path = dir.file("unsupported.bmp");
        saveBitmap(*b, FIF_BMP, path);
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_load_image(out.out(), path.c_str(), true));
        EXPECT_NE(std::string::npos, lastError().find("Bits per channel not supported"));
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_load_image_native(out.out(), path.c_str()));
    }

    // Saving: the format comes first, then the channels, then the type.
    struct Save {
        const char *what;
        std::vector<dim_t> dims;
        ql_dtype type;
        std::string path;
        ql_err code;
        const char *text;
    };
    const std::string png = dir.file("saved.png");
    const std::string unknown = dir.file("saved.nosuchformat");
    const std::string noDir = dir.file("no/such/dir.png");
    for (const Save &s :
         {Save{"two channels", {2, 2, 2}, u8, png, QL_ERR_INVALID_SIZE, "channels != 2"},
          Save{"five channels", {2, 2, 5}, u8, png, QL_ERR_INVALID_SIZE, "channels <= 4"},
          Save{"five, unknown format",
               {2, 2, 5},
               u8,
               unknown,
               QL_ERR_NOT_SUPPORTED,
               "FreeImage Error: Unknown Filetype"},
          Save{"unknown format",
               {2, 2, 3},
               u8,
               unknown,
               QL_ERR_NOT_SUPPORTED,
               "FreeImage Error: Unknown Filetype"},
          Save{"no pixels", {0, 2, 3}, u8, png, QL_ERR_INVALID_SIZE, "elements"},
          Save{"missing directory",
               {2, 2, 3},
               u8,
               noDir,
               QL_ERR_RUNTIME,
               "FreeImage Error: Failed to save image"}}) {
        SCOPED_TRACE(s.what);
        Handle arr;
        ASSERT_EQ(QL_SUCCESS, ql_create_handle(arr.out(), 3, s.dims.data(), s.type));
        EXPECT_EQ(s.code, ql_save_image(s.path.c_str(), arr));
        EXPECT_NE(std::string::npos, lastError().find(s.text));
        EXPECT_EQ(s.code, ql_save_image_native(s.path.c_str(), arr));
        EXPECT_NE(std::string::npos, lastError().find(s.text));
        EXPECT_FALSE(std::filesystem::exists(s.path));
    }
    // A save that cannot open its file names it and gives the system's reason.
    Handle bytes = image<unsigned char>(2, 2, 3, distinct);
    for (const auto save : {ql_save_image, ql_save_image_native}) {
        EXPECT_EQ(QL_ERR_RUNTIME, save(noDir.c_str(), bytes));
        EXPECT_NE(std::string::npos,
                  lastError().find("Failed to save image: \"" + noDir +
                                   "\": cannot be opened: " + std::strerror(ENOENT)))
            << lastError();
    }
    for (ql_dtype type : {s32, s16, f64, c32, b8}) {
        Handle arr;
        ASSERT_EQ(QL_SUCCESS, ql_cast(arr.out(), img, type));
        EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_save_image_native(png.c_str(), arr)) << type;
    }

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_load_image(out.out(), nullptr, true));
    EXPECT_NE(std::string::npos, lastError().find("index 1\nExpected: filename != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_load_image_native(out.out(), nullptr));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_save_image(nullptr, img));
    EXPECT_NE(std::string::npos, lastError().find("index 0\nExpected: filename != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_save_image_native(nullptr, img));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_load_image_memory(out.out(), nullptr));
    EXPECT_NE(std::string::npos, lastError().find("ptr != NULL"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_delete_image_memory(nullptr));

    void *memory = &out;  // stays as it is
    // Formats outside the table, on either side of it; the argument is read
    // as the int a C caller passes.
    // The entry is called through a pointer taking the int, so that no value
    // outside the enumeration is loaded as one on this side either.
    using SaveMemory = ql_err (*)(void **, const ql_array, int);
    static_assert(sizeof(ql_image_format) == sizeof(int), "the format is passed as an int");
    const auto saveMemory = reinterpret_cast<SaveMemory>(&ql_save_image_memory);
    for (int format : {-1, -2, -5, INT_MIN, 35, 1000, INT_MAX}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, saveMemory(&memory, img, format));
        EXPECT_NE(std::string::npos, lastError().find("FreeImage Error: Unknown Filetype"));
    }
    EXPECT_EQ(static_cast<void *>(&out), memory);

    // A memory image that holds no image is refused, and stays open.
    BYTE junk[16] = {1, 2, 3};
    FIMEMORY *stream = FreeImage_OpenMemory(junk, sizeof(junk));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_load_image_memory(out.out(), stream));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_delete_image_memory(stream));
    EXPECT_NE(std::string::npos, lastError().find("FreeImage Error: Unknown Filetype"));
    FreeImage_CloseMemory(stream);
}

// An RGBA image whose alpha is 255 everywhere: FreeImage names it RGB.
const Pixel opaque = [](int y, int x, int c) { return c == 3 ? 255 : distinct(y, x, c); };

// The loaders' grey of a colour pixel, in single precision.
float weighted(float r, float g, float b) { return (0.2989f * r + 0.5870f * g) + 0.1140f * b; }

std::vector<double> greyOf(int h, int w, const Pixel &f) {
    return pixels(h, w, 1, [&](int y, int x, int) {
        return static_cast<double>(weighted(static_cast<float>(f(y, x, 0)),
                                            static_cast<float>(f(y, x, 1)),
                                            static_cast<float>(f(y, x, 2))));
    });
}

// A 3 x 2 RGBA PNG of the pixels of opaque, with the alpha plane, as other
// encoders write it (FreeImage writes no such file).
const Bytes opaquePng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d, 0x74, 0x66,
    0x1a, 0x00, 0x00, 0x00, 0x23, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x60, 0xf6, 0x9a, 0xf8,
    0x9f, 0x2f, 0x74, 0xce, 0x7f, 0xc9, 0x84, 0xe5, 0xff, 0x19, 0x34, 0xf2, 0xb7, 0xfd, 0x37, 0xae,
    0x3a, 0xf8, 0xdf, 0xae, 0xf5, 0xcc, 0x7f, 0x00, 0x99, 0x3b, 0x0d, 0x42, 0x52, 0xcf, 0x7f, 0xeb,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// An opaque RGBA image, whoever wrote it, loads with its alpha plane on
// every road: in colour, natively and from memory as [height, width, 4], in
// grey from its colour samples.
TEST_F(ImageIO, OpaqueRgbaKeepsItsAlphaPlane) {
    const int h = 2, w = 3;
    Bitmap made(FreeImage_Allocate(w, h, 32));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            BYTE *px = made.row(y) + 4 * x;
            px[FI_RGBA_RED] = static_cast<BYTE>(opaque(y, x, 0));
            px[FI_RGBA_GREEN] = static_cast<BYTE>(opaque(y, x, 1));
            px[FI_RGBA_BLUE] = static_cast<BYTE>(opaque(y, x, 2));
            px[FI_RGBA_ALPHA] = 255;
        }
    Handle asFloat = image<float>(h, w, 4, opaque);
    Handle asBytes = image<unsigned char>(h, w, 4, opaque);
    struct Case {
        const char *name;
        std::function<void(const std::string &)> write;
    };
    const auto savedBy = [](ql_err (*save)(const char *, const ql_array), ql_array arr) {
        return [=](const std::string &path) {
            ASSERT_EQ(QL_SUCCESS, save(path.c_str(), arr)) << lastError();
        };
    };
    const auto freeImage = [&](FREE_IMAGE_FORMAT fif) {
        return [&, fif](const std::string &path) { saveBitmap(made, fif, path); };
    };
    for (const Case &c :
         {Case{"saved.png", savedBy(ql_save_image, asFloat)},
          Case{"saved.bmp", savedBy(ql_save_image, asFloat)},
          Case{"saved.tif", savedBy(ql_save_image, asFloat)},
          Case{"native.png", savedBy(ql_save_image_native, asBytes)},
          Case{"native.bmp", savedBy(ql_save_image_native, asBytes)},
          Case{"native.tif", savedBy(ql_save_image_native, asBytes)},
          Case{"freeimage.bmp", freeImage(FIF_BMP)}, Case{"freeimage.tif", freeImage(FIF_TIFF)},
          Case{"other.png", [](const std::string &path) { writeFile(path, opaquePng); }}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        c.write(path);
        Handle colour, grey, native, fromMemory;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(colour.out(), path.c_str(), true)) << lastError();
        EXPECT_EQ(imageDimsOf(h, w, 4), dimsOf(colour));
        EXPECT_EQ(pixels(h, w, 4, opaque), valuesOf(colour));
        ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), path.c_str(), false)) << lastError();
        EXPECT_EQ(greyOf(h, w, opaque), valuesOf(grey));
        ASSERT_EQ(QL_SUCCESS, ql_load_image_native(native.out(), path.c_str())) << lastError();
        EXPECT_EQ(u8, typeOf(native));
        EXPECT_EQ(pixels(h, w, 4, opaque), valuesOf(native));
        Bytes bytes = readFile(path);
        FIMEMORY *stream = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
        ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(fromMemory.out(), stream)) << lastError();
        FreeImage_CloseMemory(stream);
        EXPECT_EQ(pixels(h, w, 4, opaque), valuesOf(fromMemory));
    }
    for (ql_image_format format : {QL_FIF_PNG, QL_FIF_BMP, QL_FIF_TIFF}) {
        SCOPED_TRACE(format);
        void *memory = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_save_image_memory(&memory, asFloat, format)) << lastError();
        Handle back;
        ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(back.out(), memory)) << lastError();
        EXPECT_EQ(pixels(h, w, 4, opaque), valuesOf(back));
        EXPECT_EQ(QL_SUCCESS, ql_delete_image_memory(memory));
    }
}

// A format whose writer cannot hold the samples or channels given is
// refused before anything is written: no file, no temporary file beside it,
// and the process goes on (a grey WebP ended it).
TEST_F(ImageIO, SavesRefuseWhatTheFormatCannotHold) {
    struct Case {
        const char *name;
        bool native;
        ql_dtype type;
        int channels;
        std::vector<std::string> pieces;
    };
    for (const Case &c : {
             Case{"f32.png", true, f32, 1, {"PNG cannot hold 1-channel images of f32", "u16 of"}},
             Case{"f32.bmp", true, f32, 3, {"BMP cannot hold 3-channel images of f32"}},
             Case{"u16.bmp", true, u16, 1, {"BMP cannot hold 1-channel images of u16"}},
             Case{"u16rgb.bmp", true, u16, 3, {"BMP cannot hold 3-channel images of u16"}},
             Case{"u16rgba.bmp", true, u16, 4, {"holds u8 of 1, 3, 4 channels\n"}},
             Case{"u16rgba.ppm", true, u16, 4, {"PPM cannot", "u16 of 1, 3 channels"}},
             Case{"f32.hdr", true, f32, 1, {"HDR cannot", "holds f32 of 3 channels\n"}},
             Case{"grey.webp", false, f32, 1, {"WebP cannot hold 1-channel images of u8"}},
             Case{"colour.gif", false, f32, 3, {"GIF cannot hold 3-channel", "u8 of 1 channel\n"}},
             Case{"alpha.jpg", false, u8, 4, {"JPEG cannot hold 4-channel", "u8 of 1, 3 channels"}},
             Case{"colour.hdr",
                  false,
                  f32,
                  3,
                  {"HDR cannot hold 3-channel images of u8 samples; "
                   "it holds no u8 images\n"}},
         }) {
        SCOPED_TRACE(c.name);
        Handle source = image<double>(3, 4, c.channels, distinct);
        Handle img;
        ASSERT_EQ(QL_SUCCESS, ql_cast(img.out(), source, c.type));
        const std::string path = dir.file(c.name);
        const ql_err code =
            c.native ? ql_save_image_native(path.c_str(), img) : ql_save_image(path.c_str(), img);
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, code);
        const std::string text = lastError();
        size_t at = text.find("FreeImage Error: Unsupported sample layout: \"" + path + "\"\n");
        EXPECT_NE(std::string::npos, at) << text;
        for (const std::string &piece : c.pieces) {
            at = text.find(piece, at);
            EXPECT_NE(std::string::npos, at) << piece << " in\n" << text;
        }
        EXPECT_EQ(std::vector<std::string>{}, dir.entries());
    }
}

// A memory image is for ql_load_image_memory to read: formats it does not
// read are refused when saving, and nothing is made.
TEST_F(ImageIO, MemoryImagesOnlyInFormatsTheLoaderReads) {
    Handle grey = image<float>(4, 5, 1, distinct);
    Handle colour = image<float>(4, 5, 3, distinct);
    for (ql_image_format format :
         {QL_FIF_PBM, QL_FIF_PBMRAW, QL_FIF_PGM, QL_FIF_PGMRAW, QL_FIF_PPM, QL_FIF_PPMRAW,
          QL_FIF_TARGA, QL_FIF_PSD, QL_FIF_GIF, QL_FIF_XPM, QL_FIF_ICO, QL_FIF_J2K}) {
        for (ql_array img : {grey.get(), colour.get()}) {
            SCOPED_TRACE("format " + std::to_string(format));
            void *memory = nullptr;
            EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_save_image_memory(&memory, img, format));
            EXPECT_EQ(nullptr, memory);
            const std::string text = lastError();
            EXPECT_NE(std::string::npos, text.find("ql_load_image_memory does not read ")) << text;
            EXPECT_NE(std::string::npos, text.find("made in BMP, JPEG, PNG, TIFF")) << text;
        }
    }
    // Nor in JPEG with an alpha plane, which the format has no room for.
    void *memory = nullptr;
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_save_image_memory(&memory, image<float>(4, 5, 4, distinct), QL_FIF_JPEG));
    EXPECT_NE(std::string::npos, lastError().find("JPEG cannot hold 4-channel")) << lastError();
    EXPECT_EQ(nullptr, memory);
}

// A CMYK JPEG or TIFF loads as the RGB image its decoder makes of it, in
// grey by the weighting of those colours; the grey of a colour JPEG is its
// decoder's own.
TEST_F(ImageIO, CmykImagesAndJpegGrey) {
    const int h = 8, w = 8;
    Bitmap cmyk(FreeImage_Allocate(w, h, 32));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 4; c++)
                cmyk.row(y)[4 * x + c] = static_cast<BYTE>(20 * x + 9 * y + 40 * c);
    FIICCPROFILE *profile = FreeImage_CreateICCProfile(cmyk.bmp, const_cast<char *>("cmyk"), 4);
    ASSERT_NE(nullptr, profile);
    profile->flags |= FIICC_COLOR_IS_CMYK;
    ASSERT_EQ(FIC_CMYK, FreeImage_GetColorType(cmyk.bmp));
    for (const auto &[name, fif, flags] :
         {std::tuple{"cmyk.jpg", FIF_JPEG, 0}, std::tuple{"cmyk.tif", FIF_TIFF, TIFF_CMYK}}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        ASSERT_TRUE(FreeImage_Save(fif, cmyk.bmp, path.c_str(), flags));
        Handle colour, grey;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(colour.out(), path.c_str(), true)) << lastError();
        ASSERT_EQ(imageDimsOf(h, w, 3), dimsOf(colour));
        ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), path.c_str(), false)) << lastError();
        const std::vector<double> rgb = valuesOf(colour);
        const Pixel loaded = [&](int y, int x, int c) { return rgb[y + h * x + h * w * c]; };
        EXPECT_EQ(greyOf(h, w, loaded), valuesOf(grey));
    }

    Handle grey;
    const std::string rgbPath = dir.file("colour.jpg");
    ASSERT_EQ(QL_SUCCESS, ql_save_image(rgbPath.c_str(), image<float>(h, w, 3, ramp)));
    Bitmap decoded(FreeImage_Load(FIF_JPEG, rgbPath.c_str(), JPEG_ACCURATE | JPEG_GREYSCALE));
    ASSERT_NE(nullptr, decoded.bmp);
    ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), rgbPath.c_str(), false)) << lastError();
    EXPECT_EQ(pixels(h, w, 1, [&](int y, int x, int) { return decoded.row(y)[x]; }),
              valuesOf(grey));
}

// Little- and big-endian fields written into an image file's bytes.
void putField(Bytes &bytes, size_t at, unsigned long long value, unsigned width, bool big) {
    ASSERT_LE(at + width, bytes.size());
    for (unsigned i = 0; i < width; i++)
        bytes[at + (big ? width - 1 - i : i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The position of the first two-byte marker of a JPEG file.
size_t markerAt(const Bytes &bytes, unsigned char marker) {
    for (size_t i = 0; i + 1 < bytes.size(); i++)
        if (bytes[i] == 0xff && bytes[i + 1] == marker) return i;
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

// Where the value of a tag of a little-endian TIFF file's first directory is.
size_t tiffValueAt(const Bytes &bytes, unsigned tag) {
    const auto get = [&](size_t at, unsigned width) {
        unsigned long long v = 0;
        for (unsigned i = 0; i < width; i++)
            v |= static_cast<unsigned long long>(bytes[at + i]) << (8 * i);
        return static_cast<size_t>(v);
    };
    const size_t dir = get(4, 4);
    for (size_t i = 0, n = get(dir, 2); i < n; i++)
        if (get(dir + 2 + 12 * i, 2) == tag) return dir + 2 + 12 * i + 8;
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// Loads a damaged image by every loader: each gives 103, as for a file
// FreeImage cannot read, and makes no array.
void expectRefused(const std::string &path, const Bytes &bytes) {
    writeFile(path, bytes);
    Handle out;
    for (int entry = 0; entry < 4; entry++) {
        SCOPED_TRACE(entry);
        ql_err code = QL_SUCCESS;
        if (entry == 3) {
            FIMEMORY *stream = FreeImage_OpenMemory(const_cast<BYTE *>(bytes.data()),
                                                    static_cast<DWORD>(bytes.size()));
            code = ql_load_image_memory(out.out(), stream);
            FreeImage_CloseMemory(stream);
            // A memory image of no format FreeImage knows is refused as such.
            if (code == QL_ERR_NOT_SUPPORTED) continue;
        } else {
            code = entry == 0   ? ql_load_image(out.out(), path.c_str(), true)
                   : entry == 1 ? ql_load_image(out.out(), path.c_str(), false)
                                : ql_load_image_native(out.out(), path.c_str());
        }
        EXPECT_EQ(QL_ERR_RUNTIME, code);
        const std::string text = lastError();
        EXPECT_NE(std::string::npos,
                  text.find("FreeImage Error: Error reading image or file does not exist"));
        if (entry < 3) {
            EXPECT_NE(std::string::npos, text.find(path + "\": error reading image: ")) << text;
        }
        EXPECT_EQ(std::string::npos, text.find("exists")) << text;
        EXPECT_EQ(nullptr, out.get());
    }
}

// Damaged files of every format the loaders take, made from images saved
// here: cut short anywhere, or with extents their bytes cannot hold or
// beyond the pixel limit. Each is refused before it is decoded.
TEST_F(ImageIO, DamagedFilesAreRefused) {
    using Edit = std::function<void(Bytes &)>;
    struct Format {
        const char *name;
        int channels;
        std::vector<std::pair<const char *, Edit>> edits;
    };
    const auto png = [](unsigned long long w, unsigned long long h) {
        return [=](Bytes &b) { putField(b, 16, w, 4, true), putField(b, 20, h, 4, true); };
    };
    const auto bmp = [](unsigned long long w, unsigned long long h) {
        return [=](Bytes &b) { putField(b, 18, w, 4, false), putField(b, 22, h, 4, false); };
    };
    const auto jpeg = [](unsigned long long w, unsigned long long h) {
        return [=](Bytes &b) {
            const size_t sof = markerAt(b, 0xc0);
            putField(b, sof + 5, h, 2, true), putField(b, sof + 7, w, 2, true);
        };
    };
    const auto tiff = [](unsigned long long w, unsigned long long h) {
        return [=](Bytes &b) {
            putField(b, tiffValueAt(b, 256), w, 2, false);
            putField(b, tiffValueAt(b, 257), h, 2, false);
        };
    };
    const std::vector<Format> formats = {
        {"damaged.png",
         3,
         {{"width 0x3d0007", png(0x3d0007, 5)},
          {"20000 x 20000", png(20000, 20000)},
          {"16000 x 16000", png(16000, 16000)},
          {"no rows", png(7, 0)},
          {"image data longer than the file", [](Bytes &b) { putField(b, 33, 1 << 30, 4, true); }},
          {"no closing chunk", [](Bytes &b) { b.resize(b.size() - 12); }}}},
        {"damaged.bmp",
         3,
         {{"width 0x3d0007", bmp(0x3d0007, 5)},
          {"20000 x 20000", bmp(20000, 20000)},
          {"height below the pixels", bmp(7, 50)},
          {"most negative height", bmp(7, 0x80000000ull)},
          {"negative width", bmp(0xfffffff9ull, 5)},
          {"pixels past the end", [](Bytes &b) { putField(b, 10, 1 << 20, 4, false); }},
          {"header of 200 bytes", [](Bytes &b) { putField(b, 14, 200, 4, false); }},
          {"coded as JPEG", [](Bytes &b) { putField(b, 30, 4, 4, false); }}}},
        {"damaged.bmp",
         1,
         {{"width 0x3d0007", bmp(0x3d0007, 5)},
          {"run-length coded rows",
           [](Bytes &b) {
               putField(b, 30, 1, 4, false), putField(b, 22, 0xfffffffbull, 4, false);
           }}}},
        {"damaged.jpg",
         3,
         {{"65535 x 65535", jpeg(65535, 65535)},
          {"16000 x 16000", jpeg(16000, 16000)},
          {"no rows", jpeg(7, 0)},
          {"no end marker", [](Bytes &b) { b.resize(b.size() - 2); }},
          {"arithmetic coding", [](Bytes &b) { b[markerAt(b, 0xc0) + 1] = 0xc9; }}}},
        {"damaged.tif",
         3,
         {{"width 65535", tiff(65535, 5)},
          {"16000 x 16000", tiff(16000, 16000)},
          {"no rows", tiff(7, 0)},
          {"directory past the end", [](Bytes &b) { putField(b, 4, 1 << 30, 4, false); }},
          {"strip past the end",
           [](Bytes &b) { putField(b, tiffValueAt(b, 273), 1 << 30, 4, false); }}}},
    };
    for (const Format &format : formats) {
        SCOPED_TRACE(std::string(format.name) + ", channels " + std::to_string(format.channels));
        const std::string path = dir.file(format.name);
        Handle img = image<float>(5, 7, format.channels, distinct);
        ASSERT_EQ(QL_SUCCESS, ql_save_image(path.c_str(), img)) << lastError();
        const Bytes whole = readFile(path);
        Handle back;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(back.out(), path.c_str(), true)) << lastError();
        for (const auto &[what, edit] : format.edits) {
            SCOPED_TRACE(what);
            Bytes bytes = whole;
            edit(bytes);
            expectRefused(path, bytes);
        }
        // Cut short anywhere but in the padding of the last row of a BMP.
        for (size_t cut : {size_t(0), size_t(1), size_t(8), size_t(20), size_t(40),
                           whole.size() / 2, whole.size() - 24, whole.size() - 4}) {
            SCOPED_TRACE("cut to " + std::to_string(cut));
            expectRefused(path, Bytes(whole.begin(), whole.begin() + cut));
        }
    }
}

// Formats no image function needs are not decoded at all: valid files of
// them, and damaged ones that have crashed, hung or exhausted the decoder.
TEST_F(ImageIO, OtherFormatsAreRefused) {
    Handle colour = image<float>(5, 7, 3, distinct);
    Handle icon = image<float>(16, 16, 3, distinct);
    Handle real = image<float>(5, 7, 3, [](int y, int x, int c) { return 0.25 * y + x + c; });
    struct Saved {
        const char *name;
        ql_array img;
        bool native;
        size_t cut;  // 0: the whole file
    };
    for (const Saved &s :
         {Saved{"image.pgm", colour, false, 0}, Saved{"image.ppm", colour, false, 0},
          Saved{"image.tga", colour, false, 0}, Saved{"image.psd", colour, false, 0},
          Saved{"cut.psd", colour, false, 104}, Saved{"image.xpm", colour, false, 0},
          Saved{"image.ico", icon, false, 0}, Saved{"image.exr", real, true, 0},
          Saved{"cut.exr", real, true, 200}, Saved{"image.hdr", real, true, 0},
          Saved{"image.pfm", real, true, 0}}) {
        SCOPED_TRACE(s.name);
        const std::string path = dir.file(s.name);
        ASSERT_EQ(QL_SUCCESS, s.native ? ql_save_image_native(path.c_str(), s.img)
                                       : ql_save_image(path.c_str(), s.img))
            << lastError();
        Bytes bytes = readFile(path);
        if (s.cut) bytes.resize(s.cut);
        expectRefused(path, bytes);
    }
    // Nor are memory images made in them, which would not load back.
    void *memory = nullptr;
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_save_image_memory(&memory, colour, QL_FIF_TARGA));
    EXPECT_EQ(nullptr, memory);

    // A 7 x 5 RGB Sun raster whose width field says 0x3d0007, a cut ILBM
    // header, a DDS header of 65535 x 65535 pixels and a PGM header of
    // 20000 x 20000 over a few bytes.
    Bytes raster = {0x59, 0xa6, 0x6a, 0x95, 0x00, 0x3d, 0x00, 0x07, 0, 0, 0, 5, 0, 0, 0, 24,
                    0,    0,    0,    110,  0,    0,    0,    1,    0, 0, 0, 0, 0, 0, 0, 0};
    raster.resize(142, 0x41);
    Bytes ilbm = {'F', 'O', 'R', 'M', 0,   0,   0, 200, 'I', 'L',
                  'B', 'M', 'B', 'M', 'H', 'D', 0, 0,   0,   20};
    ilbm.resize(37, 0x7f);
    Bytes dds = {'D',  'D', 'S',  ' ',  124, 0, 0,    0,    0x07, 0x10,
                 0x08, 0,   0xff, 0xff, 0,   0, 0xff, 0xff, 0,    0};
    dds.resize(128, 0);
    const std::string header = "P5\n20000 20000\n255\n";
    Bytes pgm(header.begin(), header.end());
    pgm.resize(pgm.size() + 16, 9);
    for (const auto &[name, bytes] :
         std::vector<std::pair<const char *, Bytes>>{{"damaged.ras", raster},
                                                     {"damaged.iff", ilbm},
                                                     {"damaged.dds", dds},
                                                     {"damaged.pgm", pgm}}) {
        SCOPED_TRACE(name);
        expectRefused(dir.file(name), bytes);
    }
}

// An existing file decides the format, whatever the name says.
TEST_F(ImageIO, ExistingFileDecidesTheFormat) {
    Handle img = image<float>(4, 4, 3, ramp);
    const std::string path = dir.file("really_a_jpeg.png");
    Bitmap jpeg(FreeImage_Allocate(2, 2, 24));
    saveBitmap(jpeg, FIF_JPEG, path);
    ASSERT_EQ(QL_SUCCESS, ql_save_image(path.c_str(), img));
    EXPECT_EQ(FIF_JPEG, FreeImage_GetFileType(path.c_str(), 0));
    Handle back;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(back.out(), path.c_str(), true));
    EXPECT_EQ(imageDimsOf(4, 4, 3), dimsOf(back));
}

// A save that runs out of room (here under a file size limit) is an error
// that names the file and the system's reason, and leaves the old image as
// it was with nothing beside it: in every format, by both savers.
TEST_F(ImageIO, FailedSaveKeepsTheOldImage) {
    // Values that do not compress, so that the new file is larger than the
    // limit in every format.
    const Pixel noise = [](int y, int x, int c) {
        const unsigned v = (static_cast<unsigned>(y * 64 + x) * 3 + c) * 2654435761u;
        return static_cast<double>(v >> 24);
    };
    Handle big = image<unsigned char>(64, 64, 3, noise);
    Handle small = image<unsigned char>(2, 3, 3, distinct);
    using Save = ql_err (*)(const char *, const ql_array);
    for (const char *format : {"png", "tif", "bmp", "jpg"}) {
        for (const Save save : {ql_save_image, ql_save_image_native}) {
            SCOPED_TRACE(std::string(format) + (save == ql_save_image ? "" : ", native"));
            const std::string old = dir.file(std::string("old.") + format);
            const std::string done = dir.file(std::string("done.") + format);
            ASSERT_EQ(QL_SUCCESS, save(old.c_str(), small)) << lastError();
            // The same save without the limit, so that what it compiles or
            // caches is made before.
            ASSERT_EQ(QL_SUCCESS, save(done.c_str(), big)) << lastError();
            const Bytes before = readFile(old);
            const size_t limit = readFile(done).size() / 2;
            const ql_err code =
                underFileSizeLimit(limit, [&] { return save(old.c_str(), big.get()); });
            EXPECT_EQ(QL_ERR_RUNTIME, code);
            const std::string text = lastError();
            EXPECT_NE(std::string::npos,
                      text.find("FreeImage Error: Failed to save image: \"" + old +
                                "\": cannot be written: " + std::strerror(EFBIG)))
                << text;
            EXPECT_EQ(before, readFile(old));
            const std::vector<std::string> kept = {std::string("done.") + format,
                                                   std::string("old.") + format};
            EXPECT_EQ(kept, dir.entries());

            // Without the limit the new image takes the old one's place.
            ASSERT_EQ(QL_SUCCESS, save(old.c_str(), big)) << lastError();
            Handle back;
            ASSERT_EQ(QL_SUCCESS, ql_load_image(back.out(), old.c_str(), true)) << lastError();
            EXPECT_EQ(imageDimsOf(64, 64, 3), dimsOf(back));
            EXPECT_EQ(kept, dir.entries());
            std::filesystem::remove(old);
            std::filesystem::remove(done);
        }
    }
}

// libtiff's warning and error handlers, looked up in the process.
using TiffHandler = void (*)(const char *, const char *, va_list);
using TiffHandlerSetter = TiffHandler (*)(TiffHandler);

std::vector<std::string> &tiffMessagesSeen() {
    static std::vector<std::string> seen;
    return seen;
}

void recordTiffMessage(const char *module, const char *, va_list) {
    tiffMessagesSeen().push_back(module ? module : "");
}

// A TIFF the library saved loads without a line on either output stream,
// and libtiff's handlers are the process's own again after each call.
TEST_F(ImageIO, TiffFilesLoadQuietly) {
    const std::string path = dir.file("quiet.tif");
    Handle img = image<float>(20, 30, 3, ramp);
    Handle back, native;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const ql_err saved = ql_save_image(path.c_str(), img);
    const ql_err loaded = ql_load_image(back.out(), path.c_str(), true);
    const ql_err loadedNative = ql_load_image_native(native.out(), path.c_str());
    const std::string printed =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(QL_SUCCESS, saved) << lastError();
    ASSERT_EQ(QL_SUCCESS, loaded) << lastError();
    ASSERT_EQ(QL_SUCCESS, loadedNative) << lastError();
    EXPECT_EQ("", printed);
    EXPECT_EQ(imageDimsOf(20, 30, 3), dimsOf(back));

    const auto setWarning =
        reinterpret_cast<TiffHandlerSetter>(dlsym(RTLD_DEFAULT, "TIFFSetWarningHandler"));
    const auto setError =
        reinterpret_cast<TiffHandlerSetter>(dlsym(RTLD_DEFAULT, "TIFFSetErrorHandler"));
    if (!setWarning || !setError) GTEST_SKIP() << "libtiff's handlers are not reachable here";
    const TiffHandler oldWarning = setWarning(recordTiffMessage);
    const TiffHandler oldError = setError(recordTiffMessage);
    tiffMessagesSeen().clear();
    Handle again;
    EXPECT_EQ(QL_SUCCESS, ql_load_image(again.out(), path.c_str(), false)) << lastError();
    EXPECT_EQ(std::vector<std::string>{}, tiffMessagesSeen());
    EXPECT_EQ(recordTiffMessage, setWarning(oldWarning));
    EXPECT_EQ(recordTiffMessage, setError(oldError));
}

// A fourth dimension holds more images than a file does: every saver
// refuses it, naming its dims, and writes nothing. One image along it saves.
TEST_F(ImageIO, FourDimensionalArraysAreRefused) {
    const std::vector<double> block = pixels(3, 2, 3, distinct);
    std::vector<float> values(block.begin(), block.end());
    values.insert(values.end(), block.size(), 9.0f);
    Handle two = hostArray<float>(values, {3, 2, 3, 2});
    Handle one =
        hostArray<float>(std::vector<float>(values.begin(), values.begin() + 18), {3, 2, 3, 1});
    const std::string path = dir.file("blocks.tif");
    for (int saver = 0; saver < 3; saver++) {
        SCOPED_TRACE(saver);
        void *memory = nullptr;
        const auto save = [&](ql_array arr) {
            return saver == 0   ? ql_save_image(path.c_str(), arr)
                   : saver == 1 ? ql_save_image_native(path.c_str(), arr)
                                : ql_save_image_memory(&memory, arr, QL_FIF_PNG);
        };
        EXPECT_EQ(QL_ERR_INVALID_SIZE, save(two));
        const std::string text = lastError();
        EXPECT_NE(std::string::npos, text.find("Expected: dims[3] == 1\n")) << text;
        EXPECT_NE(std::string::npos, text.find("3x2x3x2 holds 2 images")) << text;
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(nullptr, memory);
        ASSERT_EQ(QL_SUCCESS, save(one)) << lastError();
        if (memory) {
            EXPECT_EQ(QL_SUCCESS, ql_delete_image_memory(memory));
        }
        std::filesystem::remove(path);
    }
}

void putLittle(Bytes &bytes, unsigned long long value, unsigned width) {
    for (unsigned i = 0; i < width; i++)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A BMP file: its info header of headerSize bytes (40 to 124; the masks in
// it from the 52-byte one on, else after it for bit fields), a palette, and
// pixels: rows given top row first (each padded to 4 bytes here, stored
// bottom up), or codes as they are.
struct BmpSpec {
    int width, height, bits;
    unsigned headerSize = 40, compression = 0;
    std::vector<unsigned> masks = {};
    Bytes palette = {};
    std::vector<Bytes> rows = {};
    Bytes codes = {};
};

Bytes bmpFile(const BmpSpec &b) {
    Bytes pixels = b.codes;
    for (auto row = b.rows.rbegin(); row != b.rows.rend(); ++row) {
        pixels.insert(pixels.end(), row->begin(), row->end());
        pixels.resize(pixels.size() + (4 - row->size() % 4) % 4, 0);
    }
    Bytes info;
    putLittle(info, b.headerSize, 4);
    putLittle(info, static_cast<unsigned>(b.width), 4);
    putLittle(info, static_cast<unsigned>(b.height), 4);
    putLittle(info, 1, 2);
    putLittle(info, static_cast<unsigned>(b.bits), 2);
    putLittle(info, b.compression, 4);
    putLittle(info, pixels.size(), 4);
    for (int i = 0; i < 4; i++) putLittle(info, i < 2 ? 2835 : 0, 4);
    for (unsigned m : b.masks) putLittle(info, m, 4);
    if (b.headerSize > 40) info.resize(b.headerSize, 0);
    Bytes file = {'B', 'M'};
    const size_t offset = 14 + info.size() + b.palette.size();
    putLittle(file, offset + pixels.size(), 4);
    putLittle(file, 0, 4);
    putLittle(file, offset, 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), b.palette.begin(), b.palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// BMPs in the forms other readers take, as the loaders read them: headers of
// every version, 16-bit pixels widened to 8 bits a field, 32-bit bit fields
// of every byte order and of 10-10-10-2 read through their masks, an RLE8
// end of line right before the end, and the fourth byte of 32-bit pixels as
// alpha only where the file says so. Each loads in colour, natively and from memory.
TEST_F(ImageIO, BmpFormsOtherReadersTake) {
    const int h = 2, w = 3;
    const Pixel fourth = [](int y, int x, int) { return 7 + 40 * y + x; };
    // Pixel rows of bytes per pixel, blue first, the fourth byte by alpha.
    const auto rows = [&](int bytes, const Pixel &alpha) {
        std::vector<Bytes> out;
        for (int y = 0; y < h; y++) {
            Bytes row;
            for (int x = 0; x < w; x++) {
                for (int c : {2, 1, 0})
                    row.push_back(static_cast<unsigned char>(distinct(y, x, c)));
                if (bytes == 4) row.push_back(static_cast<unsigned char>(alpha(y, x, 3)));
            }
            out.push_back(row);
        }
        return out;
    };
    const Pixel zero = [](int, int, int) { return 0; };
    const Pixel withAlpha = [&](int y, int x, int c) {
        return c == 3 ? fourth(y, x, c) : distinct(y, x, c);
    };
    const Pixel zeroAlpha = [&](int y, int x, int c) { return c == 3 ? 0 : distinct(y, x, c); };
    // 16-bit pixels of fields of 5 bits, or 6 for the green of 5-6-5.
    const auto field = [](int y, int x, int c, int bits) {
        return (y * 7 + x * 11 + c * 5 + 3) % (1 << bits);
    };
    const auto packed = [&](int greenBits) {
        std::vector<Bytes> out;
        for (int y = 0; y < h; y++) {
            Bytes row;
            for (int x = 0; x < w; x++) {
                const unsigned v = field(y, x, 0, 5) << (5 + greenBits) |
                                   field(y, x, 1, greenBits) << 5 | field(y, x, 2, 5);
                putLittle(row, v, 2);
            }
            out.push_back(row);
        }
        return out;
    };
    const auto widened = [&](int greenBits) -> Pixel {
        return [=](int y, int x, int c) {
            const int bits = c == 1 ? greenBits : 5;
            return field(y, x, c, bits) * 255 / ((1 << bits) - 1);
        };
    };
    Bytes greyPalette;
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 4; c++)
            greyPalette.push_back(static_cast<unsigned char>(c < 3 ? i : 0));
    // Each row an absolute run of its three pixels (padded to an even
    // count) and an end of line, then the end of the image.
    Bytes codes;
    for (int y = h - 1; y >= 0; y--) {
        codes.insert(codes.end(), {0, 3});
        for (int x = 0; x < w; x++) codes.push_back(static_cast<unsigned char>(distinct(y, x, 0)));
        codes.insert(codes.end(), {0, 0, 0});  // the pad byte, the end of line
    }
    codes.insert(codes.end(), {0, 1});
    const std::vector<unsigned> colourMasks = {0xff0000, 0xff00, 0xff};
    const std::vector<unsigned> alphaMasks = {0xff0000, 0xff00, 0xff, 0xff000000};
    const std::vector<unsigned> noAlphaMasks = {0xff0000, 0xff00, 0xff, 0};
    const std::vector<unsigned> masks565 = {0xf800, 0x7e0, 0x1f};
    // 32-bit bit fields under masks {red, green, blue, alpha} of any order
    // and width: each field a value of its width, loaded widened to 8 bits.
    const auto widthOf = [](unsigned mask) {
        int n = 0;
        for (; mask; mask >>= 1) n += mask & 1;
        return n;
    };
    const auto fieldValue = [&](int y, int x, int c, unsigned mask) {
        const int bits = widthOf(mask);
        return unsigned(c == 3 ? fourth(y, x, c) : distinct(y, x, c) * 3 + c) % (1u << bits);
    };
    const auto fields32 = [&](const std::vector<unsigned> &m) {
        std::vector<Bytes> out;
        for (int y = 0; y < h; y++) {
            Bytes row;
            for (int x = 0; x < w; x++) {
                unsigned long long v = 0;
                for (int c = 0; c < 4; c++) {
                    if (!m[size_t(c)]) continue;
                    int shift = 0;
                    while (!(m[size_t(c)] >> shift & 1)) shift++;
                    v |= (unsigned long long)fieldValue(y, x, c, m[size_t(c)]) << shift;
                }
                putLittle(row, v, 4);
            }
            out.push_back(row);
        }
        return out;
    };
    const auto read32 = [&](const std::vector<unsigned> &m) -> Pixel {
        return [=](int y, int x, int c) {
            const unsigned top = (1u << widthOf(m[size_t(c)])) - 1;
            return int(fieldValue(y, x, c, m[size_t(c)]) * 255ull / top);
        };
    };
    const std::vector<unsigned> rgbaMasks = {0xff, 0xff00, 0xff0000, 0xff000000};
    const std::vector<unsigned> argbMasks = {0xff00, 0xff0000, 0xff000000, 0xff};
    const std::vector<unsigned> abgrMasks = {0xff000000, 0xff0000, 0xff00, 0xff};
    const std::vector<unsigned> gbraMasks = {0xff0000, 0xff, 0xff00, 0xff000000};
    const std::vector<unsigned> masks1010102 = {0x3ff00000, 0xffc00, 0x3ff, 0xc0000000};
    const std::vector<unsigned> rgbMasks = {0xff, 0xff00, 0xff0000};
    struct Case {
        const char *what;
        BmpSpec bmp;
        int channels;
        Pixel expected;
    };
    const Case cases[] = {
        {"32-bit, fourth bytes 0", {w, h, 32, 40, 0, {}, {}, rows(4, zero)}, 3, distinct},
        {"32-bit, fourth bytes set", {w, h, 32, 40, 0, {}, {}, rows(4, fourth)}, 4, withAlpha},
        {"32-bit bit fields, fourth bytes 0",
         {w, h, 32, 40, 3, colourMasks, {}, rows(4, zero)},
         3,
         distinct},
        {"V4 header, alpha mask, alpha 0",
         {w, h, 32, 108, 3, alphaMasks, {}, rows(4, zero)},
         4,
         zeroAlpha},
        {"V5 header, alpha mask",
         {w, h, 32, 124, 3, alphaMasks, {}, rows(4, fourth)},
         4,
         withAlpha},
        {"V3 header, alpha mask", {w, h, 32, 56, 3, alphaMasks, {}, rows(4, fourth)}, 4, withAlpha},
        {"V5 header, no alpha mask, fourth bytes set",
         {w, h, 32, 124, 3, noAlphaMasks, {}, rows(4, fourth)},
         3,
         distinct},
        {"V3 header, RGBA masks",
         {w, h, 32, 56, 3, rgbaMasks, {}, fields32(rgbaMasks)},
         4,
         read32(rgbaMasks)},
        {"V4 header, RGBA masks",
         {w, h, 32, 108, 3, rgbaMasks, {}, fields32(rgbaMasks)},
         4,
         read32(rgbaMasks)},
        {"V5 header, ARGB masks",
         {w, h, 32, 124, 3, argbMasks, {}, fields32(argbMasks)},
         4,
         read32(argbMasks)},
        {"V4 header, ABGR masks",
         {w, h, 32, 108, 3, abgrMasks, {}, fields32(abgrMasks)},
         4,
         read32(abgrMasks)},
        {"V3 header, GBRA masks",
         {w, h, 32, 56, 3, gbraMasks, {}, fields32(gbraMasks)},
         4,
         read32(gbraMasks)},
        {"V5 header, 10-10-10-2",
         {w, h, 32, 124, 3, masks1010102, {}, fields32(masks1010102)},
         4,
         read32(masks1010102)},
        {"V3 header, 10-10-10 without alpha",
         {w, h, 32, 56, 3, {0x3ff00000, 0xffc00, 0x3ff, 0}, {}, fields32(masks1010102)},
         3,
         read32(masks1010102)},
        {"40-byte header, RGB masks",
         {w, h, 32, 40, 3, rgbMasks, {}, fields32(rgbaMasks)},
         3,
         read32(rgbaMasks)},
        {"52-byte header, RGB masks",
         {w, h, 32, 52, 3, rgbMasks, {}, fields32(rgbaMasks)},
         3,
         read32(rgbaMasks)},
        // Colour masks without an alpha mask say the fourth byte is unused,
        // under every header.
        {"40-byte header, bit fields, fourth bytes set",
         {w, h, 32, 40, 3, colourMasks, {}, rows(4, fourth)},
         3,
         distinct},
        {"52-byte header, bit fields, fourth bytes set",
         {w, h, 32, 52, 3, colourMasks, {}, rows(4, fourth)},
         3,
         distinct},
        {"V5 header, 24-bit", {w, h, 24, 124, 0, {}, {}, rows(3, zero)}, 3, distinct},
        {"V2 header, 24-bit", {w, h, 24, 52, 0, {}, {}, rows(3, zero)}, 3, distinct},
        {"16-bit 5-5-5", {w, h, 16, 40, 0, {}, {}, packed(5)}, 3, widened(5)},
        {"16-bit 5-6-5", {w, h, 16, 40, 3, masks565, {}, packed(6)}, 3, widened(6)},
        {"V4 header, 16-bit 5-6-5", {w, h, 16, 108, 3, masks565, {}, packed(6)}, 3, widened(6)},
        {"RLE8, end of line before the end",
         {w, h, 8, 40, 1, {}, greyPalette, {}, codes},
         1,
         distinct},
        {"V5 header, RLE8", {w, h, 8, 124, 1, {}, greyPalette, {}, codes}, 1, distinct},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("form.bmp");
        Bytes bytes = bmpFile(c.bmp);
        writeFile(path, bytes);
        const std::vector<double> expected = pixels(h, w, c.channels, c.expected);
        Handle colour, native, fromMemory;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(colour.out(), path.c_str(), c.channels > 1))
            << lastError();
        EXPECT_EQ(imageDimsOf(h, w, c.channels), dimsOf(colour));
        EXPECT_EQ(expected, valuesOf(colour));
        ASSERT_EQ(QL_SUCCESS, ql_load_image_native(native.out(), path.c_str())) << lastError();
        EXPECT_EQ(u8, typeOf(native));
        EXPECT_EQ(expected, valuesOf(native));
        FIMEMORY *stream = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
        ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(fromMemory.out(), stream)) << lastError();
        FreeImage_CloseMemory(stream);
        EXPECT_EQ(expected, valuesOf(fromMemory));
    }

    // Damaged codes and later headers are refused as the others are.
    Bytes cutRun = codes;
    cutRun.resize(4);  // inside the first absolute run
    BmpSpec cut{w, h, 8, 124, 1, {}, greyPalette, {}, cutRun};
    BmpSpec tall{w, 50, 24, 124, 0, {}, {}, rows(3, zero)};
    for (const auto &[what, bytes] : std::vector<std::pair<const char *, Bytes>>{
             {"RLE8 codes cut in a run", bmpFile(cut)},
             {"V5 header, height below the pixels", bmpFile(tall)}}) {
        SCOPED_TRACE(what);
        expectRefused(dir.file("damaged.bmp"), bytes);
    }
}

// A four-channel BMP keeps its alpha plane whatever it holds, 0 everywhere
// too: it is written with a header whose alpha mask says it is alpha.
TEST_F(ImageIO, FourChannelBmpKeepsItsAlphaPlane) {
    const Pixel clear = [](int y, int x, int c) { return c == 3 ? 0 : distinct(y, x, c); };
    for (const Pixel *f : {&clear, &distinct}) {
        SCOPED_TRACE(f == &clear ? "alpha 0" : "alpha set");
        Handle asFloat = image<float>(2, 3, 4, *f), asBytes = image<unsigned char>(2, 3, 4, *f);
        const std::string saved = dir.file("saved.bmp"), native = dir.file("native.bmp");
        ASSERT_EQ(QL_SUCCESS, ql_save_image(saved.c_str(), asFloat)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_save_image_native(native.c_str(), asBytes)) << lastError();
        void *memory = nullptr;
        ASSERT_EQ(QL_SUCCESS, ql_save_image_memory(&memory, asFloat, QL_FIF_BMP)) << lastError();
        Handle fromSaved, fromNative, fromMemory;
        ASSERT_EQ(QL_SUCCESS, ql_load_image(fromSaved.out(), saved.c_str(), true)) << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_load_image_native(fromNative.out(), native.c_str()))
            << lastError();
        ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(fromMemory.out(), memory)) << lastError();
        EXPECT_EQ(QL_SUCCESS, ql_delete_image_memory(memory));
        for (ql_array back : {fromSaved.get(), fromNative.get(), fromMemory.get()}) {
            EXPECT_EQ(imageDimsOf(2, 3, 4), dimsOf(back));
            EXPECT_EQ(pixels(2, 3, 4, *f), valuesOf(back));
        }
        const Bytes bytes = readFile(saved);
        ASSERT_GE(bytes.size(), 70u);
        EXPECT_EQ(124u, bytes[14]);  // the info header's size
        EXPECT_EQ((Bytes{0, 0, 0, 0xff}), Bytes(bytes.begin() + 66, bytes.begin() + 70));
    }
}

// A 4 x 1 grey PNG of 2-bit samples 0, 1, 2, 3 (FreeImage widens them to
// 0, 85, 170, 255).
const Bytes twoBitPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                         0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01,
                         0x02, 0x00, 0x00, 0x00, 0x00, 0x96, 0xe7, 0x48, 0xb0, 0x00, 0x00, 0x00,
                         0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x90, 0x06, 0x00, 0x00,
                         0x1d, 0x00, 0x1c, 0x8e, 0xf4, 0xf5, 0x21, 0x00, 0x00, 0x00, 0x00, 0x49,
                         0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Samples load as stored, also those of a 2-bit grey PNG.
TEST_F(ImageIO, TwoBitGreyPngLoadsItsSamples) {
    const std::string path = dir.file("two_bits.png");
    writeFile(path, twoBitPng);
    const std::vector<double> samples = {0, 1, 2, 3};
    Handle grey, colour, native, fromMemory;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), path.c_str(), false)) << lastError();
    EXPECT_EQ(imageDimsOf(1, 4, 1), dimsOf(grey));
    EXPECT_EQ(samples, valuesOf(grey));
    ASSERT_EQ(QL_SUCCESS, ql_load_image(colour.out(), path.c_str(), true)) << lastError();
    EXPECT_EQ(pixels(1, 4, 3, [](int, int x, int) { return x; }), valuesOf(colour));
    ASSERT_EQ(QL_SUCCESS, ql_load_image_native(native.out(), path.c_str())) << lastError();
    EXPECT_EQ(u8, typeOf(native));
    EXPECT_EQ(samples, valuesOf(native));
    Bytes bytes = twoBitPng;
    FIMEMORY *stream = FreeImage_OpenMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_EQ(QL_SUCCESS, ql_load_image_memory(fromMemory.out(), stream)) << lastError();
    FreeImage_CloseMemory(stream);
    EXPECT_EQ(samples, valuesOf(fromMemory));
}

// Any path gives a code: a missing file under a long path (which ended the
// process inside FreeImage's message routine) gives 103 with the system's
// reason, from every loader, and an image saved there loads back.
TEST_F(ImageIO, LongPathsGiveCodes) {
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 940) deep /= std::string(200, 'd');
    std::filesystem::create_directories(deep);
    const std::string missing = (deep / "nope.png").string();
    const std::string longName = (deep / (std::string(200, 'n') + ".png")).string();
    const std::string tooLong = (deep / std::string(300, 'x')).string() + ".png";
    ASSERT_GE(longName.size(), 1004u);
    // And a name part longer than the system takes, which it refuses to open.
    for (const std::string *path : {&missing, &longName, &tooLong}) {
        SCOPED_TRACE(std::to_string(path->size()) + " characters");
        Handle out;
        for (int entry = 0; entry < 3; entry++) {
            SCOPED_TRACE(entry);
            const ql_err code = entry == 2 ? ql_load_image_native(out.out(), path->c_str())
                                           : ql_load_image(out.out(), path->c_str(), entry == 0);
            EXPECT_EQ(QL_ERR_RUNTIME, code);
            // The text handed out stops at 1024 characters: the reason is past it.
            EXPECT_NE(std::string::npos,
                      lastError().find("FreeImage Error: Error reading image or file does not "
                                       "exist: \"" +
                                       path->substr(0, 100)));
        }
        try {
            ql::loadImage(path->c_str(), true);
            ADD_FAILURE() << "ql::loadImage loaded a missing file";
        } catch (const ql::exception &e) {
            EXPECT_EQ(QL_ERR_RUNTIME, e.err());
        }
    }
    Handle img = image<float>(3, 4, 3, distinct), back;
    ASSERT_EQ(QL_SUCCESS, ql_save_image(longName.c_str(), img)) << lastError();
    ASSERT_EQ(QL_SUCCESS, ql_load_image(back.out(), longName.c_str(), true)) << lastError();
    EXPECT_EQ(pixels(3, 4, 3, distinct), valuesOf(back));
}

// A path that holds no regular file is written without being read (which
// waited for a writer): a named pipe is written once its reader opens it,
// in the format of its name, by both savers.
TEST_F(ImageIO, SavesIntoANamedPipe) {
    const std::string pipe = dir.file("pipe.png");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600)) << std::strerror(errno);
    Handle img = image<unsigned char>(3, 4, 3, distinct);
    using Save = ql_err (*)(const char *, const ql_array);
    for (const Save save : {ql_save_image, ql_save_image_native}) {
        SCOPED_TRACE(save == ql_save_image ? "8-bit" : "native");
        Bytes read;
        std::thread reader([&] {
            const int fd = open(pipe.c_str(), O_RDONLY);
            if (fd < 0) return;
            unsigned char chunk[4096];
            for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
                read.insert(read.end(), chunk, chunk + n);
            close(fd);
        });
        const ql_err code = save(pipe.c_str(), img);
        reader.join();
        ASSERT_EQ(QL_SUCCESS, code) << lastError();
        FIMEMORY *stream = FreeImage_OpenMemory(read.data(), static_cast<DWORD>(read.size()));
        EXPECT_EQ(FIF_PNG, FreeImage_GetFileTypeFromMemory(stream, 0));
        Handle back;
        EXPECT_EQ(QL_SUCCESS, ql_load_image_memory(back.out(), stream)) << lastError();
        FreeImage_CloseMemory(stream);
        EXPECT_EQ(pixels(3, 4, 3, distinct), valuesOf(back));
        std::error_code ec;
        EXPECT_TRUE(std::filesystem::is_fifo(pipe, ec));
    }
}

// The extension names the format in any letter case and any locale: in a
// Turkish one, whose tolower keeps 'I', "x.TIF" is still TIFF.
TEST_F(ImageIO, ExtensionsInEveryLocale) {
    Handle img = image<unsigned char>(3, 4, 3, distinct);
    // The C++ global locale sets the C library's whole locale too.
    const qltest::ScopedLocale turkish("tr_TR.UTF-8", qltest::LocaleScope::cxxGlobal);
    ASSERT_TRUE(turkish.ok()) << turkish.why();
    const int lowered = std::tolower('I');
    ASSERT_EQ(int{'I'}, lowered) << "the locale lowers I as other locales do";
    struct Case {
        const char *name;
        FREE_IMAGE_FORMAT format;
    };
    for (const Case &c : {Case{"x.TIF", FIF_TIFF}, Case{"y.TIFF", FIF_TIFF}, Case{"z.Png", FIF_PNG},
                          Case{"w.BMP", FIF_BMP}}) {
        for (const bool native : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (native ? ", native" : ""));
            const std::string path = dir.file(c.name);
            std::filesystem::remove(path);
            ASSERT_EQ(QL_SUCCESS, native ? ql_save_image_native(path.c_str(), img)
                                         : ql_save_image(path.c_str(), img))
                << lastError();
            EXPECT_EQ(c.format, FreeImage_GetFileType(path.c_str(), 0));
        }
    }
}

// A 3 x 2 grey TIFF whose orientation tag says its rows run bottom up and its
// columns right to left (3): the loaders keep the rows and columns as stored.
Bytes orientedTiff(unsigned orientation) {
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::vector<std::pair<unsigned, unsigned>> tags = {
        {256, 3}, {257, 2},           {258, 8}, {259, 1}, {262, 1},
        {273, 0}, {274, orientation}, {277, 1}, {278, 2}, {279, 6}};
    const size_t pixelsAt = 8 + 2 + 12 * tags.size() + 4;
    putLittle(b, tags.size(), 2);
    for (const auto &[tag, value] : tags) {
        putLittle(b, tag, 2);
        putLittle(b, tag == 273 || tag == 279 ? 4 : 3, 2);
        putLittle(b, 1, 4);
        putLittle(b, tag == 273 ? pixelsAt : value, 4);
    }
    putLittle(b, 0, 4);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++) b.push_back(static_cast<unsigned char>(distinct(y, x, 0)));
    return b;
}

// An EXIF block that records orientation 6 (turned a quarter), put in a
// JPEG after its start marker.
Bytes withExifOrientation(const Bytes &jpeg) {
    Bytes exif = {0xff, 0xe1, 0, 0, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    putLittle(exif, 1, 2);
    putLittle(exif, 274, 2), putLittle(exif, 3, 2), putLittle(exif, 1, 4), putLittle(exif, 6, 4);
    putLittle(exif, 0, 4);
    exif[2] = static_cast<unsigned char>((exif.size() - 2) >> 8);
    exif[3] = static_cast<unsigned char>(exif.size() - 2);
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Orientation recorded in a file (a TIFF tag, an EXIF block) is not applied.
TEST_F(ImageIO, RecordedOrientationIsNotApplied) {
    const std::string tif = dir.file("oriented.tif");
    writeFile(tif, orientedTiff(3));
    Handle grey;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(grey.out(), tif.c_str(), false)) << lastError();
    EXPECT_EQ(imageDimsOf(2, 3, 1), dimsOf(grey));
    EXPECT_EQ(pixels(2, 3, 1, distinct), valuesOf(grey));

    const std::string plain = dir.file("plain.jpg"), turned = dir.file("turned.jpg");
    ASSERT_EQ(QL_SUCCESS, ql_save_image(plain.c_str(), image<float>(8, 16, 3, ramp)));
    writeFile(turned, withExifOrientation(readFile(plain)));
    Handle asStored, asRecorded;
    ASSERT_EQ(QL_SUCCESS, ql_load_image(asStored.out(), plain.c_str(), true)) << lastError();
    ASSERT_EQ(QL_SUCCESS, ql_load_image(asRecorded.out(), turned.c_str(), true)) << lastError();
    EXPECT_EQ(imageDimsOf(8, 16, 3), dimsOf(asRecorded));
    EXPECT_EQ(valuesOf(asStored), valuesOf(asRecorded));
}

}  // namespace
