// Copies of OpenCL arrays: dense duplication, copying into an existing array
// or view with element-type conversion, padded or cropped converting copies
// with a fill value and a scale factor, scaling in place and reading an
// array back to the host. Declared once for both backends in the backend
// contract (contract.hpp); defined in copy.cpp and copy_convert.hpp.
#pragma once

#include <Array.hpp>
