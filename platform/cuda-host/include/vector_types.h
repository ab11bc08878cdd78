#pragma once
#include "cudahost/vector_types.hpp"

// Toolkit headers bracket deprecated declarations with these; the host
// compiler needs no silencing.
#ifndef __NV_SILENCE_DEPRECATION_BEGIN
#define __NV_SILENCE_DEPRECATION_BEGIN
#define __NV_SILENCE_DEPRECATION_END
#endif
