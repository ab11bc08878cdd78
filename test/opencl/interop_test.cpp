// User-added devices and the qlcl_ interop exports, with a second context on
// the PoCL device standing in for the user's device.
#include "opencl_test_util.hpp"
#include "common/entry_util.hpp"
#include "jit_test_util.hpp"

#include <Array.hpp>
#include <copy.hpp>
#include <interop.hpp>
#include <memory.hpp>
#include <platform.hpp>

#include <quelor.h>
#include <ql/opencl.h>
#include <ql/exception.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace opencl;
using qltest::lastError;

namespace {

class OpenCLInterop : public testing::Test {
  protected:
    cl_device_id device = nullptr;
    cl_context context = nullptr;

    void SetUp() override {
        ASSERT_EQ(QL_SUCCESS, qlcl_get_device_id(&device));
        cl_int status = 0;
        context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
        ASSERT_EQ(CL_SUCCESS, status);
    }
    void TearDown() override {
        setDevice(0);
        clReleaseContext(context);
    }
};

}  // namespace

TEST_F(OpenCLInterop, UserDeviceWithCreatedQueue) {
    const int builtin = getDeviceCount();
    const cl_uint refs = ocltest::contextReferenceCount(context);
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    EXPECT_EQ(builtin + 1, getDeviceCount());
    // One reference held by the library, one by the queue it made there.
    EXPECT_EQ(refs + 2, ocltest::contextReferenceCount(context));
    EXPECT_EQ(0, activeDeviceIndex());

    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
    EXPECT_EQ(builtin, activeDeviceIndex());
    cl_context active = nullptr;
    cl_command_queue queue = nullptr;
    EXPECT_EQ(QL_SUCCESS, qlcl_get_context(&active, false));
    EXPECT_EQ(context, active);
    EXPECT_EQ(QL_SUCCESS, qlcl_get_queue(&queue, false));
    EXPECT_NE(nullptr, queue);
    int type = 0, platform = -2;
    EXPECT_EQ(QL_SUCCESS, qlcl_get_device_type(&type));
    EXPECT_EQ(static_cast<int>(CL_DEVICE_TYPE_CPU), type & 0xF);
    EXPECT_EQ(QL_SUCCESS, qlcl_get_platform(&platform));
    EXPECT_EQ(5, platform);

    // The user device has memory records and its own programs: an array made
    // there round-trips through the strided copy kernel.
    {
        const std::vector<int> host = ocltest::sequence<int>(12);
        const Array<int> arr = arrayFromHostData<int>(ql::dim4(3, 4, 1, 1), host.data());
        EXPECT_EQ(builtin, arr.deviceIndex());
        const Array<int> view = subArray(arr, {{0, 2, 2}, {1, 1, 0}}, true);
        std::vector<int> back(static_cast<size_t>(view.elements()));
        copyData(back.data(), view);
        EXPECT_EQ((std::vector<int>{host[0], host[2], host[3], host[5], host[6], host[8], host[9],
                                    host[11]}),
                  back);
        size_t bytes = 0;
        deviceMemoryInfo(&bytes, nullptr, nullptr, nullptr);
        EXPECT_GT(bytes, 0u);
    }
    EXPECT_NO_THROW(opencl::sync(activeDeviceIndex()));

    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcl_delete_device_context(device, context));
    EXPECT_NE(std::string::npos, lastError().find("Cannot pop the device currently in use"));
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_id(device));  // the first entry of the device
    EXPECT_EQ(0, activeDeviceIndex());
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
    EXPECT_EQ(builtin, getDeviceCount());
}

