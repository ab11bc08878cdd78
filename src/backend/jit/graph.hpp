// Walks over the expression graphs of both backends' JIT. A graph is a DAG:
// an operand may be shared by several parents, so walks that followed every
// path would take time exponential in the depth. Every walk here visits each
// node once, through one post-order list (operands before their parents,
// each node at its first visit), as LLVM's post_order does.
//
// NodeT provides `const std::vector<std::shared_ptr<NodeT>> &operands() const`
// (empty for leaves).
#pragma once

#include <ql/defines.h>

#include <unordered_set>
#include <utility>
#include <vector>

namespace common {
namespace jit {

template <typename NodeT>
std::vector<NodeT *> postOrder(NodeT *root) {
    std::vector<NodeT *> order;
    if (!root) return order;
    std::unordered_set<const NodeT *> seen;
    // Each frame: a node and the index of its next operand to visit.
    std::vector<std::pair<NodeT *, size_t>> stack;
    seen.insert(root);
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
        auto &top = stack.back();
        const auto &operands = top.first->operands();
        if (top.second < operands.size()) {
            NodeT *next = operands[top.second++].get();
            if (next && seen.insert(next).second) stack.emplace_back(next, 0);
            continue;
        }
        order.push_back(top.first);
        stack.pop_back();
    }
    return order;
}

// What the tree under root holds: its nodes, its buffer leaves and the bytes
// those leaves keep alive, each node counted once. NodeT provides
// `unsigned leafBuffers() const` and `unsigned leafBytes() const` (0 for
// nodes that hold no buffer).
struct TreeSize {
    unsigned nodes = 0;
    unsigned buffers = 0;
    unsigned bytes = 0;
};

template <typename NodeT>
TreeSize measure(NodeT *root) {
    TreeSize size;
    for (NodeT *node : postOrder(root)) {
        size.nodes += 1;
        size.buffers += node->leafBuffers();
        size.bytes += node->leafBytes();
    }
    return size;
}

// Whether every leaf under root can be read at the output's linear index for
// an output of dims. NodeT provides `bool leafLinear(const dim_t *dims) const`
// (true for nodes without a buffer).
template <typename NodeT, typename Dims>
bool linearAccess(const NodeT *root, const Dims &dims) {
    for (NodeT *node : postOrder(const_cast<NodeT *>(root)))
        if (!node->leafLinear(dims)) return false;
    return true;
}

// The graph side of a backend's JIT node class NodeT (which derives from
// GraphNode<NodeT, Ptr> and has a public resetMarks()): the operands and
// leaf facts the walks read, and the walks that write no kernel text.
template <typename NodeT, typename Ptr>
class GraphNode {
    NodeT *self() { return static_cast<NodeT *>(this); }
    const NodeT *self() const { return static_cast<const NodeT *>(this); }

  public:
    virtual ~GraphNode() = default;

    virtual const std::vector<Ptr> &operands() const {
        static const std::vector<Ptr> none;
        return none;
    }
    virtual unsigned leafBuffers() const { return 0; }
    virtual unsigned leafBytes() const { return 0; }
    virtual bool leafLinear(const dim_t *) const { return true; }

    // Clears the marks of every node of the tree.
    void clearMarks() {
        for (NodeT *node : postOrder(self())) node->resetMarks();
    }
    // Whether every buffer of the tree can be read at the output's linear
    // index for an output of dims.
    bool linearAccess(const dim_t dims[4]) const { return jit::linearAccess(self(), dims); }
    // Adds the tree's nodes, buffer leaves and their bytes, each node once.
    void measureTree(unsigned &nodes, unsigned &buffers, unsigned &bytes) {
        const TreeSize size = measure(self());
        nodes += size.nodes;
        buffers += size.buffers;
        bytes += size.bytes;
    }
};

}  // namespace jit
}  // namespace common
