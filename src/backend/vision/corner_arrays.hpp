// What the corner detectors of both backends share about their arrays: the
// inputs made dense and the candidate buffers cut to their count.
#pragma once

#include <contract.hpp>

#include <algorithm>

namespace QL_BACKEND {
namespace corners {

// The kernels read an image as a dense plane from its first element: a view
// with other strides is copied first.
template <typename T>
Array<T> densely(const Array<T> &in) {
    if (in.isLinear()) return in;
    return copyArray<T>(in);
}

// The first n elements of a candidate buffer as an array of n elements; the
// buffer itself when it holds exactly n.
template <typename E>
Array<E> leading(const Array<E> &buffer, unsigned n) {
    if (buffer.elements() == dim_t(n)) return buffer;
    const ql::dim4 dims(dim_t(n), 1, 1, 1);
    return copyArray<E>(Array<E>(buffer, dims, 0, ql::dim4(1, dim_t(n), dim_t(n), dim_t(n))));
}

inline Array<float> candidates(unsigned capacity) {
    return emptyArray<float>(ql::dim4(dim_t(capacity), 1, 1, 1));
}

// A search's corners: the lists and how many of their first elements hold one.
struct Found {
    Array<float> x, y, score;
    unsigned count;
};

// The corners search(x, y, score) finds, into lists with room for room
// corners; it returns how many it found, more than the lists hold when they
// ran out of room, and the lists then hold the corners that arrived first.
// The search then runs again with room for every corner, so that the ranking,
// not the order of arrival, chooses the ones kept.
template <typename Search>
Found searchWithRoom(unsigned room, Search &&search) {
    Found f{candidates(room), candidates(room), candidates(room), 0};
    f.count = search(f.x, f.y, f.score);
    if (f.count <= room) return f;
    const unsigned all = f.count;
    f.x = candidates(all);
    f.y = candidates(all);
    f.score = candidates(all);
    f.count = std::min(all, search(f.x, f.y, f.score));
    return f;
}

}  // namespace corners
}  // namespace QL_BACKEND
