// Image files in sample layouts that FreeImage's readers give otherwise than
// they are stored, made byte by byte here: grey TIFFs with an alpha plane
// (of every sample type, alpha kind and planar configuration), PNGs with a
// gamma chunk, and 1-bit and 4-bit grey PNGs with a transparency chunk.
// Every file is read by all four loaders.
#include "api_test_util.hpp"
#include "common/child_process.hpp"
#include "file_test_util.hpp"
#include "image_bytes_util.hpp"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace apitest;
using namespace filetest;
using namespace imagebytes;

// The loaders: from the file in colour, in grey and at its own sample type,
// and from a memory image of the same bytes.
enum class Loader { colour, grey, native, memory };
const Loader allLoaders[] = {Loader::colour, Loader::grey, Loader::native, Loader::memory};
const char *nameOf(Loader l) {
    switch (l) {
        case Loader::colour:
            return "ql_load_image in colour";
        case Loader::grey:
            return "ql_load_image in grey";
        case Loader::native:
            return "ql_load_image_native";
        case Loader::memory:
            return "ql_load_image_memory";
    }
    return "";
}

ql_err load(Loader loader, const std::string &path, const Bytes &bytes, Handle &out) {
    if (loader != Loader::memory) {
        writeFile(path, bytes);
        if (loader == Loader::native) return ql_load_image_native(out.out(), path.c_str());
        return ql_load_image(out.out(), path.c_str(), loader == Loader::colour);
    }
    Bytes copy = bytes;
    FIMEMORY *stream = FreeImage_OpenMemory(copy.data(), static_cast<DWORD>(copy.size()));
    const ql_err code = ql_load_image_memory(out.out(), stream);
    FreeImage_CloseMemory(stream);
    return code;
}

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

// Each loader refuses the image with code and a text holding text, and
// makes no array.
void expectRefusedByAll(const std::string &path, const Bytes &bytes, ql_err code,
                        const std::string &text) {
    for (Loader loader : allLoaders) {
        SCOPED_TRACE(nameOf(loader));
        Handle out;
        EXPECT_EQ(code, load(loader, path, bytes, out));
        EXPECT_NE(std::string::npos, lastError().find(text)) << lastError();
        EXPECT_EQ(nullptr, out.get());
    }
}

class ImageLayouts : public ::testing::Test {
  protected:
    // The library starts FreeImage on its first image call; the memory
    // images made here may come first.
    static void SetUpTestSuite() {
        bool available = false;
        ASSERT_EQ(QL_SUCCESS, ql_is_image_io_available(&available));
        FreeImage_Initialise(FALSE);
    }
    static void TearDownTestSuite() { FreeImage_DeInitialise(); }

    ScratchDir dir;
};

// Two tiles of 16 pixels across, the second one part filled.
constexpr unsigned kRows = 3, kColumns = 20;

// The grey and alpha samples of pixel (y, x) of the TIFFs below, in the
// range of their sample type: high and low bytes differ in 16-bit ones,
// fractions in f32 ones.
double greySample(unsigned bits, unsigned y, unsigned x) {
    const double v = (10 + 70 * y + 11 * x) % 256;
    return bits == 8 ? v : bits == 16 ? v * 257 + 3 : v + 0.25;
}
double alphaSample(unsigned bits, unsigned y, unsigned x) {
    const double v = 255 - 40 * y - 9 * x;
    return bits == 8 ? v : bits == 16 ? v * 256 + 1 : v / 4;
}

void putSample(Bytes &bytes, unsigned bits, double value) {
    if (bits == 32) {
        const float f = static_cast<float>(value);
        std::uint32_t raw = 0;
        std::memcpy(&raw, &f, sizeof raw);
        putLittle(bytes, raw, 4);
    } else {
        putLittle(bytes, static_cast<std::uint64_t>(value), bits / 8);
    }
}

// How a TIFF stores its samples.
struct Storage {
    int extraSamples;
    bool separate;
    unsigned tileSize;
    bool deflate;
};

