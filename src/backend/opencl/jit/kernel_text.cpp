// Naming a fused kernel and writing its OpenCL C text: the OpenCL C pieces
// of the shared kernel-text driver (jit/kernel_writer.hpp).
#include "jit/jit.hpp"

#include <core/c_locale.hpp>
#include <jit/graph.hpp>
#include <jit/kernel_writer.hpp>

#include <sstream>

namespace opencl {

// 64-bit FNV-1a over the bytes of text. The loop variable is unsigned char, so bytes above 127
// enter as 128 to 255 and are not sign-extended into the upper bits of h.
uint64_t foldedHash(const std::string &text) {
    uint64_t h = 14695981039346656037ULL;
    for (unsigned char b : text) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    // Mixes the upper half into the lower one; the upper 32 bits are returned unchanged, so the
    // result still spans 64 bits.
    return h ^ (h >> 32);
}

void writeJitNameText(std::string &text, JIT::Node *node, JitShape shape) {
    // Indexed by the enumerator's value, so the letters must stay in the order in which JitShape
    // declares its shapes, and a new shape needs its own letter here.
    const char letter[] = {'L', 'G', 'R', 'F'};
    common::jit::writeNameText(text, node, letter[static_cast<int>(shape)]);
}

std::string jitNameText(JIT::Node *node, JitShape shape) {
    std::string text;
    writeJitNameText(text, node, shape);
    return text;
}

bool usesDouble(JIT::Node *node) {
    // Looks at every node, not just the root: an expression with a float result may still compute
    // in double further down.
    for (JIT::Node *n : common::jit::postOrder(node))
        if (n->typeName() == "double" || n->typeName() == "double2") return true;
    return false;
}

std::string kernelNameOf(const std::string &nameText) {
    return "KER" + std::to_string(foldedHash(nameText));
}

std::string jitKernelName(JIT::Node *node, bool linear, bool &isDouble) {
    isDouble = usesDouble(node);
    return kernelNameOf(jitNameText(node, linear));
}

JitLeaves jitLeaves(JIT::Node *node, const dim_t dims[4]) {
    JitLeaves leaves;
    // One walk settles all three answers. Each flag can only go from true to false, so a single
    // unsuitable leaf decides for the whole tree, and && stops asking about a flag once it is
    // cleared.
    common::jit::visitPostOrder(node, [&](JIT::Node *n) {
        leaves.linear = leaves.linear && n->leafLinear(dims);
        leaves.spanDim0 = leaves.spanDim0 && n->leafSpansDim0(dims);
        leaves.fitIndex32 = leaves.fitIndex32 && n->leafFitsIndex32();
    });
    return leaves;
}

JitShape jitShape(const JitLeaves &leaves, const dim_t dims[4], bool cpuDevice, bool denseOutput) {
    // A single running index is enough only when the output and every leaf are dense; this case is
    // therefore tested first, whatever the length of dimension 0.
    if (denseOutput && leaves.linear) return cpuDevice ? JitShape::flat : JitShape::linear;
    // Lines shorter than this run faster one work-item per element.
    constexpr dim_t kShortestLoopedLine = 16;
    // On a CPU device, dims[0] = 15 gives general, while 16 gives rows if every leaf spans
    // dimension 0. Other devices never get rows.
    if (!cpuDevice || dims[0] < kShortestLoopedLine) return JitShape::general;
    return leaves.spanDim0 ? JitShape::rows : JitShape::general;
}

JitShape jitShape(JIT::Node *node, const dim_t dims[4], bool cpuDevice, bool denseOutput) {
    return jitShape(jitLeaves(node, dims), dims, cpuDevice, denseOutput);
}

namespace {

void writeLinearPrologue(std::ostream &text) {
    // Numbers the work-items group by group. With 4 groups along dimension 0 and a local size of
    // 32 x 1, local id 5 of group (2, 1) has groupId 1 * 4 + 2 = 6 and idx 6 * 32 + 5 = 197. Local
    // dimension 1 does not enter threadId, so indices are distinct only if its size is 1.
    text << "uint groupId  = get_group_id(1) * get_num_groups(0) + get_group_id(0);"
         << "\n"
         << "uint threadId = get_local_id(0);"
         << "\n"
         << "int idx = groupId * get_local_size(0) * get_local_size(1) + threadId;"
         << "\n"
         << "if (idx >= oInfo.dims[3] * oInfo.strides[3]) return;"
         << "\n";
}

// One work-item per element along launch dimension 0; the work-items past
// the last element, which fill the last work-group, return.
void writeFlatPrologue(std::ostream &text) {
    text << "int idx = get_global_id(0);"
         << "\n"
         << "if (idx >= oInfo.dims[3] * oInfo.strides[3]) return;"
         << "\n";
}

// Maps the work items onto the four output dimensions: along launch
// dimension 0, groups_0 blocks of dimension 0 per index of dimension 2;
// along launch dimension 1, groups_1 blocks of dimension 1 per index of
// dimension 3.
void writeGeneralPrologue(std::ostream &text) {
    // With groups_0 = 4 and a local size of 32, local id 5 of group 9 gets id2 = 9 / 4 = 2, block
    // 9 - 2 * 4 = 1 and id0 = 5 + 1 * 32 = 37. Up to two dimensions the global ids serve directly.
    // The range is rounded up to whole groups, hence the cond test before anything is stored.
    text << "uint id0 = 0, id1 = 0, id2 = 0, id3 = 0;\n"
         << "if (num_odims > 2) {\n"
         << "id2 = get_group_id(0) / groups_0;"
         << "\n"
         << "id0 = get_group_id(0) - id2 * groups_0;"
         << "\n"
         << "id0 = get_local_id(0) + id0 * get_local_size(0);"
         << "\n"
         << "if (num_odims > 3) {\n"
         << "id3 = get_group_id(1) / groups_1;"
         << "\n"
         << "id1 = get_group_id(1) - id3 * groups_1;"
         << "\n"
         << "id1 = get_local_id(1) + id1 * get_local_size(1);"
         << "\n"
         << "} else {\n"
         << "id1 = get_global_id(1);"
         << "\n"
         << "}\n"
         << " } else {\n"
         << "id3 = 0;"
         << "\n"
         << "id2 = 0;"
         << "\n"
         << "id1 = get_global_id(1);"
         << "\n"
         << "id0 = get_global_id(0);"
         << "\n"
         << "}\n"
         << "bool cond = "
         << "\n"
         << "id0 < oInfo.dims[0] && "
         << "\n"
         << "id1 < oInfo.dims[1] && "
         << "\n"
         << "id2 < oInfo.dims[2] && "
         << "\n"
         << "id3 < oInfo.dims[3];"
         << "\n\n"
         << "if (!cond) return;"
         << "\n\n"
         << "int idx = "
         << "oInfo.strides[3] * id3 + oInfo.strides[2] * id2 + "
         << "oInfo.strides[1] * id1 + id0 + oInfo.offset;"
         << "\n\n";
}

// One work-item per line along dimension 0 (lines numbered along dimensions
// 1, 2 and 3), then a loop over the line, which the store closes.
void writeRowsPrologue(std::ostream &text) {
    text << "int line = get_global_id(0);\n"
         << "if (line >= oInfo.dims[1] * oInfo.dims[2] * oInfo.dims[3]) return;\n"
         << "int id1 = line % oInfo.dims[1];\n"
         << "int id2 = (line / oInfo.dims[1]) % oInfo.dims[2];\n"
         << "int id3 = line / (oInfo.dims[1] * oInfo.dims[2]);\n"
         << "int lineStart = oInfo.strides[3] * id3 + oInfo.strides[2] * id2 + "
         << "oInfo.strides[1] * id1 + oInfo.offset;\n"
         << "for (int id0 = 0; id0 < oInfo.dims[0]; id0++) {\n"
         << "int idx = lineStart + id0;\n\n";
}

// The OpenCL C pieces of a fused kernel.
struct OpenClWriter {
    JitShape shape;
    // Every piece appends to this one stream, so the text is valid only if they run in the order
    // open, params, prologue, index, statements, store, finish.
    common::TextStream text;

