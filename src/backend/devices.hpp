// The device functions every backend supplies to the function interface,
// declared once for both (each backend defines them over its platform; see
// contract.hpp for the arrays). Devices are numbered from 0 in the order the
// backend ranks them; the active device is the calling thread's.
#pragma once

#include <string>

namespace QL_BACKEND {

// The backend's ql_backend code.
int getBackend();

// The number of devices, and the active one's index (on CUDA made current
// in the runtime on the calling thread, so that a thread of the user's that
// calls the library finds it).
int getDeviceCount();
int activeDeviceIndex();

// Makes device the active one; returns the index active before (-1 when
// the backend refuses the index).
int setDevice(int device);

// Whether device runs the double-precision types.
bool doubleSupported(int device);

// Waits until the work queued on device has finished (on CUDA an index
// outside the list waits for the active device).
void sync(int device);

// The banner and one line per device ("[i]" marks the active one).
std::string infoText();

// Fills name (64 bytes), platform (10), toolkit (64) and compute (10) with
// short descriptions of the active device.
void deviceSummary(char *name, char *platform, char *toolkit, char *compute);

}  // namespace QL_BACKEND
