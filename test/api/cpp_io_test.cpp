// Printing, array files, images and ql::Window of the class interface.
#include "cpp_test_util.hpp"
#include "file_test_util.hpp"

#include <cstring>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using cpptest::floats;
using cpptest::ints;
using cpptest::thrown;
using cpptest::values;

namespace {

// Covers output that leaves the library: printed text, array files, images and windows. Text and
// files are checked by round trip or against exact strings, with files kept in a scratch directory
// made for the test. The window test expects a build without graphics, where creating a window
// fails but an object wrapped around an existing handle still keeps its own state. Text returned
// by toString belongs to the caller, and takeText copies and frees it in one step.
std::string takeText(const char *text) {
    // A std::string must not be built from a null pointer, so null becomes a visible marker that
    // fails the comparison.
    const std::string out = text ? text : "<null>";
    ql::freeHost(text);
    return out;
}

TEST(CppIO, PrintAndToString) {
    const ql::array ones = ql::constant(1, 2, 3);
    const std::string expected =
        "ones\n[2 3 1 1]\n"
        "    1.0000     1.0000     1.0000 \n"
        "    1.0000     1.0000     1.0000 \n\n";
    testing::internal::CaptureStdout();
    ql::print("ones", ones);
    // Naming a precision of 4 must print the same as the default, hence the doubled expected text
    // below.
    ql::print("ones", ones, 4);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(expected + expected, printed);
    // A program's own buffer of std::cout receives the text.
    std::stringstream taken;
    std::streambuf *const old = std::cout.rdbuf(taken.rdbuf());
    ql::print("ones", ones);
    // The old buffer has to return before taken is destroyed, or std::cout would go on writing
    // into a dead object.
    std::cout.rdbuf(old);
    EXPECT_EQ(expected, taken.str());
    EXPECT_EQ(expected, takeText(ql::toString("ones", ones)));
    char *stored = nullptr;
    // With false as the last argument each printed line is one column of the array: three lines of
    // two values, while the header still says 2 by 3. The precision of 1 leaves one decimal.
    ql::toString(&stored, "ones", ones, 1, false);
    EXPECT_EQ("ones\n[2 3 1 1]\n    1.0     1.0 \n    1.0     1.0 \n    1.0     1.0 \n\n",
              takeText(stored));
    // A plain 0 is also a null pointer constant and could match the constructor that adopts a
    // handle; the cast makes it an extent.
    EXPECT_EQ("e\n[0 1 1 1]\n<empty>\n", takeText(ql::toString("e", ql::array(dim_t(0)))));

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { ql::print(nullptr, ones); }).err());
    const ql::exception e = thrown([&] { return ql::toString(nullptr, ones); });
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, e.err());
    EXPECT_NE(std::string::npos, std::string(e.what()).find("exp != NULL"));
}

TEST(CppIO, ArrayFiles) {
    filetest::ScratchDir dir;
    const std::string path = dir.file("cpp.qla");
    const ql::array a = floats({1, 2, 3}, 3), b = ints({4, 5}, 1, 2);
    // saveArray returns the position of the new entry, so appending yields 1 and then 2. A key may
    // occur twice: "a" names entries 0 and 2, and reading by name gives the first, the float one.
    EXPECT_EQ(0, ql::saveArray("a", a, path.c_str()));
    EXPECT_EQ(1, ql::saveArray("b", b, path.c_str(), true));
    EXPECT_EQ(2, ql::saveArray("a", b, path.c_str(), true));
    EXPECT_EQ((std::vector<float>{1, 2, 3}), values<float>(ql::readArray(path.c_str(), "a")));
    // The unsigned literal selects the overload that reads by position instead of by key.
    EXPECT_EQ((std::vector<int>{4, 5}), values<int>(ql::readArray(path.c_str(), 1u)));
    EXPECT_EQ(s32, ql::readArray(path.c_str(), 2u).type());
    EXPECT_EQ(0, ql::readArrayCheck(path.c_str(), "a"));
    EXPECT_EQ(-1, ql::readArrayCheck(path.c_str(), "c"));
    // For an absent key readArray throws, while readArrayCheck above answers -1. A position past
    // the last entry, here 3 after 0 to 2, has a different code from an absent key.
    EXPECT_EQ(QL_ERR_INVALID_ARRAY, thrown([&] { return ql::readArray(path.c_str(), "c"); }).err());
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE,
              thrown([&] { return ql::readArray(path.c_str(), 3u); }).err());
    // Without append the file starts anew.
    EXPECT_EQ(0, ql::saveArray("b", b, path.c_str(), false));
    EXPECT_EQ(-1, ql::readArrayCheck(path.c_str(), "a"));
    const ql::exception missing =
        thrown([&] { return ql::readArray(dir.file("none").c_str(), 0u); });
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, missing.err());
    EXPECT_NE(std::string::npos, std::string(missing.what()).find("Failed to open: "));
}

