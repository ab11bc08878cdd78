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

#include <cstddef>

#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace common {
namespace jit {

namespace detail {

// A list whose first N entries live inside the object; beyond them it moves
// to the heap. A walk runs for every node an expression builds, and the
// graphs of most expressions have a few nodes, so most walks allocate nothing.
// T is trivial (a pointer or a plain struct), so the inline part costs nothing
// to set up.
template <typename T, size_t N>
class ShortList {
    static_assert(std::is_trivial<T>::value, "ShortList holds trivial values only");
    T inline_[N];
    std::vector<T> heap_;
    size_t size_ = 0;
    bool spilled_ = false;

  public:
    void push_back(const T &v) {
        if (!spilled_) {
            if (size_ < N) {
                inline_[size_++] = v;
                return;
            }
            heap_.assign(inline_, inline_ + size_);
            spilled_ = true;
        }
        heap_.push_back(v);
        ++size_;
    }
    void pop_back() {
        --size_;
        if (spilled_) heap_.pop_back();
    }
    T *begin() { return spilled_ ? heap_.data() : inline_; }
    T *end() { return begin() + size_; }
    T &back() { return begin()[size_ - 1]; }
    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
};

// The nodes a walk has met: a linear scan while they are few, a hash set
// once there are more.
template <typename NodeT>
class SeenSet {
    static constexpr size_t kScan = 32;
    ShortList<const NodeT *, kScan> few_;
    std::unordered_set<const NodeT *> many_;

  public:
    // Whether node is new (and records it).
    bool insert(const NodeT *node) {
        if (few_.size() < kScan) {
            for (const NodeT *seen : few_)
                if (seen == node) return false;
            few_.push_back(node);
            if (few_.size() == kScan) many_.insert(few_.begin(), few_.end());
            return true;
        }
        return many_.insert(node).second;
    }
};

}  // namespace detail

// Calls visit(node) for each node under root once, operands before their
// parents, each node at its first visit.
template <typename NodeT, typename Visit>
void visitPostOrder(NodeT *root, Visit &&visit) {
    if (!root) return;
    detail::SeenSet<NodeT> seen;
    // Each frame: a node and the index of its next operand to visit.
    struct Frame {
        NodeT *node;
        size_t next;
    };
    detail::ShortList<Frame, 32> stack;
    seen.insert(root);
    stack.push_back({root, 0});
    while (!stack.empty()) {
        Frame &top = stack.back();
        const auto &operands = top.node->operands();
        if (top.next < operands.size()) {
            NodeT *next = operands[top.next++].get();
            if (next && seen.insert(next)) stack.push_back({next, 0});
            continue;
        }
        NodeT *done = top.node;
        stack.pop_back();
        visit(done);
    }
}

template <typename NodeT>
std::vector<NodeT *> postOrder(NodeT *root) {
    std::vector<NodeT *> order;
    visitPostOrder(root, [&](NodeT *node) { order.push_back(node); });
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
    visitPostOrder(root, [&](NodeT *node) {
        size.nodes += 1;
        size.buffers += node->leafBuffers();
        size.bytes += node->leafBytes();
    });
    return size;
}

// Whether every leaf under root can be read at the output's linear index for
// an output of dims. NodeT provides `bool leafLinear(const dim_t *dims) const`
// (true for nodes without a buffer).
template <typename NodeT, typename Dims>
bool linearAccess(const NodeT *root, const Dims &dims) {
    bool linear = true;
    visitPostOrder(const_cast<NodeT *>(root), [&](NodeT *node) { linear = linear && node->leafLinear(dims); });
    return linear;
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
        visitPostOrder(self(), [](NodeT *node) { node->resetMarks(); });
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
