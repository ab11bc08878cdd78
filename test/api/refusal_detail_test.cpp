// What a refusal tells the caller beyond its checked condition: the shapes,
// indexes and limits involved, the element types that would do, and that a
// handle is no live array. Each text keeps its condition line and adds the
// values after it.
#include "api_test_util.hpp"

#include <ql/arith.h>
#include <ql/image.h>
#include <ql/imageio.h>
#include <ql/index.h>
#include <ql/linalg.h>
#include <ql/reduce.h>
#include <ql/vision.h>

#include <functional>
#include <string>
#include <vector>

namespace apitest {
namespace {

// Each test hands the library operands it must refuse and checks the error code, the untouched
// output and the wording of lastError(). Operands come from randomArray, since their shapes and
// types decide the outcome and their values do not. Most tests list their calls in a table of
// Refusal entries, which expectRefusals runs one by one, reading the error text right after the
// call and looking for the expected pieces in order. The calls capture the test's operands by
// reference, so a table has to be run while those locals live. The last test works without a
// table, because it needs a released handle and a foreign pointer.
Handle randomArray(std::vector<dim_t> dims, ql_dtype type = f32) {
    Handle h;
    // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function
    // that returns a Handle. A failed creation is recorded and the test goes on with whatever h
    // holds.
    EXPECT_EQ(QL_SUCCESS, ql_randu(h.out(), static_cast<unsigned>(dims.size()), dims.data(), type));
    return h;
}

// One refused call and what it must report. The call is given a slot for its output array; calls
// that write elsewhere or make no array ignore it.
struct Refusal {
    const char *name;
    std::function<ql_err(ql_array *)> call;
    ql_err code;
    // Pieces the text holds, in this order.
    std::vector<std::string> pieces;
};

// Runs the table in order. All checks are EXPECTs, so one wrong message does not hide the entries
// after it, and the trace names the entry that failed.
void expectRefusals(const std::vector<Refusal> &refusals) {
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        // Declared inside the loop so that an array wrongly made by one entry cannot be taken for
        // the output of the next.
        ql_array out = nullptr;
        EXPECT_EQ(r.code, r.call(&out));
        // A refusal must leave the output null. For a call that ignores its slot this holds by
        // itself, so tests with such calls check their own output after the table.
        EXPECT_EQ(nullptr, out);
        const std::string text = lastError();
        // The search position moves behind each piece found, which enforces the order and keeps
        // one stretch of text from serving two pieces. In "4x1 and 1x4" followed by "gfor", the
        // second is looked for after the first ends. A missing piece leaves the position where it
        // was, so the later ones are still checked.
        size_t at = 0;
        for (const std::string &piece : r.pieces) {
            const size_t found = text.find(piece, at);
            EXPECT_NE(std::string::npos, found) << "missing \"" << piece << "\" in\n" << text;
            if (found != std::string::npos) at = found + piece.size();
        }
    }
}

TEST(RefusalDetail, ShapesOfProductsAndSquareMatrices) {
    // The operands share one type, f32, so the shapes are what the calls below can object to.
    const Handle a34 = randomArray({3, 4}), b34 = randomArray({3, 4});
    const Handle a43 = randomArray({4, 3}), a33 = randomArray({3, 3});
    const Handle b41 = randomArray({4, 1}), v3 = randomArray({3}), v4 = randomArray({4});
    // Outputs that cholesky and det require besides the array. Their values are not checked.
    int info = 0;
    double re = 0, im = 0;
    // Both matmul entries end in "4 and 3" by different routes: the plain 3x4 brings its 4 columns
    // against 3 rows, while the transposed 4x3 brings its 4 rows, which become its columns,
    // against the same 3. For solve the row counts must agree, and 3x3 against 4x1 gives 3 and 4.
    expectRefusals({
        {"matmul",
         [&](ql_array *out) { return ql_matmul(out, a34, b34, QL_MAT_NONE, QL_MAT_NONE); },
         QL_ERR_INVALID_SIZE,
         {"Expected: lhsInfo.dims()[aColDim] == rhsInfo.dims()[bRowDim]\n",
          "3x4 times 3x4: inner extents 4 and 3"}},
        // The transposed left operand contributes its rows.
        {"matmul of a transposed operand",
         [&](ql_array *out) { return ql_matmul(out, a43, b34, QL_MAT_TRANS, QL_MAT_NONE); },
         QL_ERR_INVALID_SIZE,
         {"4x3 (transposed) times 3x4: inner extents 4 and 3"}},
        {"dot",
         [&](ql_array *out) { return ql_dot(out, v3, v4, QL_MAT_NONE, QL_MAT_NONE); },
         QL_ERR_INVALID_SIZE,
         {"Expected: lhsInfo.dims()[0] == rhsInfo.dims()[0]\n", "lengths 3 and 4"}},
        {"inverse",
         [&](ql_array *out) { return ql_inverse(out, a34, QL_MAT_NONE); },
         QL_ERR_INVALID_SIZE,
         {"Expected: i_info.dims()[0] == i_info.dims()[1]\n", "The matrix is 3x4", "square"}},
        {"det",
         [&](ql_array *) { return ql_det(&re, &im, a43); },
         QL_ERR_INVALID_SIZE,
         {"The matrix is 4x3"}},
        {"cholesky",
         [&](ql_array *out) { return ql_cholesky(out, &info, a34, true); },
         QL_ERR_INVALID_SIZE,
         {"The matrix is 3x4"}},
        {"solve",
         [&](ql_array *out) { return ql_solve(out, a33, b41, QL_MAT_NONE); },
         QL_ERR_INVALID_SIZE,
         {"Expected: bdims[0] == adims[0]\n", "3x3", "4x1", "row counts 3 and 4"}},
    });
}

TEST(RefusalDetail, IndexesPastTheEndAndShapesThatDiffer) {
    const Handle ten = randomArray({10});
    const Handle col = randomArray({4, 1}), row = randomArray({1, 4});
    const Handle a43 = randomArray({4, 3}), a23 = randomArray({2, 3});
    // Begin, end and step: 0 to 20 over an extent of 10, where the last valid index is 9.
    const ql_seq pastEnd[] = {{0, 20, 1}};
    // Begin equal to end picks one element, and the message then speaks of an index, not of a
    // sequence that ends too late.
    const ql_seq single[] = {{15, 15, 1}};
    const Handle u = randomArray({8});
    // The two ql_add entries differ in their last argument. With false, 4x1 and 1x4 are refused
    // because the shapes are not equal, and the text points to gfor and tile; with true, the text
    // names the dimension that disagrees, 0, with its extents 4 and 2.
    expectRefusals({
        {"a sequence past the end",
         [&](ql_array *out) { return ql_index(out, ten, 1, pastEnd); },
         QL_ERR_INVALID_SIZE,
         {"Expected: seq.end < parentDim\n", "ends at 20", "extent 10", "0 to 9"}},
        {"an index out of range",
         [&](ql_array *out) { return ql_index(out, ten, 1, single); },
         QL_ERR_INVALID_SIZE,
         {"Expected: seq.begin >= -DBL_MIN && seq.begin < parentDim\n", "Index 15", "extent 10"}},
        {"a 4x1 plus a 1x4",
         [&](ql_array *out) { return ql_add(out, col, row, false); },
         QL_ERR_INVALID_SIZE,
         {"Expected: ldims == rdims\n", "4x1 and 1x4", "gfor", "tile"}},
        {"a batch whose extents differ",
         [&](ql_array *out) { return ql_add(out, a43, a23, true); },
         QL_ERR_INVALID_SIZE,
         {"4x3 and 2x3", "dimension 0", "extents 4 and 2"}},
        {"a histogram over the bin limit",
         [&](ql_array *out) { return ql_histogram(out, u, 5000, 0, 5000); },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: (nbins<=kernel::MAX_BINS)\n", "5000 bins", "at most 4000 bins"}},
    });
}

TEST(RefusalDetail, CountsWindowsPlanesAndMatrixTypes) {
    const Handle u = randomArray({8});
    // Used as source and as destination points, so the homography gets 3 pairs, one short of the 4
    // it needs.
    const Handle x3 = randomArray({3}), y3 = randomArray({3});
    // A 16x16 array has extent 1 in dimension 2, which is why rgb2gray finds one plane where it
    // wants 3.
    const Handle image = randomArray({16, 16});
    const Handle f64Matrix = randomArray({3, 2}, f64);
    // The homography's own output. It lives outside the table so that it can be checked once the
    // table has run.
    ql_array h = nullptr;
    int inliers = 0;
    expectRefusals({
        {"a histogram of no bins",
         [&](ql_array *out) { return ql_histogram(out, u, 0, 0, 1); },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: (nbins>0)\n", "0 bins", "at least 1 bin"}},
        {"a homography of 3 pairs",
         [&](ql_array *) {
             // Writes to h and not to the slot of expectRefusals, whose null check says nothing
             // about this call.
             return ql_homography(&h, &inliers, x3, y3, x3, y3, QL_HOMOGRAPHY_RANSAC, 3.0f, 100,
                                  f32);
         },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: (xsdims[0] >= 4)\n", "3 point pairs", "at least 4"}},
        {"a median of an even window",
         [&](ql_array *out) { return ql_medfilt(out, image, 4, 4, QL_PAD_ZERO); },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: (wind_length%2==1)\n", "4x4", "odd side"}},
        {"rgb2gray of one plane",
         [&](ql_array *out) { return ql_rgb2gray(out, image, 0.2126f, 0.7152f, 0.0722f); },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: (inputDims[2]==3)\n", "16x16", "3 colour planes", "dimension 2"}},
        {"transform by an f64 matrix",
         [&](ql_array *out) {
             return ql_transform(out, image, f64Matrix, 0, 0, QL_INTERP_NEAREST, false);
         },
         QL_ERR_INVALID_ARGUMENT,
         {"Expected: t_info.getType() == f32\n", "f64", "f32"}},
    });
    // Makes up for the slot the homography entry ignored: the refused call must not have left an
    // array here either.
    EXPECT_EQ(nullptr, h);
}

TEST(RefusalDetail, TypeRefusalsNameTheTypesThatWouldDo) {
    // Three planes, the shape a colour conversion wants, so that the s32 type is the reason for
    // the refusal.
    const Handle ints = randomArray({4, 4, 3}, s32);
    const Handle floats = randomArray({8, 8}, f32);
    const Handle floatHist = randomArray({16}, f32);
    const Handle bits = randomArray({4}, f32);
    const std::string file = ::testing::TempDir() + "refused_native.png";
    // Where a piece ends in a newline it pins the end of the list as well: "accepted types: b8\n"
    // is not found if another type follows b8. The argument numbers count from 0 with the output
    // as 0 in most calls, but ql_bitshiftr reports its refused input as argument 0, and the text
    // is held to that.
    expectRefusals({
        {"rgb2hsv of s32",
         [&](ql_array *out) { return ql_rgb2hsv(out, ints); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 1\n", "s32", "f32, f64"}},
        {"regions of f32",
         [&](ql_array *out) { return ql_regions(out, floats, QL_CONNECTIVITY_4, f32); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 1\n", "f32", "accepted types: b8\n"}},
        {"histEqual with an f32 histogram",
         [&](ql_array *out) { return ql_hist_equal(out, floats, floatHist); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 2\n", "f32", "accepted types: u32\n"}},
        // A refusal of the dispatch names its list of the family's types.
        {"saveImageNative of s32",
         [&](ql_array *) { return ql_save_image_native(file.c_str(), ints); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 1\n", "s32", "accepted types: f32, u8, u16\n"}},
        {"bitshiftr of f32",
         [&](ql_array *out) { return ql_bitshiftr(out, bits, bits, false); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 0\n", "f32",
          "accepted types: b8, s32, u32, u8, s64, u64, "
          "s16, u16\n"}},
    });
}

// The image savers say how many channels an image has and the array had,
// which element types they take, and which formats a file name can name.
TEST(RefusalDetail, ImageSavesNameChannelsTypesAndFormats) {
    const Handle twoChannels = randomArray({2, 2, 2});
    // Three channels, a count the savers take, so the complex type is what gets refused.
    const Handle complex = randomArray({2, 2, 3}, c32);
    // Valid in channels and type, which leaves the file name's extension as the cause.
    const Handle colour = randomArray({2, 2, 3});
    const std::string png = ::testing::TempDir() + "refused_image.png";
    const std::string unknown = ::testing::TempDir() + "refused_image.nosuchformat";
    // Shared by both in-memory saves and checked after the table, since they ignore the slot.
    void *memory = nullptr;
    // The file saver and the memory saver must give the same text for the same array, so both
    // entries use this one list.
    const std::vector<std::string> channels = {
        "Expected: channels != 2\n",
        "An image has 1, 3 or 4 channels (dimension 2); this array of 2x2x2 has 2\n"};
    expectRefusals({
        {"saveImage of 2 channels",
         [&](ql_array *) { return ql_save_image(png.c_str(), twoChannels); }, QL_ERR_INVALID_SIZE,
         channels},
        {"saveImageMem of 2 channels",
         [&](ql_array *) { return ql_save_image_memory(&memory, twoChannels, QL_FIF_PNG); },
         QL_ERR_INVALID_SIZE, channels},
        {"saveImage of c32",
         [&](ql_array *) { return ql_save_image(png.c_str(), complex); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 1\n", "c32",
          "accepted types: f32, f64, b8, s32, u32, u8, s64, u64, s16, u16\n"}},
        {"saveImageMem of c32",
         [&](ql_array *) { return ql_save_image_memory(&memory, complex, QL_FIF_PNG); },
         QL_ERR_UNSUPPORTED_TYPE,
         {"Invalid type for argument 1\n", "c32", "accepted types: f32, f64"}},
        {"saveImage of an unknown extension",
         [&](ql_array *) { return ql_save_image(unknown.c_str(), colour); },
         QL_ERR_NOT_SUPPORTED,
         {"FreeImage Error: Unknown Filetype\n", "\"" + unknown + "\"",
          "extension \"nosuchformat\" names none", "by extension: bmp", "png", "tif"}},
        {"saveImageNative of an unknown extension",
         [&](ql_array *) { return ql_save_image_native(unknown.c_str(), colour); },
         QL_ERR_NOT_SUPPORTED,
         {"FreeImage Error: Unknown Filetype\n", "\"" + unknown + "\"", "by extension: "}},
    });
    // Neither refused save may have handed out a buffer.
    EXPECT_EQ(nullptr, memory);
}

TEST(RefusalDetail, MismatchesNameBothTypes) {
    // Equal square shapes, so that matmul and solve have nothing but the types to refuse.
    const Handle f32m = randomArray({3, 3}), f64m = randomArray({3, 3}, f64);
    // Vectors of 4 along dimension 0, 2 queries against 5 training vectors: the lengths agree and
    // the types do not.
    const Handle u32q = randomArray({4, 2}, u32), u8t = randomArray({4, 5}, u8);
    const Handle f32v = randomArray({4}), c32v = randomArray({4}, c32);
    // Here both types agree. The matcher still answers with the mismatch code, because s16 is
    // outside the unsigned types it takes, and the text must say so.
    const Handle s16q = randomArray({4, 2}, s16), s16t = randomArray({4, 5}, s16);
    expectRefusals({
        {"matmul of f32 by f64",
         [&](ql_array *out) { return ql_matmul(out, f32m, f64m, QL_MAT_NONE, QL_MAT_NONE); },
         QL_ERR_TYPE_MISMATCH,
         {"Type mismatch inputs\n", "The inputs are f32 and f64", "convert one"}},
        {"Hamming matcher of u32 queries against u8 training vectors",
         [&](ql_array *idx) {
             // The matcher has two outputs. The indexes go to the slot that expectRefusals checks;
             // the distances need a place of their own for the length of the call.
             Handle dist;
             return ql_hamming_matcher(idx, dist.out(), u32q, u8t, 0, 1);
         },
         QL_ERR_TYPE_MISMATCH,
         {"Type mismatch inputs\n", "The inputs are u32 and u8", "convert one"}},
        {"solve of f32 by f64",
         [&](ql_array *out) { return ql_solve(out, f32m, f64m, QL_MAT_NONE); },
         QL_ERR_TYPE_MISMATCH,
         {"Type mismatch inputs\n", "The inputs are f32 and f64", "convert one"}},
        {"sort by c32 keys",
         [&](ql_array *keys) {
             Handle values;
             return ql_sort_by_key(keys, values.out(), c32v, f32v, 0, true);
         },
         QL_ERR_TYPE_MISMATCH,
         {"Type mismatch inputs\n", "Sort keys are real values; these keys are c32"}},
        {"Hamming matcher of s16 vectors",
         [&](ql_array *idx) {
             Handle dist;
             return ql_hamming_matcher(idx, dist.out(), s16q, s16t, 0, 1);
         },
         QL_ERR_TYPE_MISMATCH,
         {"Type mismatch inputs\n", "unsigned integers (u8, u16, u32, u64); the inputs are s16"}},
        {"atan2 of f32 and c32",
         [&](ql_array *out) { return ql_atan2(out, f32v, c32v, false); },
         QL_ERR_NOT_SUPPORTED,
         {"Only floating point arrays are supported for atan2 \n",
          "atan2 takes real floating arrays, f32 or f64; the inputs are f32 and c32"}},
    });
}

TEST(RefusalDetail, AReleasedHandleIsNoLiveArray) {
    Handle made = randomArray({4});
    // A plain copy of the handle's value, taken before the reset, since afterwards made no longer
    // gives it.
    const ql_array stale = made.get();
    made.reset();
    double re = 0, im = 0;
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_sum_all(&re, &im, stale));
    const std::string text = lastError();
    // The cause is the reason's first line, right after the location.
    const std::string cause = "\nThe handle is not a live array: it was released";
    // ASSERT, because the next check measures from this position and means nothing without it.
    ASSERT_NE(std::string::npos, text.find("In file ")) << text;
    // The cause begins with a newline, so equal positions mean that its line directly follows the
    // one that starts at "In file ", with no other line between them.
    EXPECT_EQ(text.find('\n', text.find("In file ")), text.find(cause)) << text;
    EXPECT_EQ(std::string::npos, text.find("not created on current device")) << text;

    // A value no call of the library made is named the same way, whatever
    // the memory behind it holds; a live handle answers.
    common::ArrayInfo foreign(7, ql::dim4(4, 1, 1, 1), 0, ql::dim4(1, 4, 4, 4), f32);
    // The address of a local object with plausible contents, four f32 elements. Since its fields
    // look like those of an array, the refusal has to come from the handle being unknown.
    EXPECT_EQ(QL_ERR_WRONG_DEVICE, ql_sum_all(&re, &im, static_cast<ql_array>(&foreign)));
    EXPECT_NE(std::string::npos, lastError().find("not a live array")) << lastError();
    const Handle live = randomArray({4});
    // The counterpart to both refusals: the same call with a live handle succeeds, so the check
    // does not turn everything away.
    EXPECT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, live));
}

}  // namespace
}  // namespace apitest