    void open(const std::string &name, JIT::Node &) {
        text << "__kernel void"
             << "\n"
             << name << "("
             << "\n";
    }
    // The leaves' parameters come before out in the list, so each declaration has to leave a
    // trailing comma for the prologue to continue from.
    void params(JIT::Node &root, bool) { root.declareParams(text); }
    void prologue(const std::string &, JIT::Node &root, bool linear) {
        text << "__global " << root.typeName() << " *out, KParam oInfo,"
             << "\n"
             << "uint groups_0, uint groups_1, uint num_odims)"
             << "\n"
             << "{"
             << "\n\n";
        // jitKernelSource passes linear as shape == JitShape::linear, so the final else is reached
        // by the general shape alone.
        if (linear) {
            writeLinearPrologue(text);
        } else if (shape == JitShape::flat) {
            writeFlatPrologue(text);
        } else if (shape == JitShape::rows) {
            writeRowsPrologue(text);
        } else {
            writeGeneralPrologue(text);
        }
    }
    void index(JIT::Node &root, bool) { root.emitIndexCode(text, shape); }
    void statements(JIT::Node &root, bool) { root.emitCalls(text); }
    void store(JIT::Node &root) {
        text << "\n"
             << "out[idx] = val" << root.id() << ";"
             << "\n";
        // Closes the loop over id0 that writeRowsPrologue left open; the brace after it ends the
        // kernel body.
        if (shape == JitShape::rows) text << "}\n";
        text << "}"
             << "\n";
    }
    std::string finish(const std::string &, JIT::Node &) { return text.str(); }
};

}  // namespace

std::string jitKernelSource(std::string name, JIT::Node *node, JitShape shape) {
    // Aggregate initialisation: the values follow the member order of OpenClWriter, shape and then
    // an empty stream.
    return common::jit::writeKernel(OpenClWriter{shape, {}}, name, *node,
                                    shape == JitShape::linear);
}

}  // namespace opencl
