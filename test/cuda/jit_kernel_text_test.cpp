// Golden NVVM IR texts of small trees in each kernel shape.
#include "jit_test_util.hpp"

#include <jit/kernel_text.hpp>

#include <gtest/gtest.h>

namespace {

using namespace jittest;

// c = a + b over two contiguous float buffers.
const char *const kLinearSum =
    R"IR(target datalayout = "e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-f64:64:64-v16:16:16-v32:32:32-v64:64:64-v128:128:128-n16:32:64"


target triple = "nvptx64-unknown-cuda"

define void @KER16839172857405936290 (
float* %in0,
float* %in1,
float* %out,
i32 %ostr0, i32 %ostr1, i32 %ostr2, i32 %ostr3,
i32 %odim0, i32 %odim1, i32 %odim2, i32 %odim3,
i32 %blkx, i32 %blky, i32 %ndims) {

entry:

%tidx = call i32 @llvm.nvvm.read.ptx.sreg.tid.x()
%bdmx = call i32 @llvm.nvvm.read.ptx.sreg.ntid.x()
%bidx = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.x()
%bidy = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.y()
%gdmx = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.x()


%boff = mul i32 %bidy, %gdmx
%bid  = add i32 %boff, %bidx
%goff = mul i32 %bid , %bdmx
%gid  = add i32 %goff ,%tidx
%idx  = sext i32 %gid to i64
%el1  = mul i32 %odim0, %odim1
%el2  = mul i32 %el1  , %odim2
%el3  = mul i32 %el2  , %odim3
%cmp0 = icmp slt i32 %gid, %el3
br i1 %cmp0, label %core, label %end

end:

ret void

core:

%inIdx0 = getelementptr inbounds float, float* %in0, i64 %idx
%val0 = load float, float* %inIdx0

%inIdx1 = getelementptr inbounds float, float* %in1, i64 %idx
%val1 = load float, float* %inIdx1

%val2 = call float @_Z6___addff(float %val0, float %val1)
%outIdx = getelementptr inbounds float, float* %out, i64 %idx
store float %val2, float* %outIdx

ret void

}

declare float @_Z6___addff(float , float)

declare i32 @llvm.nvvm.read.ptx.sreg.tid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.tid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ntid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ntid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.z() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.y() nounwind readnone

!nvvm.annotations = !{!1}
!1 = !{void (
float*,
float*,
float*,
i32, i32, i32, i32,
i32, i32, i32, i32,
i32, i32, i32
)* @KER16839172857405936290,
 !"kernel", i32 1}
!nvvmir.version = !{!2}
!2 = !{i32 2, i32 0}
)IR";

// c = a * 2 over a strided float buffer, with a constant.
const char *const kGeneralScaled =
    R"IR(target datalayout = "e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-f64:64:64-v16:16:16-v32:32:32-v64:64:64-v128:128:128-n16:32:64"


target triple = "nvptx64-unknown-cuda"

