// The reshape behind ql_moddims and ql_flat, for every entry point that gives
// an array new extents over the same elements.
#pragma once

#include <contract.hpp>

#include <ql/dim4.hpp>

// in with the extents newDims (of the same element count) in column-major
// order. A packed input shares its buffer and keeps its offset; a strided
// one is first copied into a packed array of its own. A pending input is
// evaluated.
template <typename T>
detail::Array<T> reshapeArray(const detail::Array<T> &in, const ql::dim4 &newDims) {
    in.eval();
    detail::Array<T> out = in.isLinear() ? in : detail::copyArray<T>(in);
    out.setDataDims(newDims);
    return out;
}
