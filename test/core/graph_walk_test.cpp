// The expression-graph walks: each node once, operands before parents, for
// graphs small enough to be walked inline and for graphs past that (deep
// chains, many distinct nodes, shared operands).
#include "jit/graph.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ToyNode : common::jit::GraphNode<ToyNode, std::shared_ptr<ToyNode>> {
    std::vector<std::shared_ptr<ToyNode>> children;
    unsigned bytes = 0;
    int marks = 1;

    ToyNode() : GraphNode("float", "f") {}

    const std::vector<std::shared_ptr<ToyNode>> &operands() const override { return children; }
    unsigned leafBuffers() const override { return children.empty() ? 1 : 0; }
    unsigned leafBytes() const override { return bytes; }
    void resetMarks() { marks = 0; }
};
using Ptr = std::shared_ptr<ToyNode>;

Ptr leaf(unsigned bytes) {
    auto n = std::make_shared<ToyNode>();
    n->bytes = bytes;
    return n;
}

Ptr parentOf(std::vector<Ptr> children) {
    auto n = std::make_shared<ToyNode>();
    n->children = std::move(children);
    return n;
}

// A chain of n nodes over one leaf: depth n.
Ptr chain(int n) {
    Ptr top = leaf(4);
    for (int i = 1; i < n; ++i) top = parentOf({top});
    return top;
}

// Each level joins the level below with itself twice: few distinct nodes,
// exponentially many paths.
Ptr lattice(int levels) {
    Ptr top = leaf(8);
    for (int i = 0; i < levels; ++i) top = parentOf({top, top});
    return top;
}

// n distinct leaves under one root, each also under a second parent that the
// root holds as well.
Ptr wide(int n) {
    std::vector<Ptr> leaves, all;
    for (int i = 0; i < n; ++i) leaves.push_back(leaf(2));
    all = leaves;
    all.push_back(parentOf(leaves));
    return parentOf(all);
}

struct Case {
    std::string name;
    Ptr root;
    unsigned nodes, buffers, bytes;
};

TEST(GraphWalk, VisitsEachNodeOnceOperandsFirst) {
    const std::vector<Case> cases = {
        {"one leaf", leaf(4), 1, 1, 4},
        {"chain of 32", chain(32), 32, 1, 4},
        {"chain of 33", chain(33), 33, 1, 4},
        {"chain of 300", chain(300), 300, 1, 4},
        {"lattice of 60 levels", lattice(60), 61, 1, 8},
        {"31 leaves", wide(31), 33, 31, 62},
        {"100 leaves", wide(100), 102, 100, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ToyNode *> order = common::jit::postOrder(c.root.get());
        ASSERT_EQ(c.nodes, order.size());
        EXPECT_EQ(c.root.get(), order.back());
        std::map<const ToyNode *, size_t> position;
        for (size_t i = 0; i < order.size(); ++i) EXPECT_TRUE(position.emplace(order[i], i).second);
        for (const ToyNode *n : order)
            for (const Ptr &child : n->children)
                EXPECT_LT(position.at(child.get()), position.at(n));

        unsigned nodes = 0, buffers = 0, bytes = 0;
        c.root->measureTree(nodes, buffers, bytes);
        EXPECT_EQ(c.nodes, nodes);
        EXPECT_EQ(c.buffers, buffers);
        EXPECT_EQ(c.bytes, bytes);

        c.root->clearMarks();
        for (const ToyNode *n : order) EXPECT_EQ(0, n->marks);
    }
    EXPECT_TRUE(common::jit::postOrder<ToyNode>(nullptr).empty());
}

}  // namespace
