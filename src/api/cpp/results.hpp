// Handing the results of a two-result call to the caller's output arrays.
#pragma once

#include <ql/array.hpp>

#include <utility>

namespace ql {

// Both results are held before either output changes, so an output never
// keeps half of a result; each output gives up its old handle.
inline void assignResults(array &first, array &second, array firstResult, array secondResult) {
    first = std::move(firstResult);
    second = std::move(secondResult);
}

}  // namespace ql
