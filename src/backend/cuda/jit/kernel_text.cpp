// The kernel name and the NVVM IR text of a fused element-wise kernel: the
// NVVM IR pieces of the shared kernel-text driver (jit/kernel_writer.hpp).
// The fixed frame is written here; the nodes write their parameters, index
// code and statements into it.
#include <jit/kernel_text.hpp>

#include <core/c_locale.hpp>
#include <jit/Node.hpp>
#include <jit/kernel_writer.hpp>
#include <core/util.hpp>

#include <sstream>

namespace cuda {

// Builds the NVVM IR of a fused kernel by joining fixed text with text the tree's nodes write, and
// derives the kernel's name by hashing the tree's name text. The stages of IrWriter append to one
// stream, and each picks up where the last stopped, so they have to run as open, params, prologue,
// index, statements, store, finish. Parameter types and callee declarations gathered on the way
// are held back until the function body is closed. The source uses node ids, so the name text,
// which numbers the tree, has to be made first.
const char *const kIrHeader =
    "target datalayout = \"e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-"
    "f32:32:32-f64:64:64-v16:16:16-v32:32:32-v64:64:64-v128:128:128-n16:32:64\"\n\n\n"
    "target triple = \"nvptx64-unknown-cuda\"\n\n";

// Covers the five registers kIrEntryRegisters reads and the four that kGeneralIndex adds; a linear
// kernel leaves those four uncalled. A register read by new index text must be declared here too,
// or the module does not verify.
const char *const kIrIntrinsics =
    "declare i32 @llvm.nvvm.read.ptx.sreg.tid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.tid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ntid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.y() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.ctaid.z() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.x() nounwind readnone\n"
    "declare i32 @llvm.nvvm.read.ptx.sreg.nctaid.y() nounwind readnone\n"
    "\n";

// Both index texts use these values without defining them, so they must come first in the body.
// The block stays open: the index text that follows continues it.
const char *const kIrEntryRegisters =
    "entry:\n\n"
    "%tidx = call i32 @llvm.nvvm.read.ptx.sreg.tid.x()\n"
    "%bdmx = call i32 @llvm.nvvm.read.ptx.sreg.ntid.x()\n"
    "%bidx = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.x()\n"
    "%bidy = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.y()\n"
    "%gdmx = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.x()\n";

namespace {

// Follows the output pointer in the signature and opens the body with its brace. The launch must
// pass its arguments in this order, and the types must match kOutputParamTypes one for one. Linear
// and general kernels share the list, though the linear index reads only the four extents.
const char *const kOutputParams =
    "i32 %ostr0, i32 %ostr1, i32 %ostr2, i32 %ostr3,\n"
    "i32 %odim0, i32 %odim1, i32 %odim2, i32 %odim3,\n"
    "i32 %blkx, i32 %blky, i32 %ndims) {\n\n";

// One global index over the whole grid, one bound over the element count.
const char *const kLinearIndex =
    "%boff = mul i32 %bidy, %gdmx\n"
    "%bid  = add i32 %boff, %bidx\n"
    "%goff = mul i32 %bid , %bdmx\n"
    "%gid  = add i32 %goff ,%tidx\n"
    "%idx  = sext i32 %gid to i64\n"
    "%el1  = mul i32 %odim0, %odim1\n"
    "%el2  = mul i32 %el1  , %odim2\n"
    "%el3  = mul i32 %el2  , %odim3\n"
    "%cmp0 = icmp slt i32 %gid, %el3\n";

// Four coordinates from a grid that holds blkx blocks per index of dimension
// 2 along x and blky blocks per index of dimension 3 along y. A y extent
// beyond the device's limit is folded over z: the block row is
// ctaid.z * nctaid.y + ctaid.y ("%bidyz"), rows past the output are bounded
// by the checks below.
const char *const kGeneralIndex =
    "%tidy = call i32 @llvm.nvvm.read.ptx.sreg.tid.y()\n"
    "%bdmy = call i32 @llvm.nvvm.read.ptx.sreg.ntid.y()\n"
    "%bidz = call i32 @llvm.nvvm.read.ptx.sreg.ctaid.z()\n"
    "%gdmy = call i32 @llvm.nvvm.read.ptx.sreg.nctaid.y()\n"
    "%bidzy = mul i32 %bidz, %gdmy\n"
    "%bidyz = add i32 %bidzy, %bidy\n"
    "%blk_x = alloca i32, align 4\n"
    "%blk_y = alloca i32, align 4\n"
    "%id_3 = alloca i32, align 4\n"
    "%id_2 = alloca i32, align 4\n"
    "store i32 %bidx, i32* %blk_x, align 4\n"
    "store i32 %bidyz, i32* %blk_y, align 4\n"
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
    "%id3t = sdiv i32 %bidyz, %blky\n"
    "store i32 %id3t, i32* %id_3, align 4\n"
    "%id3m = mul i32 %id3t, %blky\n"
    "%blk_yy = sub i32 %bidyz, %id3m\n"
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
    "%id1 = add i32 %tidy, %id1m\n"
    "\n\n"
    "%off3o = mul i32 %id3, %ostr3\n"
    "%off2o = mul i32 %id2, %ostr2\n"
    "%off1o = mul i32 %id1, %ostr1\n"
    "%off23o = add i32 %off3o, %off2o\n"
    "%off123o = add i32 %off23o, %off1o\n"
    "%idxa = add i32 %off123o, %id0\n"
    "%idx = sext i32 %idxa to i64\n"
    "\n\n"
    "%cmp3 = icmp slt i32 %id3, %odim3\n"
    "%cmp2 = icmp slt i32 %id2, %odim2\n"
    "%cmp1 = icmp slt i32 %id1, %odim1\n"
    "%cmp0 = icmp slt i32 %id0, %odim0\n"
    "br i1 %cmp3, label %check2, label %end\n"
    "\ncheck2:\n"
    "br i1 %cmp2, label %check1, label %end\n"
    "\ncheck1:\n"
    "br i1 %cmp1, label %check0, label %end\n"
    "\ncheck0:\n";

// Both index texts end in an open block with %cmp0 defined, and this branch closes it. Threads
// outside the output return at once. The text stops after the core label, so everything the nodes
// write runs only for threads inside the bounds.
const char *const kExit =
    "br i1 %cmp0, label %core, label %end\n"
    "\n"
    "end:\n\n"
    "ret void\n"
    "\n"
    "core:\n\n";

// Eleven types for the eleven parameters of kOutputParams; the annotation in finish spells out the
// function's type, which must equal the defined one.
const char *const kOutputParamTypes =
    "i32, i32, i32, i32,\n"
    "i32, i32, i32, i32,\n"
    "i32, i32, i32\n";

// The NVVM IR pieces of a fused kernel. The parameter types are collected
// for the kernel annotation, the device function declarations for the end.
struct IrWriter {
    common::TextStream kernel;
    common::TextStream paramTypes;
    // Filled while the statements are written and printed by finish, because a declaration cannot
    // stand inside a function body.
    JIT::DeclarationSet decls;

