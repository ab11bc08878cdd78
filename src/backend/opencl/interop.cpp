#include "interop.hpp"

#include "code_loading.hpp"
#include "err_opencl.hpp"
#include "kernel/forgotten_contexts.hpp"
#include "kernel/launch.hpp"
#include "memory.hpp"
#include "platform.hpp"

#include <ql/opencl.h>

#include <memory>

namespace opencl {

namespace {

int findEntry(const DeviceManager &dm, cl_device_id device, cl_context context) {
    for (size_t i = 0; i < dm.devices.size(); i++)
        if ((*dm.devices[i])() == device && (*dm.contexts[i])() == context)
            return static_cast<int>(i);
    return -1;
}

// The memory records and free lists of the devices from index on are freed
// before the indexes behind a removed entry move down, so no cached buffer
// of one context is handed to the device that takes its index.
void collectCachesFrom(int index) {
    const int previous = activeDeviceIndex();
    for (int i = index; i < getDeviceCount() && i < kMaxDevices; i++) {
        setDevice(i);
        devicePool().collectGarbage();
        pinnedPool().collectGarbage();
    }
    setDevice(previous);
}

}  // namespace

void addDeviceContext(cl_device_id device, cl_context context, cl_command_queue queue) {
    DeviceManager &dm = deviceManager();
    try {
        clRetainDevice(device);
        clRetainContext(context);
        if (queue) clRetainCommandQueue(queue);
        // The wrappers hold the references taken above; should a query fail,
        // they give them back.
        auto dev = std::make_unique<cl::Device>(device, false);
        auto ctx = std::make_unique<cl::Context>(context, false);
        auto que = queue ? std::make_unique<cl::CommandQueue>(queue, false)
                         : std::make_unique<cl::CommandQueue>(*ctx, *dev, 0);
        const int type = static_cast<int>(dev->getInfo<CL_DEVICE_TYPE>());
        const int kind = platformKind(*dev);

        dm.devices.push_back(dev.release());
        dm.contexts.push_back(ctx.release());
        dm.queues.push_back(que.release());
        dm.deviceTypes.push_back(type);
        dm.platformKinds.push_back(kind);
        dm.sharingFlags.push_back(false);
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
    // The new index may take the memory limits of its own device.
    devicePool().initByteLimits();
    pinnedPool().initByteLimits();
}

void removeDeviceContext(cl_device_id device, cl_context context) {
    DeviceManager &dm = deviceManager();
    if (deviceAt(-1)() == device && activeContext()() == context)
        QL_ERROR("Cannot pop the device currently in use", QL_ERR_INVALID_ARGUMENT);
    const int index = findEntry(dm, device, context);
    if (index < 0) QL_ERROR("No matching device found", QL_ERR_INVALID_ARGUMENT);
    if (index < dm.builtinCount)
        QL_ERROR("Cannot pop Quelor internal devices", QL_ERR_INVALID_ARGUMENT);

    collectCachesFrom(index);
    // Every program and kernel made for the context goes with its entry:
    // they hold references on it, which kept it, and the memory of their
    // builds, for the rest of the process.
    kernel::forgetContext(context);
    forgetJitContext(context);
    kernel::forgetComputeContext(context);
    forgetCodeLoadsOf(context);

    const auto at = static_cast<size_t>(index);
    // Deleting the wrappers releases each object once.
    delete dm.devices[at];
    delete dm.contexts[at];
    delete dm.queues[at];
    dm.devices.erase(dm.devices.begin() + index);
    dm.contexts.erase(dm.contexts.begin() + index);
    dm.queues.erase(dm.queues.begin() + index);
    dm.deviceTypes.erase(dm.deviceTypes.begin() + index);
    dm.platformKinds.erase(dm.platformKinds.begin() + index);
    dm.sharingFlags.erase(dm.sharingFlags.begin() + index);
    if (index < dm.activeContextIndex) dm.setActiveIndex(dm.activeContextIndex - 1);
}

void setDeviceContext(cl_device_id device, cl_context context) {
    const int index = findEntry(deviceManager(), device, context);
    if (index < 0) QL_ERROR("No matching device found", QL_ERR_INVALID_ARGUMENT);
    setDevice(index);
}

void sync(int device) {
    refuseWaitUnderLoaderLock();
    const int previous = activeDeviceIndex();
    setDevice(device);
    try {
        activeQueue().finish();
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    }
    setDevice(previous);
}

}  // namespace opencl

using namespace opencl;

extern "C" {

QL_API ql_err qlcl_add_device_context(cl_device_id dev, cl_context ctx, cl_command_queue que) {
    return common::frame([&] { addDeviceContext(dev, ctx, que); });
}

QL_API ql_err qlcl_delete_device_context(cl_device_id dev, cl_context ctx) {
    return common::frame([&] { removeDeviceContext(dev, ctx); });
}

QL_API ql_err qlcl_set_device_context(cl_device_id dev, cl_context ctx) {
    return common::frame([&] { setDeviceContext(dev, ctx); });
}

QL_API ql_err qlcl_get_context(cl_context *ctx, const bool retain) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, ctx != nullptr);
        cl_context context = activeContext()();
        if (retain) clRetainContext(context);
        *ctx = context;
    });
}

QL_API ql_err qlcl_get_queue(cl_command_queue *queue, const bool retain) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, queue != nullptr);
        cl_command_queue q = activeQueue()();
        if (retain) clRetainCommandQueue(q);
        *queue = q;
    });
}

QL_API ql_err qlcl_get_device_id(cl_device_id *id) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, id != nullptr);
        *id = deviceAt(-1)();
    });
}

QL_API ql_err qlcl_set_device_id(cl_device_id id) {
    return common::frame([&] { setDevice(deviceIndexOfNative(id)); });
}

QL_API ql_err qlcl_get_device_type(int *res) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, res != nullptr);
        *res = activeDeviceType();
    });
}

QL_API ql_err qlcl_get_platform(int *res) {
    return common::frame([&] {
        QL_ARG_ASSERT(0, res != nullptr);
        *res = activePlatformKind();
    });
}

}  // extern "C"
