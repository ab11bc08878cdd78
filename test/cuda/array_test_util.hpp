// Helpers of the CUDA array and copy tests: values of every element type,
// host reads of arrays, host reference layouts and the launch log.
#pragma once

#include <cudahost/control.hpp>

#include "Array.hpp"
#include "copy.hpp"
#include <core/err_common.hpp>
#include "types.hpp"

#include "common/host_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace arraytest {

using cuda::cdouble;
using cuda::cfloat;

// A distinct value of T for position i (complex types get (i, -i)).
template <typename T>
T valueAt(int i) {
    return static_cast<T>(i % 100 + 1);
}
template <>
inline char valueAt<char>(int i) {
    return static_cast<char>(i % 2);
}
template <>
inline cfloat valueAt<cfloat>(int i) {
    return make_float2(static_cast<float>(i), -static_cast<float>(i));
}
template <>
inline cdouble valueAt<cdouble>(int i) {
    return make_double2(static_cast<double>(i), -0.5 * i);
}

template <typename T>
std::vector<T> sequence(size_t n) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) out[i] = valueAt<T>(static_cast<int>(i));
    return out;
}

// Bitwise equality, so that NaN payloads and complex parts are compared too.
template <typename T>
bool sameBits(const T &a, const T &b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <typename T>
std::string show(const T &v) {
    return std::to_string(v);
}
template <>
inline std::string show<char>(const char &v) {
    return std::to_string(static_cast<int>(v));
}
template <>
inline std::string show<cfloat>(const cfloat &v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}
template <>
inline std::string show<cdouble>(const cdouble &v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
}

template <typename T>
::testing::AssertionResult sameValues(const std::vector<T> &expected, const std::vector<T> &got) {
    if (expected.size() != got.size())
        return ::testing::AssertionFailure()
               << "sizes differ: " << expected.size() << " vs " << got.size();
    for (size_t i = 0; i < expected.size(); i++) {
        if (!sameBits(expected[i], got[i]))
            return ::testing::AssertionFailure() << "element " << i << ": expected "
                                                 << show(expected[i]) << ", got " << show(got[i]);
    }
    return ::testing::AssertionSuccess();
}

// All elements of an array, packed in column-major order.
template <typename T>
std::vector<T> hostValues(const cuda::Array<T> &arr) {
    std::vector<T> out(static_cast<size_t>(arr.elements()));
    cuda::copyData(out.data(), arr);
    return out;
}

// The whole buffer behind an array, whatever the array selects of it.
template <typename T>
std::vector<T> bufferValues(const cuda::Array<T> &arr) {
    const ql::dim4 dims = arr.getBufferDims();
    std::vector<T> out(static_cast<size_t>(dims.elements()));
    EXPECT_EQ(cudaSuccess, cudaMemcpy(out.data(), arr.getBuffer().get(), out.size() * sizeof(T),
                                      cudaMemcpyDeviceToHost));
    return out;
}

// The elements a layout (dims, strides, offset) selects from a host buffer.
template <typename T>
std::vector<T> gather(const std::vector<T> &buffer, const ql::dim4 &dims, const ql::dim4 &strides,
                      dim_t offset) {
    return qltest::gather(buffer, dims, offset, strides);
}

inline ql::dim4 d4(dim_t d0, dim_t d1 = 1, dim_t d2 = 1, dim_t d3 = 1) {
    return ql::dim4(d0, d1, d2, d3);
}

inline ql_seq seq(double begin, double end, double step = 1) { return ql_seq{begin, end, step}; }
inline ql_seq span() { return ql_seq{1, 1, 0}; }

// The code of the QlError that fn throws; 0 when it throws nothing.
inline int errorCodeOf(const std::function<void()> &fn) {
    try {
        fn();
    } catch (const common::QlError &e) {
        return e.errorCode();
    }
    return 0;
}

// The stand-in's asynchronous mode for a test's span, where launches wait in
// the queue until a synchronisation: queue() turns it on, restore() returns
// to the mode the test began in, as the end of the span does once what is
// queued has run.
class QueuedExecution {
  public:
    QueuedExecution() : saved_(cudahost::currentConfig().execution), queued_(saved_) {
        queued_.asynchronous = true;
    }
    ~QueuedExecution() {
        cudaDeviceSynchronize();
        cudahost::setExecution(saved_);
    }
    QueuedExecution(const QueuedExecution &) = delete;
    QueuedExecution &operator=(const QueuedExecution &) = delete;

    void queue() const { cudahost::setExecution(queued_); }
    void restore() const { cudahost::setExecution(saved_); }

  private:
    const cudahost::ExecutionConfig saved_;
    cudahost::ExecutionConfig queued_;
};

// Tests start with an empty launch log and no pending injected fault.
class CudaArrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cudahost::clearFaults();
        cudahost::clearLaunchLog();
    }
    void TearDown() override {
        cudahost::clearFaults();
        // A test that made the runtime fail leaves no sticky error behind.
        cudaGetLastError();
    }
};

}  // namespace arraytest
