// The OpenCL device manager: the devices the library uses, one context and one
// in-order queue per device, and the active device; plus the process-wide
// switches that depend on it. Device indexes are positions in the sorted list,
// user-added devices after the built-in ones.
#pragma once

#include <devices.hpp>

#include "cl_api.hpp"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace opencl {

// Per-device tables of the backend (kernel caches, memory records) have this
// many slots; devices at higher indexes can never become active.
constexpr int kMaxDevices = 32;

class DeviceManager {
  public:
    DeviceManager();
    // Finishes the queues first: see finishQueues.
    ~DeviceManager();
    DeviceManager(const DeviceManager &) = delete;
    DeviceManager &operator=(const DeviceManager &) = delete;

    void setActiveIndex(int index) { activeContextIndex = activeQueueIndex = index; }

    // Waits for the work on every queue, ignoring failures. At unload the
    // OpenCL runtime's worker threads would otherwise go on running (and
    // compiling) queued work while the process destroys what they use.
    void finishQueues() noexcept;

    // Built-in entries are never released: their contexts and queues live
    // until the process ends.
    std::vector<cl::Device *> devices;
    std::vector<cl::Context *> contexts;
    std::vector<cl::CommandQueue *> queues;
    std::vector<bool> sharingFlags;
    std::vector<int> deviceTypes;
    std::vector<int> platformKinds;
    int builtinCount = 0;
    int activeContextIndex = 0;
    int activeQueueIndex = 0;
};

DeviceManager &deviceManager();

// The manager's finishQueues where a manager is built (it never builds one):
// called when a thread that used a queue ends; for the main thread that is
// the first step of exit, before anything else is destroyed. The manager
// and the memory pools are never destroyed, so nothing else waits for or
// releases anything at exit.
void finishQueues() noexcept;

cl::Device &deviceAt(int index);  // -1: the active device
cl::Context &activeContext();
cl::CommandQueue &activeQueue();
cl::CommandQueue &deviceQueue(int index);  // -1: the active device
// What the caches of built programs and kernels are keyed by: the active
// entry's context and device. Programs are built for one device of one
// context, so an entry that moves to another index after a removal, or a
// second device of a shared context, never meets programs built for another.
using ProgramCacheKey = std::pair<cl_context, cl_device_id>;
ProgramCacheKey activeProgramCacheKey();
int activeDeviceType();
int activePlatformKind();
size_t deviceTotalMemory(int index);
bool isDoubleSupported(int index);
int maxJitLength();
bool synchronousCalls();
bool cpuOffloadEnabled();
// Whether the kernels with a form for CPU devices run that form: by default
// when the active device is a CPU, and whatever the device when
// QL_OPENCL_KERNEL_FORMS is "cpu" (or never when it is "gpu"), so that each
// form can be tested on whichever device the machine has.
bool cpuKernelForms();
enum class KernelForms { device, cpu, gpu };
KernelForms kernelFormsFromText(const std::string &text);  // QL_OPENCL_KERNEL_FORMS
// Tests choose the forms in-process; device restores the setting's choice.
void setKernelFormsForTesting(KernelForms forms);
int platformKind(cl::Device device);
std::string platformShortName(const cl::Device &device);
bool hostUnifiedMemory(const cl::Device &device);
bool compareDevices(const cl::Device *lhs, const cl::Device *rhs);
cl_device_type queryActiveDeviceType();
bool activeDeviceSharingFlag();
bool hasExtension(const cl::Device &device, std::string name);
// Index of the first entry whose device handle is device; the count if none.
int deviceIndexOfNative(cl_device_id device);

// The device facts that decide the order of the device list.
struct DeviceProperties {
    cl_device_type type;
    bool hostUnifiedMemory;
    std::string platformShortName;
    std::string version;  // CL_DEVICE_VERSION
    cl_ulong globalMemSize;
};

DeviceProperties deviceProperties(const cl::Device &device);
// True when a device with lhs's properties goes before one with rhs's.
bool compareDeviceProperties(const DeviceProperties &lhs, const DeviceProperties &rhs);

// Pure parts of the construction, kept apart so they can be tested.
cl_device_type deviceTypeFromText(const std::string &text);         // QL_OPENCL_DEVICE_TYPE
cl_device_type defaultDeviceTypeFromText(const std::string &text);  // ..._DEFAULT_DEVICE_TYPE
std::string shortNameOfPlatform(const std::string &platformName);
int platformKindOfShortName(const std::string &shortName);
// The initially active index for the two default-device variables and the
// devices' types, printing the warnings to log.
int selectDefaultDevice(const std::string &indexText, const std::string &typeText,
                        const std::vector<cl_device_type> &types, std::ostream &log);
// The JIT length limit for a configured value on a platform kind.
int jitLengthLimit(int configured, int kind);

}  // namespace opencl