TEST_F(OpenCLInterop, RemovalKeepsTheActiveDeviceAndRefusesBadPairs) {
    const int builtin = getDeviceCount();
    cl_int status = 0;
    cl_command_queue own = clCreateCommandQueue(context, device, 0, &status);
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, own));
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    EXPECT_EQ(builtin + 2, getDeviceCount());
    ASSERT_EQ(0, setDevice(builtin + 1));
    cl_command_queue second = nullptr;
    qlcl_get_queue(&second, false);

    // Removing the first user entry (same pair, not the active entry object)
    // is refused, since the active pair matches; switch to device 0 first.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcl_delete_device_context(device, context));
    setDevice(0);
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT,
              qlcl_delete_device_context(deviceAt(0)(), activeContext()()));
    EXPECT_NE(std::string::npos, lastError().find("Cannot pop the device currently in use"));
    setDevice(builtin + 1);
    cl_context builtinContext = nullptr;
    {
        const int previous = setDevice(0);
        qlcl_get_context(&builtinContext, false);
        setDevice(previous);
    }
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcl_delete_device_context(device, builtinContext));
    EXPECT_NE(std::string::npos, lastError().find("Cannot pop Quelor internal devices"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcl_delete_device_context(nullptr, context));
    EXPECT_NE(std::string::npos, lastError().find("No matching device found"));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, qlcl_set_device_context(nullptr, context));

    setDevice(0);
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));  // first user entry
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));  // second
    EXPECT_EQ(builtin, getDeviceCount());
    clReleaseCommandQueue(own);
    (void)second;
}

TEST_F(OpenCLInterop, ActiveEntryShiftsWithRemoval) {
    const int builtin = getDeviceCount();
    cl_int status = 0;
    cl_context other = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, other, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, other));
    EXPECT_EQ(builtin + 1, activeDeviceIndex());
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
    EXPECT_EQ(builtin, activeDeviceIndex());
    cl_context active = nullptr;
    qlcl_get_context(&active, false);
    EXPECT_EQ(other, active);

    const cl_uint refs = ocltest::contextReferenceCount(other);
    EXPECT_EQ(QL_SUCCESS, qlcl_get_context(&active, true));
    EXPECT_EQ(refs + 1, ocltest::contextReferenceCount(other));
    clReleaseContext(active);

    setDevice(0);
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, other));
    clReleaseContext(other);
}

// A fused kernel built for one entry's context must not be met by the entry
// that takes its index after a removal.
TEST_F(OpenCLInterop, FusedKernelsFollowAnEntryThatMoves) {
    const int builtin = getDeviceCount();
    cl_int status = 0;
    cl_context other = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status);
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, other, nullptr));
    const std::vector<float> values{1, 2, 3};
    const auto sumOnActive = [&] {
        const Array<float> a = jittest::upload(values);
        return jittest::download(binaryOp<float, float, ql_add_t>(a, a, a.dims()));
    };
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
    EXPECT_EQ(std::vector<float>({2, 4, 6}), sumOnActive());

    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, other));
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
    ASSERT_EQ(builtin, activeDeviceIndex());
    std::vector<float> moved;
    EXPECT_NO_THROW(moved = sumOnActive());
    EXPECT_EQ(std::vector<float>({2, 4, 6}), moved);

    setDevice(0);
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, other));
    clReleaseContext(other);
}

TEST_F(OpenCLInterop, SyncLeavesTheActiveDevice) {
    const cl_uint refs = ocltest::contextReferenceCount(context);
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    const int user = getDeviceCount() - 1;
    EXPECT_NO_THROW(opencl::sync(user));
    EXPECT_EQ(0, activeDeviceIndex());
    EXPECT_NO_THROW(opencl::sync(kMaxDevices + 5));  // refused index: the active device
    EXPECT_EQ(0, activeDeviceIndex());
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
    EXPECT_EQ(refs, ocltest::settledReferenceCount(context, refs));  // every reference given back
}

// The getters refuse a null place for their answer instead of writing through
// it (and take no reference on the context or queue for it).
TEST_F(OpenCLInterop, GettersRefuseANullAnswer) {
    const struct {
        const char *name;
        ql_err (*call)();
    } cases[] = {
        {"qlcl_get_context", [] { return qlcl_get_context(nullptr, true); }},
        {"qlcl_get_queue", [] { return qlcl_get_queue(nullptr, true); }},
        {"qlcl_get_device_id", [] { return qlcl_get_device_id(nullptr); }},
        {"qlcl_get_device_type", [] { return qlcl_get_device_type(nullptr); }},
        {"qlcl_get_platform", [] { return qlcl_get_platform(nullptr); }},
    };
    for (const auto &c : cases) EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, c.call()) << c.name;
}

