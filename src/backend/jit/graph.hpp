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
#include <string>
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
// parents, each node at its first visit. A node for which skip(node) holds is
// left out together with the part of the tree only it reaches.
template <typename NodeT, typename Visit, typename Skip>
void visitPostOrder(NodeT *root, Visit &&visit, Skip &&skip) {
    if (!root || skip(root)) return;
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
            if (next && !skip(next) && seen.insert(next)) stack.push_back({next, 0});
            continue;
        }
        NodeT *done = top.node;
        stack.pop_back();
        visit(done);
    }
}

template <typename NodeT, typename Visit>
void visitPostOrder(NodeT *root, Visit &&visit) {
    visitPostOrder(root, visit, [](const NodeT *) { return false; });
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
    visitPostOrder(const_cast<NodeT *>(root),
                   [&](NodeT *node) { linear = linear && node->leafLinear(dims); });
    return linear;
}

// Whether some leaf under root reads the buffer at address buffer. NodeT
// provides `const void *leafBuffer() const` (null for nodes without a
// buffer).
template <typename NodeT>
bool readsBuffer(const NodeT *root, const void *buffer) {
    bool reads = false;
    visitPostOrder(const_cast<NodeT *>(root),
                   [&](NodeT *node) { reads = reads || node->leafBuffer() == buffer; });
    return reads;
}

// The walks of one evaluation that each node does once, in this order:
// numbering, its kernel-name tag, its kernel parameters, its index code, its
// statement, and its kernel arguments.
enum class Walk : unsigned { number, tag, params, index, statement, args };

// The common part of a backend's JIT node class NodeT (which derives from
// GraphNode<NodeT, Ptr>): the node's type name in the kernel language, its
// type letter in kernel names, its number, one mark per walk, and the walks.
//
// A walk visits the nodes of the tree not yet marked for it, operands first,
// each once, and marks them; marks stay set until clearMarks, so a node that
// several parents share writes its part once. The text walks call the
// backend's own piece of each node with the walk's arguments:
//   appendNameTag(out...)  -> writeTag(out...)
//   declareParams(out...)  -> writeParams(out...)
//   emitIndexCode(out...)  -> writeIndex(out...)
//   emitCalls(out...)      -> writeStatement(out...)
//   pushArgs(out...)       -> pushOwnArgs(out...)
template <typename NodeT, typename Ptr>
class GraphNode {
    std::string typeName_;
    std::string typeLetter_;
    int id_ = -1;
    unsigned marks_ = 0;

    NodeT *self() { return static_cast<NodeT *>(this); }
    const NodeT *self() const { return static_cast<const NodeT *>(this); }
    static constexpr unsigned bit(Walk w) { return 1u << static_cast<unsigned>(w); }

  protected:
    // Calls piece(node) for every node not yet marked for w, then marks it.
    template <typename Piece>
    void walk(Walk w, Piece &&piece) {
        visitPostOrder(
            self(),
            [&](NodeT *node) {
                piece(*node);
                node->marks_ |= bit(w);
            },
            [w](const NodeT *node) { return node->marked(w); });
    }

  public:
    GraphNode() = default;
    GraphNode(std::string typeName, std::string typeLetter)
        : typeName_(std::move(typeName)), typeLetter_(std::move(typeLetter)) {}
    GraphNode(const GraphNode &) = delete;
    GraphNode &operator=(const GraphNode &) = delete;
    virtual ~GraphNode() = default;

    virtual const std::vector<Ptr> &operands() const {
        static const std::vector<Ptr> none;
        return none;
    }
    virtual unsigned leafBuffers() const { return 0; }
    virtual unsigned leafBytes() const { return 0; }
    virtual bool leafLinear(const dim_t *) const { return true; }
    virtual const void *leafBuffer() const { return nullptr; }

    const std::string &typeName() const { return typeName_; }
    const std::string &typeLetter() const { return typeLetter_; }
    int id() const { return id_; }

    bool marked(Walk w) const { return (marks_ & bit(w)) != 0; }
    bool numbered() const { return marked(Walk::number); }
    bool tagWritten() const { return marked(Walk::tag); }
    bool paramsWritten() const { return marked(Walk::params); }
    bool indexWritten() const { return marked(Walk::index); }
    bool statementWritten() const { return marked(Walk::statement); }
    bool argsPushed() const { return marked(Walk::args); }
    // Clears this node's own marks (clearMarks clears the tree's).
    void resetMarks() { marks_ = 0; }

    // Numbers the nodes not yet numbered from next on, operands before their
    // parents; returns the number after the last one given.
    int assignIds(int next) {
        walk(Walk::number, [&](NodeT &node) { node.id_ = next++; });
        return next;
    }
    template <typename... Out>
    void appendNameTag(Out &&...out) {
        walk(Walk::tag, [&](NodeT &node) { node.writeTag(out...); });
    }
    // assignIds(next) followed by appendNameTag(out...) in one walk: a node
    // gets its number and then writes its tag, its operands numbered before
    // it. Returns the number after the last one given.
    template <typename... Out>
    int numberAndTag(int next, Out &&...out) {
        visitPostOrder(
            self(),
            [&](NodeT *node) {
                if (!node->numbered()) node->id_ = next++;
                if (!node->tagWritten()) node->writeTag(out...);
                node->marks_ |= bit(Walk::number) | bit(Walk::tag);
            },
            [](const NodeT *node) { return node->numbered() && node->tagWritten(); });
        return next;
    }
    template <typename... Out>
    void declareParams(Out &&...out) {
        walk(Walk::params, [&](NodeT &node) { node.writeParams(out...); });
    }
    template <typename... Out>
    void emitIndexCode(Out &&...out) {
        walk(Walk::index, [&](NodeT &node) { node.writeIndex(out...); });
    }
    template <typename... Out>
    void emitCalls(Out &&...out) {
        walk(Walk::statement, [&](NodeT &node) { node.writeStatement(out...); });
    }
    template <typename... Out>
    void pushArgs(Out &&...out) {
        walk(Walk::args, [&](NodeT &node) { node.pushOwnArgs(out...); });
    }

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

// An inner node of a backend's node class NodeT: one device function, named
// opName, applied to the values of its operands in order; op is the
// operation's id.
template <typename NodeT, typename Ptr>
class InnerNode : public NodeT {
  protected:
    std::string opName_;
    std::vector<Ptr> operands_;
    int op_;

  public:
    InnerNode(const char *typeName, const char *typeLetter, std::string opName,
              std::vector<Ptr> operands, int op)
        : NodeT(typeName, typeLetter),
          opName_(std::move(opName)),
          operands_(std::move(operands)),
          op_(op) {}

    const std::vector<Ptr> &operands() const override { return operands_; }
    const std::string &opName() const { return opName_; }
    int op() const { return op_; }
};

// Clears a tree's marks when an evaluation ends, whichever way it ends, so a
// failed evaluation leaves the tree ready for the next one.
template <typename NodeT>
class MarksGuard {
    NodeT *root_;

  public:
    explicit MarksGuard(NodeT *root) : root_(root) {}
    MarksGuard(const MarksGuard &) = delete;
    MarksGuard &operator=(const MarksGuard &) = delete;
    ~MarksGuard() { root_->clearMarks(); }
};

}  // namespace jit
}  // namespace common
