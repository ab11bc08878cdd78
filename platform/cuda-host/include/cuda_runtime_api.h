// The runtime functions of the stand-in (see cudahost/runtime_api.hpp).
#pragma once

#include "cudahost/runtime_api.hpp"
