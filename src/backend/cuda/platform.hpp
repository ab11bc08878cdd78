// What the CUDA backend reports about itself: the environment switches of the
// backend, the version texts and the device information text. Includes the
// device manager, whose devices these describe.
#pragma once

#include <devices.hpp>

#include "device_manager.hpp"

#include <cstddef>
#include <string>

namespace cuda {

// The longest JIT tree evaluated lazily, from QL_CUDA_MAX_JIT_LEN (20 when
// unset). A held value of 0 counts as unread. Text without leading digits or
// out of the int range throws QlError 999 naming the variable and its value
// (common::environmentInt).
int maxJitLength();
// QL_SYNCHRONOUS_CALLS is exactly "1"; read once.
bool synchronousCalls();

std::string toString(int value);
std::string toString(double value);
std::string toString(size_t value);

// The runtime version as a short decimal text (7050 gives "7.5").
std::string getCUDARuntimeVersion();
// "CUDA Driver Version: " and the driver version number.
std::string getDriverVersion();
// A platform probe for the display driver's own version text; returns 1 when
// it wrote one into buffer.
int queryDriverText(char *buffer, size_t size);
std::string platformLine();
std::string osBannerText();
// "[i]" for the active device, "-i-" otherwise, then name, memory in MB
// (rounded up) and compute capability.
std::string deviceInfoLine(int device);

namespace testing {
// Test seam: forgets the held QL_CUDA_MAX_JIT_LEN and QL_SYNCHRONOUS_CALLS
// values so the next call reads the environment again.
void resetEnvironmentSwitches();
}  // namespace testing

}  // namespace cuda
