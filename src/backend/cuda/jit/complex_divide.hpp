// Division of a complex sum by a real count or weight.
#pragma once

#include <cuda_runtime.h>

namespace cuda {

double2 divideComplexByReal(double2 value, double divisor);
// Divides in double precision, then narrows each part.
float2 divideComplexByReal(float2 value, double divisor);

}  // namespace cuda
