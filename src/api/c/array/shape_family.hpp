// What the entry points of the shape family share: the element types they
// dispatch over.
#pragma once

#include "dispatch.hpp"

#include <array/shape_types.hpp>

using ShapeTypes = QL_TYPE_LIST(QL_SHAPE_TYPES);
