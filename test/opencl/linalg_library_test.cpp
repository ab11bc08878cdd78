// The OpenCL library's linear-algebra plumbing: the clBLAS-style adapter
// over CLBlast (status texts, transposition codes, what it refuses, a
// status CLBlast gives), the mapped pointers the host routines work on, and
// the host-offload switch. The routines' results are checked by the shared
// suite (test/api/linalg), which ctest also runs with host offload on.
#include "opencl_test_util.hpp"

#include <Array.hpp>
#include <err_opencl.hpp>
#include <linalg/clblas.hpp>
#include <linalg/host_lapack.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace opencl;

namespace {

template <typename F>
common::QlError thrown(F &&f) {
    try {
        f();
    } catch (const common::QlError &e) {
        return e;
    }
    ADD_FAILURE() << "nothing was thrown";
    return common::QlError("", "", 0, "", QL_SUCCESS);
}

TEST(ClblasAdapter, StatusTextsAndTheErrorTheyBecome) {
    const struct {
        int status;
        const char *text;
    } cases[] = {
        {0, "Success"},
        {-1024, "Not implemented"},
        {-1023, "CLBLAS Not initialized"},
        {-1017, "Invalid dimension"},
        {-1014, "Invalid ldc"},
        {-1007, "Insufficient Memory for Vector Y"},
        {-59, "Invalid operation"},
        {-36, "Invalid queue"},
        {-3, "Compiler not available"},
        // Not in the table: the allocation failure, CLBlast's own statuses.
        {-4, "Unknown error"},
        {-2044, "Unknown error"},
        {1, "Unknown error"},
    };
    for (const auto &c : cases) EXPECT_STREQ(c.text, clblasErrorString(c.status)) << c.status;

    const common::QlError e = thrown([] { throwClblasError("f", "file", 1, -1017); });
    EXPECT_EQ(QL_ERR_INTERNAL, e.errorCode());
    EXPECT_STREQ("clblas Error (-1017): Invalid dimension\n", e.what());
}

TEST(ClblasAdapter, TranspositionCodesOfBothInterfaces) {
    EXPECT_EQ(clblasNoTrans, toClblasTranspose(QL_MAT_NONE));
    EXPECT_EQ(clblasTrans, toClblasTranspose(QL_MAT_TRANS));
    EXPECT_EQ(clblasConjTrans, toClblasTranspose(QL_MAT_CTRANS));
    EXPECT_EQ(111, cpu::toCblasTranspose(QL_MAT_NONE));
    EXPECT_EQ(112, cpu::toCblasTranspose(QL_MAT_TRANS));
    EXPECT_EQ(113, cpu::toCblasTranspose(QL_MAT_CTRANS));
    for (ql_mat_prop bad : {QL_MAT_UPPER, QL_MAT_CONJ, QL_MAT_UNIT_DIAG}) {
        const common::QlError a = thrown([&] { toClblasTranspose(bad); });
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, a.errorCode());
        EXPECT_STREQ("INVALID ql_mat_prop", a.what());
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, thrown([&] { cpu::toCblasTranspose(bad); }).errorCode());
    }
}

// C = A B through the adapter for 2 x 2 matrices, with the given queues,
// wait list and leading dimension of C.
struct Product {
    Array<float> a, b, c;
    Product()
        : a(arrayFromHostData<float>(ql::dim4(2, 2, 1, 1), std::vector<float>{1, 2, 3, 4}.data())),
          b(arrayFromHostData<float>(ql::dim4(2, 2, 1, 1), std::vector<float>{1, 0, 0, 2}.data())),
          c(emptyArray<float>(ql::dim4(2, 2, 1, 1))) {}
    int run(cl_uint queues, cl_command_queue *queue, cl_uint waits, const cl_event *list,
            size_t ldc) {
        ClblasEvent event;
        return clblasSgemm(clblasColumnMajor, clblasNoTrans, clblasNoTrans, 2, 2, 2, 1.0f,
                           (*a.get())(), 0, 2, (*b.get())(), 0, 2, 0.0f, (*c.get())(), 0, ldc,
                           queues, queue, waits, list, event.slot());
    }
    std::vector<float> result() {
        std::vector<float> host(4);
        copyData(host.data(), c);
        return host;
    }
};

TEST(ClblasAdapter, RunsOnOneQueueAfterItsWaitListAndPassesStatusesOn) {
    initBlas();
    cl_command_queue queue = activeQueue()();
    cl_command_queue two[2] = {queue, queue};
    Product p;
    EXPECT_EQ(clblasInvalidCommandQueue, p.run(2, two, 0, nullptr, 2));
    EXPECT_EQ(clblasInvalidCommandQueue, p.run(1, nullptr, 0, nullptr, 2));
    EXPECT_EQ(clblasInvalidEventWaitList, p.run(1, &queue, 1, nullptr, 2));
    // CLBlast's own check of the leading dimension of C.
    EXPECT_EQ(-1014, p.run(1, &queue, 0, nullptr, 1));

    // A wait list is waited for on the host before the routine is queued.
    cl_int made = CL_SUCCESS;
    cl_event done = clCreateUserEvent(activeContext()(), &made);
    ASSERT_EQ(CL_SUCCESS, made);
    ASSERT_EQ(CL_SUCCESS, clSetUserEventStatus(done, CL_COMPLETE));
    EXPECT_EQ(clblasSuccess, p.run(1, &queue, 1, &done, 2));
    clReleaseEvent(done);
    EXPECT_EQ((std::vector<float>{1, 2, 6, 8}), p.result());
}

TEST(MappedPointer, SeesValuesFromTheFirstElementAndWritesBack) {
    // A pending expression is evaluated before it is mapped.
    Array<float> constant = constantArray<float>(ql::dim4(3, 2, 1, 1), 2.5f);
    {
        const std::shared_ptr<float> p = constant.getMappedPtr();
        for (int i = 0; i < 6; i++) EXPECT_EQ(2.5f, p.get()[i]);
    }

    // A view maps from its own first element to the end of the buffer.
    const std::vector<int> host = ocltest::sequence<int>(12);
    Array<int> whole = arrayFromHostData<int>(ql::dim4(4, 3, 1, 1), host.data());
    Array<int> view(whole, ql::dim4(2, 2, 1, 1), 5, whole.strides());
    {
        const std::shared_ptr<int> p = view.getMappedPtr();
        EXPECT_EQ(host[5], p.get()[0]);
        EXPECT_EQ(host[11], p.get()[6]);
        p.get()[0] = -7;
    }
    // The write is seen by device work queued after the release.
    std::vector<int> back(12);
    copyData(back.data(), whole);
    EXPECT_EQ(-7, back[5]);
    EXPECT_EQ(host[4], back[4]);

    Array<float> none = emptyArray<float>(ql::dim4(0, 3, 1, 1));
    EXPECT_EQ(nullptr, none.getMappedPtr().get());
}

TEST(HostOffload, FollowsTheEnvironmentAndTheDevice) {
    const char *text = std::getenv("QL_OPENCL_CPU_OFFLOAD");
    const bool asked = text != nullptr && std::string(text) == "1";
    EXPECT_EQ(asked && hostUnifiedMemory(deviceAt(-1)), cpuOffloadEnabled());
}

}  // namespace
