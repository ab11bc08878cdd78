// A kernel in the general shape that the CUDA backend writes: blocks of
// 32 x 8 threads on a grid that folds output dimensions 2 and 3 into its x
// and y extents, with the coordinates derived through stack slots and
// branches.
#include "jit_test_helpers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qljit_test {
namespace {

// Folds four dimensions onto a 2D grid. %bidx / %blkx gives %id2 and the remainder the block
// column; %bidy / %blky gives %id3 and the remainder the block row. With 4 and 7, block (6, 8) and
// thread (5, 3) give %id2 = 1, %id0 = 5 + 2 * 32 = 69, %id3 = 1 and %id1 = 3 + 1 * 8 = 11. The
// slots start with the raw block coordinates and zeros, so the early jumps to %do2 for two or
// three dimensions still load defined values. %id0 enters the index unscaled, so dimension 0 needs
// stride 1.
const char kGeneralKernel[] =
    "target datalayout = \"e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-"
    "f64:64:64-v16:16:16-v32:32:32-v64:64:64-v128:128:128-n16:32:64\"\n\n\n"
    "target triple = \"nvptx64-unknown-cuda\"\n\n"
    "define void @KERgeneral (\n"
    "double* %in0,\n"
    "double %val1, \n"
    "double* %out,\n"
    "i32 %ostr0, i32 %ostr1, i32 %ostr2, i32 %ostr3,\n"
    "i32 %odim0, i32 %odim1, i32 %odim2, i32 %odim3,\n"
    "i32 %blkx, i32 %blky, i32 %ndims) {\n\n"
    "entry:\n\n"
    "%tidx = call i32 @llvm.nvvm.read.ptx.sreg.tid.x()\n"
    "%bdmx = call i32 @llvm.nvvm.read.ptx.sreg.ntid.x()\n"
    "%bidx = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.x()\n"
    "%bidy = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.y()\n"
    "%gdmx = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.x()\n\n\n"
    "%tidy = call i32 @llvm.nvvm.read.ptx.sreg.tid.y()\n"
    "%bdmy = call i32 @llvm.nvvm.read.ptx.sreg.ntid.y()\n"
    "%blk_x = alloca i32, align 4\n"
    "%blk_y = alloca i32, align 4\n"
    "%id_3 = alloca i32, align 4\n"
    "%id_2 = alloca i32, align 4\n"
    "store i32 %bidx, i32* %blk_x, align 4\n"
    "store i32 %bidy, i32* %blk_y, align 4\n"
    "store i32 0, i32* %id_2, align 4\n"
    "store i32 0, i32* %id_3, align 4\n"
    "%two = alloca i32, align 4\n"
    "store i32 2, i32* %two, align 4\n"
    "%twoval = load i32, i32* %two, align 4\n"
    "%is34 = icmp sgt i32 %ndims, %twoval\n"
    "br i1 %is34, label %do34, label %do2\n"
    "\ndo34:\n"
    "%id2t = sdiv i32 %bidx, %blkx\n"
    "store i32 %id2t, i32* %id_2, align 4\n"
    "%id2m = mul i32 %id2t, %blkx\n"
    "%blk_xx = sub i32 %bidx, %id2m\n"
    "store i32 %blk_xx, i32* %blk_x, align 4\n"
    "%three = alloca i32, align 4\n"
    "store i32 3, i32* %three, align 4\n"
    "%threeval = load i32, i32* %three, align 4\n"
    "%is4 = icmp sgt i32 %ndims, %threeval\n"
    "br i1 %is4, label %do4, label %do2\n"
    "\ndo4:\n"
    "%id3t = sdiv i32 %bidy, %blky\n"
    "store i32 %id3t, i32* %id_3, align 4\n"
    "%id3m = mul i32 %id3t, %blky\n"
    "%blk_yy = sub i32 %bidy, %id3m\n"
    "store i32 %blk_yy, i32* %blk_y, align 4\n"
    "br label %do2\n"
    "\ndo2:\n"
    "%id2 = load i32, i32* %id_2, align 4\n"
    "%id3 = load i32, i32* %id_3, align 4\n"
    "%tmp_x = load i32, i32* %blk_x, align 4\n"
    "%id0m = mul i32 %tmp_x, %bdmx\n"
    "%id0 = add i32 %tidx, %id0m\n"
    "%tmp_y = load i32, i32* %blk_y, align 4\n"
    "%id1m = mul i32 %tmp_y, %bdmy\n"
    "%id1 = add i32 %tidy, %id1m\n\n\n"
    "%off3o = mul i32 %id3, %ostr3\n"
    "%off2o = mul i32 %id2, %ostr2\n"
    "%off1o = mul i32 %id1, %ostr1\n"
    "%off23o = add i32 %off3o, %off2o\n"
    "%off123o = add i32 %off23o, %off1o\n"
    "%idxa = add i32 %off123o, %id0\n"
    "%idx = sext i32 %idxa to i64\n\n\n"
    "%cmp3 = icmp slt i32 %id3, %odim3\n"
    "%cmp2 = icmp slt i32 %id2, %odim2\n"
    "%cmp1 = icmp slt i32 %id1, %odim1\n"
    "%cmp0 = icmp slt i32 %id0, %odim0\n"
    "br i1 %cmp3, label %check2, label %end\n"
    "\ncheck2:\n"
    "br i1 %cmp2, label %check1, label %end\n"
    "\ncheck1:\n"
    "br i1 %cmp1, label %check0, label %end\n"
    "\ncheck0:\n"
    "br i1 %cmp0, label %core, label %end\n\n"
    "end:\n\n"
    "ret void\n\n"
    "core:\n\n"
    "%inIdx0 = getelementptr inbounds double, double* %in0, i64 %idx\n"
    "%val0 = load double, double* %inIdx0\n\n"
    "%val2 = fmul double %val0, %val1\n"
    "%outIdx = getelementptr inbounds double, double* %out, i64 %idx\n"
    "store double %val2, double* %outIdx\n\n"
    "ret void\n\n}\n\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.tid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.tid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.x() nounwind readnone\n\n"
    "!nvvm.annotations = !{!1}\n"
    "!1 = !{void (\ndouble*,\ndouble,\ndouble*,\ni32, i32, i32, i32,\ni32, i32, i32, i32,\n"
    "i32, i32, i32\n)* @KERgeneral,\n !\"kernel\", i32 1}\n"
    "!nvvmir.version = !{!2}\n"
    "!2 = !{i32 2, i32 0}\n";

// The blocks overhang the output: 4 * 32 = 128 columns for 100, and 7 * 8 = 56 rows for 50.
// Without the range checks the last thread would reach index 15000 + 10000 + 55 * 100 + 127 =
// 30627, past the 30000 elements.
TEST(JitGeneralShape, CoversAFourDimensionalOutput) {
    JitKernel kernel(kGeneralKernel, "KERgeneral");
    ASSERT_EQ(kernel.status(), CUDA_SUCCESS) << kernel.errorLog();
    // A 100 x 50 x 3 x 2 output: blocks of 32 x 8 on a 12 x 14 grid.
    const long long dims[4] = {100, 50, 3, 2};
    // Running products of the extents: 100, 100 * 50 and 5000 * 3. They must agree with dims,
    // since the kernel bounds the coordinates with dims and forms the index with these.
    const long long strides[4] = {1, 100, 5000, 15000};
    const long long n = 30000;
    // No expected value 0.5 * i is negative, so an element that no thread wrote keeps its -1.0 and
    // fails the comparison.
    DeviceVector<double> in(n), out(n, -1.0);
    for (long long i = 0; i < n; ++i) in[i] = static_cast<double>(i);
    double *pin = in.data(), *pout = out.data();
    double scale = 0.5;
    // Blocks per slice, rounded up: 100 / 32 gives 4 and 50 / 8 gives 7.
    int blkx = 4, blky = 7, ndims = 4;
    // Dimensions and strides are passed from 64-bit fields, as the backend does.
    std::vector<void *> args = {&pin, &scale, &pout};
    // Strides go before extents, as in the kernel's parameter list. args holds addresses, so the
    // loops must bind references: a copy made for one pass would be gone by the launch.
    for (const long long &s : strides) args.push_back(const_cast<long long *>(&s));
    for (const long long &d : dims) args.push_back(const_cast<long long *>(&d));
    args.insert(args.end(), {&blkx, &blky, &ndims});
    // Three slices of dimension 2 lie side by side in x, and two of dimension 3 in y.
    ASSERT_EQ(kernel.launch(blkx * 3, blky * 2, 1, 32, 8, 1, args), CUDA_SUCCESS);
    // Halving these integers is exact in double, so strict equality holds.
    for (long long i = 0; i < n; ++i) ASSERT_EQ(out[i], 0.5 * i) << "element " << i;
}

}  // namespace
}  // namespace qljit_test
