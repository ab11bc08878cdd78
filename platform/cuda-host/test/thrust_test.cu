// thrust through the backend's policy and pointer types, on device memory.
#include <thrust/functional.h>
#include <thrust/sort.h>

#include <algorithm>
#include <numeric>

#include "standin.hpp"
#include "thrust_utils.hpp"

namespace {

TEST_F(StandIn, ThrustSortsDeviceMemory) {
    std::vector<float> host(1000);
    for (size_t i = 0; i < host.size(); ++i) host[i] = float((i * 7919) % 1000) - 500.0f;
    DeviceBuffer<float> data(host);
    cudaStream_t stream;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    auto first = cuda::thrustPointer(data.get());
    thrust::sort(cuda::thrustPolicy(stream), first, first + host.size());
    std::sort(host.begin(), host.end());
    EXPECT_EQ(data.read(), host);
    thrust::sort(cuda::thrustPolicy(stream), first, first + host.size(), thrust::greater<float>());
    std::reverse(host.begin(), host.end());
    EXPECT_EQ(data.read(), host);
    EXPECT_EQ(cudaStreamDestroy(stream), cudaSuccess);
}

TEST_F(StandIn, ThrustSortsByKeyStably) {
    const size_t n = 500;
    std::vector<int> keys(n), values(n);
    for (size_t i = 0; i < n; ++i) keys[i] = int((i * 31) % 17);
    std::iota(values.begin(), values.end(), 0);
    DeviceBuffer<int> k(keys), v(values);
    cuda::ThrustDevicePtr<int> kp = cuda::thrustPointer(k.get()), vp = cuda::thrustPointer(v.get());
    thrust::stable_sort_by_key(cuda::thrustPolicy(nullptr), kp, kp + n, vp);

    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    std::vector<int> sortedKeys(n), sortedValues(n);
    for (size_t i = 0; i < n; ++i) {
        sortedKeys[i] = keys[order[i]];
        sortedValues[i] = values[order[i]];
    }
    EXPECT_EQ(k.read(), sortedKeys);
    EXPECT_EQ(v.read(), sortedValues);
}

}  // namespace
