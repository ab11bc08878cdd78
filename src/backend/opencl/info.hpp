// Device information texts of the OpenCL backend.
#pragma once

#include <string>

namespace opencl {

// The banner line and one line per device ("[i]" marks the active one).
std::string infoText();
std::string osBannerText();
// Fills name (64 bytes), platform (10), toolkit (64) and compute (10) with
// short descriptions of the active device.
void deviceInfoStrings(char *name, char *platform, char *toolkit, char *compute);
void deviceSummary(char *name, char *platform, char *toolkit, char *compute);

}  // namespace opencl
