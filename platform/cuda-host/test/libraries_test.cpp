// The BLAS and dense solver stand-ins: results of the host libraries in
// device memory, workspace queries, the status word, argument refusals,
// stream order in the asynchronous mode, and operands that are not device
// memory.
#include <cublas_v2.h>
#include <cusolverDn.h>

#include "standin.hpp"

#include <cmath>

namespace {

class Libraries : public StandIn {
  protected:
    void SetUp() override {
        StandIn::SetUp();
        ASSERT_EQ(CUBLAS_STATUS_SUCCESS, cublasCreate(&blas));
        ASSERT_EQ(CUSOLVER_STATUS_SUCCESS, cusolverDnCreate(&solver));
    }
    void TearDown() override {
        cublasDestroy(blas);
        cusolverDnDestroy(solver);
        StandIn::TearDown();
    }
    cublasHandle_t blas = nullptr;
    cusolverDnHandle_t solver = nullptr;
};

TEST_F(Libraries, GemmRunsInStreamOrderAndQueuesInTheAsynchronousMode) {
    // [1 3; 2 4] times itself is [7 15; 10 22].
    DeviceBuffer<float> a(std::vector<float>{1, 2, 3, 4}), c(std::vector<float>{0, 0, 0, 0});
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaSuccess, cudaStreamCreate(&stream));
    ASSERT_EQ(CUBLAS_STATUS_SUCCESS, cublasSetStream(blas, stream));
    cudahost::ExecutionConfig queued;
    queued.asynchronous = true;
    cudahost::setExecution(queued);
    const float one = 1, zero = 0;
    ASSERT_EQ(CUBLAS_STATUS_SUCCESS, cublasSgemm(blas, CUBLAS_OP_N, CUBLAS_OP_N, 2, 2, 2, &one,
                                                 a.get(), 2, a.get(), 2, &zero, c.get(), 2));
    // Device memory is host memory here: the product has not run yet.
    EXPECT_EQ(0.0f, c.get()[0]);
    ASSERT_EQ(cudaSuccess, cudaStreamSynchronize(stream));
    EXPECT_EQ((std::vector<float>{7, 10, 15, 22}), c.read());
    cudaStreamDestroy(stream);
}

TEST_F(Libraries, RefusedArgumentsRunNothing) {
    DeviceBuffer<double> a(4), c(4);
    const double one = 1;
    EXPECT_EQ(CUBLAS_STATUS_INVALID_VALUE,
              cublasDgemm(blas, CUBLAS_OP_N, CUBLAS_OP_N, 2, 2, 2, &one, a.get(), 1, a.get(), 2,
                          &one, c.get(), 2));
    EXPECT_EQ(CUBLAS_STATUS_INVALID_VALUE,
              cublasDgemv(blas, CUBLAS_OP_T, 2, 2, &one, a.get(), 2, a.get(), 0, &one, c.get(), 1));
    int lwork = 0;
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE,
              cusolverDnDgetrf_bufferSize(solver, 3, 2, a.get(), 2, &lwork));
    // The decomposition takes tall matrices only, as the platform's does.
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE, cusolverDnDgesvd_bufferSize(solver, 2, 3, &lwork));
}

TEST_F(Libraries, HostMemoryAsAnOperandFaultsAsOnADevice) {
    std::vector<float> host(4, 1.0f);
    DeviceBuffer<float> c(4);
    const float one = 1, zero = 0;
    EXPECT_EQ(CUBLAS_STATUS_EXECUTION_FAILED,
              cublasSgemm(blas, CUBLAS_OP_N, CUBLAS_OP_N, 2, 2, 2, &one, host.data(), 2,
                          host.data(), 2, &zero, c.get(), 2));
    EXPECT_EQ(cudaErrorIllegalAddress, cudaDeviceSynchronize());
}

TEST_F(Libraries, FactorizationsWriteTheirStatusToDeviceMemory) {
    // A singular 2 x 2 matrix: the second pivot is an exact zero.
    DeviceBuffer<double> a(std::vector<double>{1, 2, 2, 4});
    DeviceBuffer<int> ipiv(2), info(std::vector<int>{-9});
    int lwork = 0;
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
              cusolverDnDgetrf_bufferSize(solver, 2, 2, a.get(), 2, &lwork));
    ASSERT_GT(lwork, 0);
    DeviceBuffer<double> work{size_t(lwork)};
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
              cusolverDnDgetrf(solver, 2, 2, a.get(), 2, work.get(), ipiv.get(), info.get()));
    EXPECT_EQ(2, info.read()[0]);
    EXPECT_EQ((std::vector<int>{2, 2}), ipiv.read());
    // Pivots that name no row are a fault of the routine that reads them.
    DeviceBuffer<int> badPivots(std::vector<int>{0, 7});
    DeviceBuffer<double> b(std::vector<double>{1, 1});
    EXPECT_EQ(CUSOLVER_STATUS_EXECUTION_FAILED,
              cusolverDnDgetrs(solver, CUBLAS_OP_N, 2, 1, a.get(), 2, badPivots.get(), b.get(), 2,
                               info.get()));
}

TEST_F(Libraries, QrWorkspaceComesFromTheQuery) {
    DeviceBuffer<float> a(std::vector<float>{3, 4, 0, 5}), tau(2);
    DeviceBuffer<int> info(1);
    int lwork = 0;
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
              cusolverDnSgeqrf_bufferSize(solver, 2, 2, a.get(), 2, &lwork));
    DeviceBuffer<float> work{size_t(lwork)};
    EXPECT_EQ(CUSOLVER_STATUS_INVALID_VALUE, cusolverDnSgeqrf(solver, 2, 2, a.get(), 2, tau.get(),
                                                              work.get(), lwork - 1, info.get()));
    ASSERT_EQ(CUSOLVER_STATUS_SUCCESS,
              cusolverDnSgeqrf(solver, 2, 2, a.get(), 2, tau.get(), work.get(), lwork, info.get()));
    EXPECT_EQ(0, info.read()[0]);
    // R(0, 0) is minus the norm of the first column.
    EXPECT_NEAR(5.0f, std::abs(a.read()[0]), 1e-5f);
}

}  // namespace