// A grey and alpha TIFF of kRows x kColumns pixels.
Bytes greyAlphaTiff(unsigned bits, unsigned sampleFormat, const Storage &storage) {
    TiffSpec t{kColumns, kRows, bits, 2};
    t.sampleFormat = sampleFormat;
    t.extraSamples = storage.extraSamples;
    t.separatePlanes = storage.separate;
    t.tileSize = storage.tileSize;
    t.deflate = storage.deflate;
    const bool separate = storage.separate;
    for (unsigned plane = 0; plane < (separate ? 2u : 1u); plane++)
        for (unsigned y = 0; y < kRows; y++)
            for (unsigned x = 0; x < kColumns; x++)
                for (unsigned s = 0; s < 2; s++) {
                    if (separate && s != plane) continue;
                    putSample(t.samples, bits,
                              s == 0 ? greySample(bits, y, x) : alphaSample(bits, y, x));
                }
    return tiffFile(t);
}

// The planes [grey, grey, grey, alpha] of those TIFFs, column-major; with
// greyOnly the grey plane alone.
std::vector<double> greyAlphaPlanes(unsigned bits, bool greyOnly) {
    std::vector<double> out;
    for (unsigned c = 0; c < (greyOnly ? 1u : 4u); c++)
        for (unsigned x = 0; x < kColumns; x++)
            for (unsigned y = 0; y < kRows; y++) {
                const double v = c < 3 ? greySample(bits, y, x) : alphaSample(bits, y, x);
                out.push_back(bits == 32 ? static_cast<float>(v) : v);
            }
    return out;
}

// A grey TIFF with an alpha plane loads as [height, width, 4], its grey in
// the three colour planes and its alpha in the fourth, at 8 and 16 bits and
// in f32, whatever kind of alpha the file records (or none), whether its
// samples are stored pixel by pixel or plane by plane, in strips or tiles,
// deflated after horizontal differencing or not. Its grey load is its grey
// plane.
TEST_F(ImageLayouts, GreyTiffKeepsItsAlphaPlane) {
    struct Form {
        unsigned bits, sampleFormat;
        ql_dtype native;
    };
    const Form forms[] = {{8, 1, u8}, {16, 1, u16}, {32, 3, f32}};
    std::vector<Storage> storages;
    for (bool separate : {false, true}) {
        for (int extra : {-1, 0, 1, 2}) storages.push_back({extra, separate, 0, false});
        storages.push_back({2, separate, 16, false});
        storages.push_back({2, separate, 0, true});
        storages.push_back({2, separate, 16, true});
    }
    const std::string path = dir.file("grey_alpha.tif");
    for (const Form &form : forms)
        for (const Storage &storage : storages) {
            // Differencing is for integer samples.
            if (storage.deflate && form.sampleFormat == 3) continue;
            SCOPED_TRACE(std::to_string(form.bits) + " bits, extra samples " +
                         std::to_string(storage.extraSamples) +
                         (storage.separate ? ", separate" : ", contiguous") +
                         (storage.tileSize ? ", tiles" : ", strips") +
                         (storage.deflate ? ", deflated" : ""));
            const Bytes bytes = greyAlphaTiff(form.bits, form.sampleFormat, storage);
            for (Loader loader : allLoaders) {
                SCOPED_TRACE(nameOf(loader));
                Handle out;
                ASSERT_EQ(QL_SUCCESS, load(loader, path, bytes, out)) << lastError();
                const bool grey = loader == Loader::grey;
                EXPECT_EQ((std::vector<dim_t>{kRows, kColumns, grey ? 1 : 4, 1}), dimsOf(out));
                EXPECT_EQ(loader == Loader::native ? form.native : f32, typeOf(out));
                EXPECT_EQ(greyAlphaPlanes(form.bits, grey), valuesOf(out));
            }
        }
}

