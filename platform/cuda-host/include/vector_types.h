#pragma once
#include "cudahost/vector_types.hpp"
