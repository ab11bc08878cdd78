#pragma once
#include "cudahost/device.hpp"
