// Device information texts of the OpenCL backend.
#pragma once

#include <devices.hpp>

#include <string>

namespace opencl {

std::string osBannerText();
// Fills name (64 bytes), platform (10), toolkit (64) and compute (10) with
// short descriptions of the active device.
void deviceInfoStrings(char *name, char *platform, char *toolkit, char *compute);

}  // namespace opencl
