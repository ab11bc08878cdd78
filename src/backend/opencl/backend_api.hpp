// Everything of the OpenCL backend that the function interface may call
// through the `detail` alias.
#pragma once

#include "Array.hpp"
#include "copy.hpp"
#include "err_opencl.hpp"
#include "info.hpp"
#include "interop.hpp"
#include "memory.hpp"
#include "platform.hpp"
#include "types.hpp"