namespace {

// A fused expression, a launcher's kernel (the transpose), a reduction and a
// device-library sort on the active device, each result read back.
void computeOnActiveDevice() {
    const dim_t dims[] = {64, 48};
    const std::vector<float> host = ocltest::sequence<float>(64 * 48);
    ql_array a = nullptr, squared = nullptr, fused = nullptr, flipped = nullptr, sum = nullptr,
             sorted = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, host.data(), 2, dims, f32));
    ASSERT_EQ(QL_SUCCESS, ql_mul(&squared, a, a, false));
    ASSERT_EQ(QL_SUCCESS, ql_add(&fused, squared, a, false));
    ASSERT_EQ(QL_SUCCESS, ql_transpose(&flipped, fused, false));
    ASSERT_EQ(QL_SUCCESS, ql_sum(&sum, flipped, 0));
    ASSERT_EQ(QL_SUCCESS, ql_sort(&sorted, a, 1, false));
    std::vector<float> back(host.size());
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(back.data(), fused));
    EXPECT_EQ(host[5] * host[5] + host[5], back[5]);
    ASSERT_EQ(QL_SUCCESS, ql_get_data_ptr(back.data(), sorted));
    float largest = host[0];
    for (size_t j = 1; j < 48; j++) largest = std::max(largest, host[j * 64]);
    EXPECT_EQ(largest, back[0]);
    for (ql_array made : {a, squared, fused, flipped, sum, sorted})
        EXPECT_EQ(QL_SUCCESS, ql_release_array(made));
    EXPECT_EQ(QL_SUCCESS, ql_sync(-1));
}

}  // namespace

// Deleting an entry gives back every reference the library's work on it
// took: the programs and fused kernels built for its context, and the
// calling thread's kernel objects of them, go with it, so that the user's
// release destroys the context. A thread that used the context and lives on
// drops its own kernel objects of it at its next launch. A context added
// again under the same handle starts with no fused kernel.
TEST_F(OpenCLInterop, DeletingAnEntryReleasesWhatWasBuiltForIt) {
    const cl_uint refs = ocltest::contextReferenceCount(context);
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "used by a thread that lives on" : "used by this thread");
        ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
        std::mutex lock;
        std::condition_variable turn;
        int step = 0;
        std::thread worker;
        if (otherThread) {
            worker = std::thread([&] {
                ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
                computeOnActiveDevice();
                setDevice(0);
                std::unique_lock<std::mutex> hold(lock);
                step = 1;
                turn.notify_all();
                turn.wait(hold, [&] { return step == 2; });
                hold.unlock();
                computeOnActiveDevice();  // on device 0
                hold.lock();
                step = 3;
                turn.notify_all();
                turn.wait(hold, [&] { return step == 4; });
            });
            std::unique_lock<std::mutex> hold(lock);
            turn.wait(hold, [&] { return step == 1; });
        } else {
            ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
            computeOnActiveDevice();
            setDevice(0);
        }
        EXPECT_GT(ocltest::contextReferenceCount(context), refs + 2);
        ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
        if (otherThread) {
            std::unique_lock<std::mutex> hold(lock);
            step = 2;
            turn.notify_all();
            turn.wait(hold, [&] { return step == 3; });
        }
        EXPECT_EQ(refs, ocltest::settledReferenceCount(context, refs));
        if (otherThread) {
            {
                std::lock_guard<std::mutex> hold(lock);
                step = 4;
            }
            turn.notify_all();
            worker.join();
        }
    }
    ASSERT_EQ(QL_SUCCESS, qlcl_add_device_context(device, context, nullptr));
    ASSERT_EQ(QL_SUCCESS, qlcl_set_device_context(device, context));
    EXPECT_EQ(0u, jitCachedKernelCount());
    EXPECT_EQ(0u, jitProgramBuildCount());
    setDevice(0);
    ASSERT_EQ(QL_SUCCESS, qlcl_delete_device_context(device, context));
}