// Grey and alpha TIFFs of sample types that no image array holds in four
// planes, or whose samples cannot be decoded, are refused by every loader.
TEST_F(ImageLayouts, GreyAlphaTiffsOfOtherSampleTypesAreRefused) {
    struct Case {
        const char *name;
        unsigned bits, sampleFormat;
        const char *text;
    };
    const Case cases[] = {
        {"32-bit unsigned", 32, 1, "FreeImage Error: Unknown image type"},
        {"32-bit signed", 32, 2, "FreeImage Error: Unknown image type"},
        {"4-bit", 4, 1, "FreeImage Error: Bits per channel not supported"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TiffSpec t{2, 1, c.bits, 2};
        t.sampleFormat = c.sampleFormat;
        t.extraSamples = 2;
        t.samples.assign(2 * 2 * c.bits / 8, 0x11);
        expectRefusedByAll(dir.file("other.tif"), tiffFile(t), QL_ERR_NOT_SUPPORTED, c.text);
    }
    // Deflated samples that do not inflate are an image that cannot be read.
    Bytes damaged = greyAlphaTiff(8, 1, {2, false, 0, true});
    std::fill(damaged.end() - 8, damaged.end(), 0xff);
    expectRefusedByAll(dir.file("damaged.tif"), damaged, QL_ERR_RUNTIME,
                       "FreeImage Error: Error reading image or file does not exist");
}

// TIFFs whose tiles hold more than their data can (a tile is decoded whole,
// so its readers allocate for all of it): each loader refuses them before
// decoding, whichever reader would read them, while a tile far larger than
// its image whose data holds it loads. The tiles of each refused file are
// made 16 x 16, then given larger extents.
TEST_F(ImageLayouts, TilesLargerThanTheirDataAreRefused) {
    const char *const larger = "TIFF tiles larger than their data can hold";
    const auto greyAlpha = [](unsigned bits, unsigned sampleFormat, bool separate, bool deflate) {
        return greyAlphaTiff(bits, sampleFormat, {2, separate, 16, deflate});
    };
    const auto rgb = [] {
        TiffSpec t{16, 16, 8, 3};
        t.photometric = 2;
        for (unsigned i = 0; i < 16 * 16 * 3; i++)
            t.samples.push_back(static_cast<unsigned char>(i));
        t.tileSize = 16;
        t.deflate = true;
        return tiffFile(t);
    };
    const struct {
        const char *name;
        Bytes bytes;
        std::uint32_t tileExtent;
        const char *text;
    } cases[] = {
        {"8-bit grey and alpha, deflated", greyAlpha(8, 1, false, true), 16384, larger},
        {"8-bit grey and alpha", greyAlpha(8, 1, false, false), 16384, larger},
        {"16-bit grey and alpha planes, deflated", greyAlpha(16, 1, true, true), 8192, larger},
        {"f32 grey and alpha", greyAlpha(32, 3, false, false), 4096, larger},
        {"f32 grey and alpha, tiles beyond the pixel limit", greyAlpha(32, 3, false, false), 65520,
         "TIFF tile extents out of range"},
        {"8-bit RGB, deflated", rgb(), 4096, larger},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", tiles of " + std::to_string(c.tileExtent));
        Bytes bytes = c.bytes;
        setTiffLong(bytes, 322, c.tileExtent);
        setTiffLong(bytes, 323, c.tileExtent);
        expectRefusedByAll(dir.file("tiles.tif"), bytes, QL_ERR_RUNTIME, c.text);
    }
    for (const bool deflate : {false, true}) {
        SCOPED_TRACE(deflate ? "a deflated 256 x 256 tile" : "a 256 x 256 tile");
        const Bytes bytes = greyAlphaTiff(8, 1, {2, false, 256, deflate});
        Handle out;
        ASSERT_EQ(QL_SUCCESS, load(Loader::native, dir.file("tile.tif"), bytes, out))
            << lastError();
        EXPECT_EQ(greyAlphaPlanes(8, false), valuesOf(out));
    }
}

