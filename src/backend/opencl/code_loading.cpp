#include "code_loading.hpp"

#include "linker_tasks.hpp"

#include <platform.hpp>

#include <core/err_common.hpp>
#include <core/loader_lock.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace opencl {
namespace {

constexpr const char kWhere[] =
    "The call comes from a shared object's static constructor or destructor, which dlopen or "
    "dlclose runs holding the dynamic loader's lock; ";

// The kept work that has not been seen complete, and its count.
struct CodeLoads {
    std::mutex mutex;
    std::vector<cl::Event> events;
    std::atomic<size_t> count{0};

    // Drops the work that has completed (or failed), from the oldest on up
    // to the first that has not: the queues run their work in order, so a
    // look costs one query more than the work it drops. Under mutex.
    void dropCompleted() {
        auto first = events.begin();
        while (first != events.end() && completed(*first)) ++first;
        events.erase(events.begin(), first);
        count.store(events.size(), std::memory_order_release);
    }

    static bool completed(const cl::Event &event) {
        cl_int status = CL_QUEUED;
        if (clGetEventInfo(event(), CL_EVENT_COMMAND_EXECUTION_STATUS, sizeof status, &status,
                           nullptr) != CL_SUCCESS)
            return true;
        return status <= CL_COMPLETE;
    }
};

// Never destroyed: static destructors and exit handlers may still launch.
CodeLoads &codeLoads() {
    static auto *loads = new CodeLoads;
    return *loads;
}

}  // namespace

void refuseCodeLoadUnderLoaderLock(const char *work) {
    if (!common::threadHoldsLoaderLock()) return;
    QL_ERROR(std::string(kWhere) + work +
                 " makes the OpenCL runtime load the kernel's code through the dynamic loader on "
                 "a thread of its own, which would wait for ever: the call is refused",
             QL_ERR_RUNTIME);
}

void keepCodeLoad(const cl::Event &event) noexcept {
    linkWorkQueued(event);
    CodeLoads &loads = codeLoads();
    const std::lock_guard<std::mutex> lock(loads.mutex);
    loads.dropCompleted();
    try {
        loads.events.push_back(event);
    } catch (const std::bad_alloc &) {
        // Out of memory: the work is not kept, as if it had completed.
    }
    loads.count.store(loads.events.size(), std::memory_order_release);
}

void keepCodeLoadOfQueuedWork() {
    cl::Event marker;
    if (clEnqueueMarkerWithWaitList(activeQueue()(), 0, nullptr, &marker()) != CL_SUCCESS) {
        releaseLinkTasks();
        return;
    }
    keepCodeLoad(marker);
}

void forgetCodeLoadsOf(cl_context context) {
    CodeLoads &loads = codeLoads();
    const std::lock_guard<std::mutex> lock(loads.mutex);
    const auto ofContext = [context](const cl::Event &event) {
        cl_context of = nullptr;
        return clGetEventInfo(event(), CL_EVENT_CONTEXT, sizeof of, &of, nullptr) != CL_SUCCESS ||
               of == context;
    };
    loads.events.erase(std::remove_if(loads.events.begin(), loads.events.end(), ofContext),
                       loads.events.end());
    loads.count.store(loads.events.size(), std::memory_order_release);
}

bool waitWouldHangUnderLoaderLock() {
    CodeLoads &loads = codeLoads();
    if (loads.count.load(std::memory_order_acquire) == 0 || !common::threadHoldsLoaderLock())
        return false;
    const std::lock_guard<std::mutex> lock(loads.mutex);
    loads.dropCompleted();
    return !loads.events.empty();
}

void refuseWaitUnderLoaderLock() {
    if (!waitWouldHangUnderLoaderLock()) return;
    QL_ERROR(std::string(kWhere) +
                 "work queued before it, a kernel's first launch at its sizes, has the OpenCL "
                 "runtime load the kernel's code through the dynamic loader on a thread of its "
                 "own, and a wait for it would wait for ever: the call is refused",
             QL_ERR_RUNTIME);
}

}  // namespace opencl
