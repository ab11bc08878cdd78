// Helpers of the stand-in's tests: a fixture that gives every test a fresh
// platform, and a typed device buffer.
#pragma once

#include <gtest/gtest.h>

#include <cuda_runtime.h>

#include <vector>

#include "../include/cudahost/control.hpp"

// Every test starts on the default platform (one device) with a clean error
// slot, no pending fault and an empty launch log.
class StandIn : public ::testing::Test {
  protected:
    void SetUp() override { cudahost::configure(cudahost::PlatformConfig{}); }
    void TearDown() override { cudahost::configure(cudahost::PlatformConfig{}); }

    static cudahost::DeviceConfig device(const char *name, size_t memory) {
        cudahost::DeviceConfig d;
        d.name = name;
        d.memory = memory;
        return d;
    }
};

// Device memory of `count` elements, optionally filled from the host.
template <typename T>
class DeviceBuffer {
  public:
    explicit DeviceBuffer(size_t count) : count_(count) {
        EXPECT_EQ(cudaMalloc(reinterpret_cast<void **>(&data_), count * sizeof(T)), cudaSuccess);
    }
    explicit DeviceBuffer(const std::vector<T> &host) : DeviceBuffer(host.size()) {
        EXPECT_EQ(cudaMemcpy(data_, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice),
                  cudaSuccess);
    }
    ~DeviceBuffer() { cudaFree(data_); }
    DeviceBuffer(const DeviceBuffer &) = delete;
    DeviceBuffer &operator=(const DeviceBuffer &) = delete;

    T *get() const { return data_; }
    std::vector<T> read() const {
        std::vector<T> host(count_);
        EXPECT_EQ(cudaMemcpy(host.data(), data_, count_ * sizeof(T), cudaMemcpyDeviceToHost),
                  cudaSuccess);
        return host;
    }

  private:
    T *data_ = nullptr;
    size_t count_;
};
