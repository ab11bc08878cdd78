// Reading a handle in the element type an entry point computes in.
#pragma once

#include "handle.hpp"

#include <ql/defines.h>

// The array behind in as element type T: for in's own type a copy of its
// array object (sharing buffer and node), for another type a pending cast
// node over in's expression; no data is copied. Checks the device (208). A
// complex array is not read as a real type: TypeError 204 for position 1.
template <typename T>
detail::Array<T> castArray(const ql_array &in);

// A new handle of in converted to type: a second handle sharing in's data for
// in's own type, else a pending conversion. A type outside the twelve throws
// TypeError for position 2.
ql_array cast(const ql_array in, const ql_dtype type);
