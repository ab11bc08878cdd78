// The complex element types of the CUDA math libraries: the runtime's float2
// and double2, real part first.
#pragma once

#include "vector_types.h"

typedef float2 cuFloatComplex;
typedef double2 cuDoubleComplex;
typedef cuFloatComplex cuComplex;