// Loading the small TIFF of a 16384 x 16384 tile leaves the process's peak
// resident memory where it was after a small image: a child process of its
// own measures it, in a folder of its own.
void loadHugeTileTiff(const std::filesystem::path &folder) {
    const std::string small = (folder / "small.tif").string();
    const std::string huge = (folder / "huge_tile.tif").string();
    Bytes bytes = greyAlphaTiff(8, 1, {2, false, 16, true});
    writeFile(small, bytes);
    setTiffLong(bytes, 322, 16384);
    setTiffLong(bytes, 323, 16384);
    writeFile(huge, bytes);
    Handle first;
    qltest::childCheck(ql_load_image_native(first.out(), small.c_str()) == QL_SUCCESS, 2,
                       lastError());
    const size_t before = qltest::peakResidentBytes();
    Handle out;
    const ql_err code = ql_load_image_native(out.out(), huge.c_str());
    const size_t grown = qltest::peakResidentBytes() - before;
    std::filesystem::remove_all(folder);
    qltest::childCheck(code == QL_ERR_RUNTIME, 3, lastError());
    qltest::childCheck(before > 0 && grown < (size_t(32) << 20), 4,
                       "the peak grew by " + std::to_string(grown >> 20) + " MiB");
    std::_Exit(0);
}

TEST_F(ImageLayouts, HugeTilesOfASmallFileTakeNoMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(loadHugeTileTiff(dir.path()), ::testing::ExitedWithCode(0), "");
}

// A PNG's gamma chunk is not applied: its samples load as stored, whatever
// gamma it records (1.0 brightened 10 to 59 and a 16-bit 1000 to 9790).
TEST_F(ImageLayouts, PngGammaIsNotApplied) {
    struct Case {
        const char *name;
        unsigned depth, colourType, width;
        Bytes row;
        std::vector<double> planes;  // column-major
    };
    const Case cases[] = {
        {"8-bit grey", 8, 0, 4, {10, 64, 128, 200}, {10, 64, 128, 200}},
        {"16-bit grey", 16, 0, 2, {0x03, 0xe8, 0xff, 0x00}, {1000, 65280}},
        {"8-bit colour", 8, 2, 2, {10, 64, 128, 200, 30, 90}, {10, 200, 64, 30, 128, 90}},
    };
    const std::string path = dir.file("gamma.png");
    for (const Case &c : cases)
        for (unsigned gamma : {100000u, 45455u, 200000u}) {
            SCOPED_TRACE(std::string(c.name) + ", gamma " + std::to_string(gamma));
            const Bytes bytes = pngFile({c.width, 1, c.depth, c.colourType, {c.row}, gamma});
            for (Loader loader : {Loader::colour, Loader::native, Loader::memory}) {
                SCOPED_TRACE(nameOf(loader));
                Handle out;
                ASSERT_EQ(QL_SUCCESS, load(loader, path, bytes, out)) << lastError();
                std::vector<double> expected = c.planes;
                // A grey image loaded in colour has three equal planes.
                if (loader == Loader::colour && c.colourType == 0)
                    for (int copy = 0; copy < 2; copy++)
                        expected.insert(expected.end(), c.planes.begin(), c.planes.end());
                EXPECT_EQ(expected, valuesOf(out));
            }
        }
}

// 1-bit and 4-bit grey PNGs are refused whether or not they hold a
// transparency chunk (with one, FreeImage widened them to 8 bits: 1 to 255,
// 4-bit 5 to 85). A 2-bit one with the chunk still loads its samples.
TEST_F(ImageLayouts, LowDepthGreyPngsWithTransparency) {
    const std::string path = dir.file("low_depth.png");
    for (unsigned depth : {1u, 4u})
        for (bool transparent : {false, true}) {
            SCOPED_TRACE(std::to_string(depth) + " bits" + (transparent ? ", tRNS" : ""));
            PngSpec p{8, 1, depth, 0, {depth == 1 ? Bytes{0xa5} : Bytes{0x01, 0x23, 0x4f, 0xa5}}};
            if (transparent) p.transparency = {0, 1};
            expectRefusedByAll(path, pngFile(p), QL_ERR_NOT_SUPPORTED,
                               "FreeImage Error: Bits per channel not supported");
        }
    const Bytes twoBits = pngFile({4, 1, 2, 0, {{0x1b}}, 0, {0, 2}});
    for (Loader loader : {Loader::grey, Loader::native, Loader::memory}) {
        SCOPED_TRACE(nameOf(loader));
        Handle out;
        ASSERT_EQ(QL_SUCCESS, load(loader, path, twoBits, out)) << lastError();
        EXPECT_EQ((std::vector<double>{0, 1, 2, 3}), valuesOf(out));
    }
}

}  // namespace
