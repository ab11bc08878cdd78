// User-supplied devices, contexts and queues, and waiting for a device.
#pragma once

#include <devices.hpp>

#include "cl_api.hpp"

namespace opencl {

void addDeviceContext(cl_device_id device, cl_context context, cl_command_queue queue);
void removeDeviceContext(cl_device_id device, cl_context context);
void setDeviceContext(cl_device_id device, cl_context context);
// Waits for all work queued on a device; the active device stays active.

}  // namespace opencl