    void open(const std::string &name, JIT::Node &) {
        kernel << kIrHeader << "define void " << name << " ("
               << "\n";
    }
    // The nodes must end each parameter, and each type, with a comma, since the output pointer is
    // appended directly after them in both lists.
    void params(JIT::Node &root, bool linear) { root.declareParams(kernel, paramTypes, linear); }
    void prologue(const std::string &, JIT::Node &root, bool linear) {
        kernel << root.typeName() << "* %out,\n" << kOutputParams;
        // Linear example: block (2, 1) in a grid 4 wide with 256 threads a block gives thread 5
        // the index (1 * 4 + 2) * 256 + 5 = 1541. General example: with ndims 3, blkx 2 and 32
        // threads along x, block 5 gives id2 = 5 / 2 = 2 and block 1 within it, so thread 3 has
        // id0 = 3 + 1 * 32 = 35. Both compute in i32 and widen only the result, so indices and
        // element counts must fit 32 bits.
        kernel << kIrEntryRegisters << "\n\n" << (linear ? kLinearIndex : kGeneralIndex) << kExit;
    }
    void index(JIT::Node &root, bool linear) { root.emitIndexCode(kernel, linear); }
    void statements(JIT::Node &root, bool linear) { root.emitCalls(kernel, decls, linear); }
    void store(JIT::Node &root) {
        const std::string &type = root.typeName();
        // The value register is named after the root's id, so the statements must already have
        // defined it. The return ends the core block and the brace ends the function.
        kernel << "%outIdx = getelementptr inbounds " << type << ", " << type
               << "* %out, i64 %idx\n"
               << "store " << type << " %val" << root.id() << ", " << type << "* %outIdx\n"
               << "\nret void\n"
               << "\n}\n\n";
    }
    std::string finish(const std::string &name, JIT::Node &root) {
        const std::string &type = root.typeName();
        for (const auto &decl : decls) kernel << decl.first << "\n";
        kernel << kIrIntrinsics;
        // The annotation marks the function as a kernel; without it the function would be an
        // ordinary device function that cannot be launched.
        kernel << "!nvvm.annotations = !{!1}\n"
               << "!1 = !{void (\n"
               << paramTypes.str() << type << "*,\n"
               << kOutputParamTypes << ")* " << name << ",\n "
               << "!\"kernel\", i32 1}\n"
               << "!nvvmir.version = !{!2}\n"
               << "!2 = !{i32 2, i32 0}\n";
        return kernel.str();
    }
};

}  // namespace

std::uint64_t hashNameText(const std::string &text) {
    std::uint64_t seed = 0;
    for (char c : text) {
        // Going through signed char makes bytes from 0x80 up sign-extend to 64 bits whether or not
        // plain char is signed on the host, so a text has the same hash on every platform.
        std::uint64_t v =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        // The arithmetic wraps modulo 2^64. For the one-character text "L" (76) the seed is still
        // 0, so the result is 76 + 2654435769 = 2654435845, and kernelNameOf returns
        // "@KER2654435845".
        seed ^= v + 0x9e3779b9u + (seed << 6) + (seed >> 2);
    }
    return seed;
}

std::string jitNameText(JIT::Node *root, bool linear) {
    return common::jit::nameText(root, linear);
}

std::string kernelNameOf(const std::string &nameText) {
    return "@KER" + common::toDecimalString(hashNameText(nameText));
}

std::string jitKernelName(JIT::Node *root, bool linear) {
    return kernelNameOf(jitNameText(root, linear));
}

std::string jitKernelSource(std::string name, JIT::Node *root, bool linear) {
    // A fresh writer for each kernel, so no parameter types or declarations carry over from
    // another one.
    return common::jit::writeKernel(IrWriter(), name, *root, linear);
}

}  // namespace cuda
