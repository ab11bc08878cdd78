// The text of a fused element-wise kernel, written the same way by both
// backends: one driver puts the parts in order, each backend's language
// supplies the parts. The nodes write their own pieces through the walks of
// GraphNode (graph.hpp), each node once.
#pragma once

#include <core/c_locale.hpp>
#include <core/thread_state.hpp>
#include <jit/graph.hpp>

#include <sstream>
#include <string>

namespace common {
namespace jit {

// Numbers the tree and returns the text that names its kernel: the shape
// (its letter and "_"), the root's type letter, then each node's tag,
// operands before their parents. The text is the key of the kernel caches,
// so two trees that need different kernels must never write the same text:
// each tag starts with "_" and keeps its numbers apart.
template <typename NodeT>
std::string nameText(NodeT *root, char shape) {
    root->assignIds(0);
    // Every evaluation writes its tree's name, so the stream is the calling
    // thread's own and kept: making one (its locale and buffers) cost about
    // as much as writing a small tree's tags. It writes in the classic
    // locale, whatever the global locale is when it is made.
    common::TextStream &text = ThreadState<common::TextStream>::get();
    text.str(std::string());
    text.clear();
    // The format a new stream has, whatever a tag left behind.
    text.flags(std::ios_base::skipws | std::ios_base::dec);
    text.fill(' ');
    text.width(0);
    text << shape << "_" << root->typeLetter();
    root->appendNameTag(text);
    return text.str();
}

// The same text written into text (its former content replaced) for a
// backend whose nodes write their tags into a string, writeTag(std::string &):
// a hit of the kernel cache then costs no stream and, once text has grown to
// the trees' names, no allocation.
template <typename NodeT>
void writeNameText(std::string &text, NodeT *root, char shape) {
    text.clear();
    text += shape;
    text += '_';
    text += root->typeLetter();
    root->numberAndTag(0, text);
}

// The shapes both backends have: "L" for a linear kernel, "G" for the
// general one.
template <typename NodeT>
std::string nameText(NodeT *root, bool linear) {
    return nameText(root, linear ? 'L' : 'G');
}

// The kernel of the tree under root, named name, in the language of Writer.
// The tree must have been numbered (nameText) in the same evaluation.
// Writer provides, in the order they are called:
//   open(name, root)              the text before the first parameter
//   params(root, linear)          the leaves' parameters (root.declareParams)
//   prologue(name, root, linear)  the output's parameters, the start of the
//                                 body and the index prologue of the shape
//   index(root, linear)           the leaves' index code (root.emitIndexCode)
//   statements(root, linear)      each node's value (root.emitCalls)
//   store(root)                   the root's value into the output
//   finish(name, root)            the closing text; returns the whole kernel
template <typename Writer, typename NodeT>
std::string writeKernel(Writer &&writer, const std::string &name, NodeT &root, bool linear) {
    writer.open(name, root);
    writer.params(root, linear);
    writer.prologue(name, root, linear);
    writer.index(root, linear);
    writer.statements(root, linear);
    writer.store(root);
    return writer.finish(name, root);
}

}  // namespace jit
}  // namespace common
