// Everything a CUDA source expects from the runtime header: the runtime
// functions, the device-code language (qualifiers, built-in variables,
// barriers, warp operations, atomics, math) and the kernel launcher.
#pragma once

#include "cudahost/runtime_api.hpp"
#include "cudahost/device.hpp"
#include "cudahost/launch.hpp"