TEST(CppIO, Images) {
    EXPECT_TRUE(ql::isImageIOAvailable());
    filetest::ScratchDir dir;
    std::vector<float> pixels(4 * 5 * 3);
    // Whole numbers from 0 to 255 survive 8-bit storage exactly, so the images can be compared for
    // equality. The 60 values are all different, since 13 is odd and the pattern repeats only
    // after 256 steps, so misplaced pixels are noticed.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<float>((i * 13) % 256);
    const ql::array img(ql::dim4(4, 5, 3, 1), pixels.data());
    const std::string png = dir.file("cpp.png");
    ql::saveImage(png.c_str(), img);
    // Passing true keeps the three colour channels; the call without it below yields a single
    // channel.
    EXPECT_EQ(pixels, values<float>(ql::loadImage(png.c_str(), true)));
    EXPECT_EQ((std::vector<dim_t>{4, 5, 1, 1}),
              cpptest::extents(ql::loadimage(png.c_str()).dims()));
    ql::saveimage(png.c_str(), img);
    const ql::array native = ql::loadImageNative(png.c_str());
    EXPECT_EQ(u8, native.type());
    const std::string tif = dir.file("cpp.tif");
    ql::saveImageNative(tif.c_str(), native);
    EXPECT_EQ(values<unsigned char>(native),
              values<unsigned char>(ql::loadImageNative(tif.c_str())));

    void *memory = ql::saveImageMem(img);
    const ql::array fromMemory = ql::loadImageMem(memory);
    EXPECT_EQ((std::vector<dim_t>{4, 5, 3, 1}), cpptest::extents(fromMemory.dims()));
    EXPECT_EQ(pixels, values<float>(fromMemory));
    // The encoded image is a separate allocation owned by the caller. It is released only after
    // loadImageMem has read it, and with its own function.
    ql::deleteImageMem(memory);

    const ql::exception e = thrown([&] { return ql::loadImage(dir.file("none.png").c_str()); });
    EXPECT_EQ(QL_ERR_RUNTIME, e.err());
    EXPECT_NE(
        std::string::npos,
        std::string(e.what()).find("FreeImage Error: Error reading image or file does not exist"));
    EXPECT_EQ(
        QL_ERR_NOT_SUPPORTED,
        thrown([&] { return ql::saveImageMem(img, static_cast<ql_image_format>(-1)); }).err());
}

TEST(CppIO, WindowWithoutGraphics) {
    const ql::exception made = thrown([] { ql::Window w(800, 600, "plots"); });
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, made.err());
    EXPECT_NE(std::string::npos,
              std::string(made.what()).find("Quelor compiled without graphics support"));
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, thrown([] { ql::Window w; }).err());
    EXPECT_EQ(QL_ERR_NO_GRAPHICS, thrown([] { ql::Window w("title"); }).err());

    const ql::array x = floats({1, 2, 3}, 3);
    {
        // Adopting a handle creates nothing, so this succeeds without graphics, and 42 only has to
        // be handed back by get().
        ql::Window w(42ull);
        EXPECT_EQ(42u, w.get());
        EXPECT_EQ(-1, w.row());
        // The call operator stores the grid cell and returns the same window, so a drawing call
        // can be chained to it. The cell is still 1, 2 after show() has failed.
        EXPECT_EQ(&w, &w(1, 2));
        EXPECT_EQ(QL_ERR_NO_GRAPHICS, thrown([&] { w.show(); }).err());
        EXPECT_EQ(1, w.row());
        EXPECT_EQ(2, w.col());
        // The colour map is kept in the object, so setting it works without graphics.
        w.setColorMap(QL_COLORMAP_WAVES);
        EXPECT_EQ(QL_COLORMAP_WAVES, w.colorMap());
        EXPECT_EQ(QL_ERR_NO_GRAPHICS, thrown([&] { w.close(); }).err());
        // The line plots store no text: the exception holds only its frame.
        const ql::exception plot = thrown([&] { w.plot(x, x); });
        EXPECT_EQ(QL_ERR_NO_GRAPHICS, plot.err());
        EXPECT_EQ(std::string::npos,
                  std::string(plot.what()).find("compiled without graphics support"));
        EXPECT_NE(std::string::npos, std::string(plot.what()).find("In function "));
        // The calls share one signature, so a single loop can check them all. They capture w by
        // reference and therefore have to run inside this block.
        for (auto call : std::vector<std::function<void()>>{
                 [&] { w.image(x, "image"); }, [&] { w.plot3(x); }, [&] { w.hist(x, 0, 1); },
                 [&] { w.surface(ql::constant(1, 3, 2)); }, [&] { w.surface(x, x, x); },
                 [&] { w.scatter(x, x); }, [&] { w.scatter3(x, QL_MARKER_CIRCLE); },
                 [&] { w.grid(2, 2); }, [&] { w.setPos(1, 1); }, [&] { w.setTitle("t"); },
                 [&] { w.setSize(3, 3); }, [&] { w.setVisibility(false); }}) {
            EXPECT_EQ(QL_ERR_NO_GRAPHICS, thrown(call).err());
        }
    }  // the adopted window's destructor fails quietly

    // Unwinding through an adopted window's destructor does not end the process.
    bool caught = false;
    try {
        ql::Window w(7ull);
        // This throws while w is alive, so its destructor runs during unwinding; a second
        // exception leaving it there would call std::terminate.
        w.show();
    } catch (const ql::exception &e) {
        caught = e.err() == QL_ERR_NO_GRAPHICS;
    }
    EXPECT_TRUE(caught);
}

}  // namespace