define void @KER10690154780260397150 (
float* %in0,
i32 %dim00,i32 %dim10,i32 %dim20,i32 %dim30,
i32 %str10,i32 %str20,i32 %str30,
float %val1, 
float* %out,
i32 %ostr0, i32 %ostr1, i32 %ostr2, i32 %ostr3,
i32 %odim0, i32 %odim1, i32 %odim2, i32 %odim3,
i32 %blkx, i32 %blky, i32 %ndims) {

entry:

%tidx = call i32 @llvm.nvvm.read.ptx.sreg.tid.x()
%bdmx = call i32 @llvm.nvvm.read.ptx.sreg.ntid.x()
%bidx = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.x()
%bidy = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.y()
%gdmx = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.x()


%tidy = call i32 @llvm.nvvm.read.ptx.sreg.tid.y()
%bdmy = call i32 @llvm.nvvm.read.ptx.sreg.ntid.y()
%bidz = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.z()
%gdmy = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.y()
%bidzy = mul i32 %bidz, %gdmy
%bidyz = add i32 %bidzy, %bidy
%blk_x = alloca i32, align 4
%blk_y = alloca i32, align 4
%id_3 = alloca i32, align 4
%id_2 = alloca i32, align 4
store i32 %bidx, i32* %blk_x, align 4
store i32 %bidyz, i32* %blk_y, align 4
store i32 0, i32* %id_2, align 4
store i32 0, i32* %id_3, align 4
%two = alloca i32, align 4
store i32 2, i32* %two, align 4
%twoval = load i32, i32* %two, align 4
%is34 = icmp sgt i32 %ndims, %twoval
br i1 %is34, label %do34, label %do2

do34:
%id2t = sdiv i32 %bidx, %blkx
store i32 %id2t, i32* %id_2, align 4
%id2m = mul i32 %id2t, %blkx
%blk_xx = sub i32 %bidx, %id2m
store i32 %blk_xx, i32* %blk_x, align 4
%three = alloca i32, align 4
store i32 3, i32* %three, align 4
%threeval = load i32, i32* %three, align 4
%is4 = icmp sgt i32 %ndims, %threeval
br i1 %is4, label %do4, label %do2

do4:
%id3t = sdiv i32 %bidyz, %blky
store i32 %id3t, i32* %id_3, align 4
%id3m = mul i32 %id3t, %blky
%blk_yy = sub i32 %bidyz, %id3m
store i32 %blk_yy, i32* %blk_y, align 4
br label %do2

do2:
%id2 = load i32, i32* %id_2, align 4
%id3 = load i32, i32* %id_3, align 4
%tmp_x = load i32, i32* %blk_x, align 4
%id0m = mul i32 %tmp_x, %bdmx
%id0 = add i32 %tidx, %id0m
%tmp_y = load i32, i32* %blk_y, align 4
%id1m = mul i32 %tmp_y, %bdmy
%id1 = add i32 %tidy, %id1m


%off3o = mul i32 %id3, %ostr3
%off2o = mul i32 %id2, %ostr2
%off1o = mul i32 %id1, %ostr1
%off23o = add i32 %off3o, %off2o
%off123o = add i32 %off23o, %off1o
%idxa = add i32 %off123o, %id0
%idx = sext i32 %idxa to i64


%cmp3 = icmp slt i32 %id3, %odim3
%cmp2 = icmp slt i32 %id2, %odim2
%cmp1 = icmp slt i32 %id1, %odim1
%cmp0 = icmp slt i32 %id0, %odim0
br i1 %cmp3, label %check2, label %end

check2:
br i1 %cmp2, label %check1, label %end

check1:
br i1 %cmp1, label %check0, label %end

check0:
br i1 %cmp0, label %core, label %end

end:

ret void

core:

%b30 = icmp slt i32 %id3, %dim30
%b20 = icmp slt i32 %id2, %dim20
%b10 = icmp slt i32 %id1, %dim10
%b00 = icmp slt i32 %id0, %dim00
%c30 = zext i1 %b30 to i32
%c20 = zext i1 %b20 to i32
%c10 = zext i1 %b10 to i32
%c00 = zext i1 %b00 to i32
%d30 = mul i32 %c30, %id3
%d20 = mul i32 %c20, %id2
%d10 = mul i32 %c10, %id1
%d00 = mul i32 %c00, %id0
%off3i0 = mul i32 %d30, %str30
%off2i0 = mul i32 %d20, %str20
%off1i0 = mul i32 %d10, %str10
%off23i0 = add i32 %off2i0, %off3i0
%off123i0 = add i32 %off23i0, %off1i0
%idxa0 = add i32 %off123i0, %d00
%idx0 = sext i32 %idxa0 to i64

%inIdx0 = getelementptr inbounds float, float* %in0, i64 %idx0
%val0 = load float, float* %inIdx0

%val2 = call float @_Z6___mulff(float %val0, float %val1)
%outIdx = getelementptr inbounds float, float* %out, i64 %idx
store float %val2, float* %outIdx

ret void

}

declare float @_Z6___mulff(float , float)

