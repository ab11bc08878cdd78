// Tests of the device manager and the memory pools over simulated devices.
// Each test describes the machine it needs; the fixture rebuilds the backend's
// device state over it and puts the default machine back afterwards, so other
// tests of the process see a fresh default device.
#pragma once

#include <cudahost/control.hpp>

#include "../api/c/init_state.hpp"
#include "common/entry_util.hpp"
#include "common/scoped_env.hpp"
#include "device_manager.hpp"
#include "kernel/array/random.hpp"
#include <core/err_common.hpp>
#include "platform.hpp"
#include "signal/cufft_plans.hpp"

#include <ql/device.h>
#include <ql/exception.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace devtest {

inline cudahost::DeviceConfig device(const std::string &name, size_t memory, int major = 7,
                                     int minor = 5) {
    cudahost::DeviceConfig d;
    d.name = name;
    d.memory = memory;
    d.major = major;
    d.minor = minor;
    return d;
}

// Forgets every piece of device state the backend keeps; the device manager
// is built again on the next call that needs it.
inline void forgetDeviceState() {
    // Builds the stand-in's state before the pools are rebuilt, so at exit it
    // outlives them and their destructors still find a runtime.
    (void)cudahost::currentConfig();
    cuda::testing::forgetCufftPlans();
    cuda::testing::resetDeviceManager();
    cuda::testing::forgetRandomStates();
    cuda::testing::resetEnvironmentSwitches();
    api::resetInitForTesting();
}

inline void useMachine(const cudahost::PlatformConfig &config) {
    forgetDeviceState();
    cudahost::configure(config);
}

inline void useDevices(const std::vector<cudahost::DeviceConfig> &devices) {
    cudahost::PlatformConfig config;
    config.devices = devices;
    useMachine(config);
}

constexpr size_t MiB = size_t(1) << 20;
constexpr size_t GiB = size_t(1) << 30;

// The machine of most multi-device tests: "A" with 2 GiB, then "B" with 1 GiB.
inline void useTwoDevices() { useDevices({device("A", 2 * GiB), device("B", GiB)}); }

// The index of the active device.
inline int activeDevice() {
    int d = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_device(&d));
    return d;
}

using qltest::lastError;
using qltest::Usage;
using qltest::usage;

class SimulatedMachine : public ::testing::Test {
  protected:
    // Sets an environment variable for this test only.
    void setEnv(const std::string &name, const char *value) {
        env_.push_back(std::make_unique<qltest::ScopedEnv>(name, value));
    }

    void TearDown() override {
        // Latest first, so a variable set twice gets its first value back.
        while (!env_.empty()) env_.pop_back();
        // The machine the process started with (QL_CUDAHOST_DEVICES or the default).
        forgetDeviceState();
        cudahost::reset();
    }

  private:
    std::vector<std::unique_ptr<qltest::ScopedEnv>> env_;
};

// A simulated machine of the two devices of useTwoDevices.
class TwoDeviceMachine : public SimulatedMachine {
  protected:
    void SetUp() override { useTwoDevices(); }
};

}  // namespace devtest