declare i32 @llvm.nvvm.read.ptx.sreg.tid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.tid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ntid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ntid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.y() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.z() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.x() nounwind readnone
declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.y() nounwind readnone

!nvvm.annotations = !{!1}
!1 = !{void (
float*,
i32, i32, i32, i32,
i32, i32, i32,
float,
float*,
i32, i32, i32, i32,
i32, i32, i32, i32,
i32, i32, i32
)* @KER10690154780260397150,
 !"kernel", i32 1}
!nvvmir.version = !{!2}
!2 = !{i32 2, i32 0}
)IR";

// Nodes are numbered in the text: a is 0, b is 1 and the sum is 2, hence %in0, %in1 and %val2. The
// linear shape uses one flat index for the inputs and the output, (bidy * gdmx + bidx) * bdmx +
// tidx, so the inputs bring no extents or strides. A thread whose index reaches the product of the
// output extents returns without a store: for 10 elements on a block of 256, threads 10 to 255 do
// nothing.
TEST(JitKernelText, LinearShapeGolden) {
    // Uninitialised stack arrays are enough, because the test only builds text and launches
    // nothing. Buffers appear in the text as pointer parameters, never as addresses or element
    // values.
    float a[10], b[10];
    NodeHandle sum = binary<float, float>("___add", buffer(a), buffer(b), 0);
    // The name carries its leading @ and lands in the text twice, in the define line and in the
    // annotation that marks the function as a kernel. The golden therefore pins the name too: a
    // change in how names are formed fails here even if the body stays the same.
    const std::string name = cuda::jitKernelName(sum.get(), true);
    // The match is exact down to blank lines and spacing, so a deliberate change to the emitted
    // text has to be repeated in the golden.
    EXPECT_EQ(cuda::jitKernelSource(name, sum.get(), true), kLinearSum);
}

// The general shape recovers four indices from the block position. With more than two dimensions,
// id2 is bidx / blkx and the remainder is the block column: for blkx 4, bidx 9 gives id2 = 2 and
// column 1, so on blocks 32 wide id0 starts at 32. Dimension 3 is split off the y axis in the same
// way by blky, and only when ndims exceeds 3.
TEST(JitKernelText, GeneralShapeGolden) {
    float a[20];
    // Strides and extents reach the kernel as i32 parameters, so their numbers are not in the
    // golden. The text multiplies an index by 0 once it passes the input's extent: with extent 1
    // in dimension 1, id1 = 3 gives c10 = 0 and reads row 0 again, which is how a short operand is
    // broadcast.
    const dim_t strides[4] = {2, 20, 20, 20};
    // The scalar is node 1 and arrives by value as float %val1. It needs no load, and the constant
    // 2.0 does not show up in the text.
    NodeHandle mul =
        binary<float, float>("___mul", buffer(a, 5, 1, 1, 1, false, strides), scalar(2.0f), 2);
    // The flag has to be the same in both calls, so that the name and the source describe the same
    // kernel shape; false asks for the general one.
    const std::string name = cuda::jitKernelName(mul.get(), false);
    EXPECT_EQ(cuda::jitKernelSource(name, mul.get(), false), kGeneralScaled);
}

// A tree that is a single buffer has no operation at its root, so the value to store is the leaf's
// own %val0 rather than the result of a call.
TEST(JitKernelText, SingleLeafCopiesIntoTheOutput) {
    double a[10];
    NodeHandle leaf = buffer(a);
    const std::string name = cuda::jitKernelName(leaf.get(), true);
    // Only fragments are searched for here, since the header, index code and declarations around
    // them are already fixed by the goldens.
    const std::string text = cuda::jitKernelSource(name, leaf.get(), true);
    EXPECT_NE(text.find("%val0 = load double, double* %inIdx0\n"), std::string::npos);
    EXPECT_NE(text.find("store double %val0, double* %outIdx\n"), std::string::npos);
    // The thread and block registers are also read through calls, but those return i32. A call
    // returning double could only be an operation applied to the element, which a plain copy must
    // not contain.
    EXPECT_EQ(text.find("call double"), std::string::npos);
}

}  // namespace
