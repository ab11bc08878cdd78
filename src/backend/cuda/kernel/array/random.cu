// The per-device generator states, their seeding and the uniform and normal
// kernels with their launchers.
#include <kernel/array/curand.hpp>
#include <kernel/array/random.hpp>
#include <array/random.hpp>
#include <tables/instances.hpp>

#include <err_cuda.hpp>
#include <kernel/launch.hpp>

#include <array/generators_types.hpp>
#include <tables/type_table.hpp>

#include <algorithm>
#include <mutex>

namespace cuda {
namespace kernel {

namespace {

constexpr unsigned kStateBlocks = 64;
constexpr unsigned kStateThreads = 256;
constexpr unsigned kStates = kStateBlocks * kStateThreads;
constexpr int kMaxDevices = DeviceManager::kMaxDevices;

// The seed the caller asked for, per device index.
unsigned long long seeds[kMaxDevices] = {};

// Guards the seeds and the states: host threads that draw at once take turns,
// so no two launches update one device's states together.
std::recursive_mutex generatorMutex;

}  // namespace

// State id starts at subsequence id of the sequence the seed selects, so
// equal seeds give equal states on every device.
__global__ void setup_kernel(curandStateXORWOW *states, unsigned long long seed) {
    const unsigned id = blockIdx.x * blockDim.x + threadIdx.x;
    curand_init(seed, id, 0, &states[id]);
}

// Owns one device's state buffer (outside the memory manager) and the seed
// that its states carry.
class curandStateManager {
    curandStateXORWOW *state_ = nullptr;
    unsigned long long seed_ = 0;
    // Whether the states hold a finished seeding with seed_; a failed
    // seeding leaves them to be seeded again by the next use.
    bool seeded_ = false;

    void seedStates(unsigned long long seed) {
        seeded_ = false;
        QL_CUDA_RUN(setup_kernel, exactGrid(dim3(kStateBlocks), dim3(kStateThreads)), state_, seed);
        seed_ = seed;
        seeded_ = true;
    }

  public:
    curandStateManager() = default;
    curandStateManager(const curandStateManager &) = delete;
    curandStateManager &operator=(const curandStateManager &) = delete;

    // Runs at unload, where no caller can take an error: a runtime that is
    // already unloading has released the memory, any other failure is dropped.
    ~curandStateManager() {
        if (!state_) return;
        if (cudaFree(state_) != cudaSuccess) (void)cudaGetLastError();
    }

    // Drops the states without releasing them.
    void forget() {
        state_ = nullptr;
        seed_ = 0;
        seeded_ = false;
    }

    // The states, allocated on first use, seeded with seed.
    curandStateXORWOW *states(unsigned long long seed) {
        if (!state_) {
            curandStateXORWOW *fresh = nullptr;
            QL_CUDA_CHECK(
                cudaMalloc(reinterpret_cast<void **>(&fresh), kStates * sizeof(curandStateXORWOW)));
            state_ = fresh;
        }
        if (!seeded_ || seed_ != seed) seedStates(seed);
        return state_;
    }
};

namespace {

curandStateManager *stateManagers() {
    static curandStateManager managers[kMaxDevices];
    return managers;
}

}  // namespace

curandStateXORWOW *getCurandState() {
    std::lock_guard<std::recursive_mutex> lock(generatorMutex);
    const int device = activeDeviceIndex();
    return stateManagers()[device].states(seeds[device]);
}

namespace {

template <typename T>
struct Draw;

template <>
struct Draw<char> {
    static __device__ char uniform(curandStateXORWOW *s) {
        return curand_uniform(s) > 0.5f ? 1 : 0;
    }
};

template <typename T>
struct IntegerDraw {
    static __device__ T uniform(curandStateXORWOW *s) { return static_cast<T>(curand(s)); }
};
template <>
struct Draw<uchar> : IntegerDraw<uchar> {};
template <>
struct Draw<short> : IntegerDraw<short> {};
template <>
struct Draw<ushort> : IntegerDraw<ushort> {};
template <>
struct Draw<int> : IntegerDraw<int> {};
template <>
struct Draw<uint> : IntegerDraw<uint> {};
template <>
struct Draw<intl> : IntegerDraw<intl> {};
template <>
struct Draw<uintl> : IntegerDraw<uintl> {};

template <>
struct Draw<float> {
    static __device__ float uniform(curandStateXORWOW *s) { return curand_uniform(s); }
    static __device__ float normal(curandStateXORWOW *s) { return curand_normal(s); }
};
template <>
struct Draw<double> {
    static __device__ double uniform(curandStateXORWOW *s) { return curand_uniform_double(s); }
    static __device__ double normal(curandStateXORWOW *s) { return curand_normal_double(s); }
};

// Complex values draw their real part first, then their imaginary part.
template <typename C, typename R>
struct ComplexDraw {
    static __device__ C uniform(curandStateXORWOW *s) {
        C c;
        c.x = Draw<R>::uniform(s);
        c.y = Draw<R>::uniform(s);
        return c;
    }
    static __device__ C normal(curandStateXORWOW *s) {
        C c;
        c.x = Draw<R>::normal(s);
        c.y = Draw<R>::normal(s);
        return c;
    }
};
template <>
struct Draw<cfloat> : ComplexDraw<cfloat, float> {};
template <>
struct Draw<cdouble> : ComplexDraw<cdouble, double> {};

unsigned stateBlocks(unsigned long long elements) {
    return static_cast<unsigned>(
        std::min<unsigned long long>(kStateBlocks, (elements + kStateThreads - 1) / kStateThreads));
}

}  // namespace

// Thread id makes elements id, id + S, id + 2S, ... (S the grid's threads)
// from state id, kept in registers for the loop and written back after it.
template <typename T>
__global__ void uniform_kernel(T *out, curandStateXORWOW *states, unsigned long long elements) {
    const unsigned id = blockIdx.x * blockDim.x + threadIdx.x;
    curandStateXORWOW state = states[id];
    const unsigned long long step = static_cast<unsigned long long>(gridDim.x) * blockDim.x;
    for (unsigned long long i = id; i < elements; i += step) out[i] = Draw<T>::uniform(&state);
    states[id] = state;
}

template <typename T>
__global__ void normal_kernel(T *out, curandStateXORWOW *states, unsigned long long elements) {
    const unsigned id = blockIdx.x * blockDim.x + threadIdx.x;
    curandStateXORWOW state = states[id];
    const unsigned long long step = static_cast<unsigned long long>(gridDim.x) * blockDim.x;
    for (unsigned long long i = id; i < elements; i += step) out[i] = Draw<T>::normal(&state);
    states[id] = state;
}

namespace {

template <typename T>
unsigned long long elementsOf(const Param<T> &out) {
    return static_cast<unsigned long long>(out.dims[0] * out.dims[1] * out.dims[2] * out.dims[3]);
}

}  // namespace

template <typename T>
void prepareDraw() {
    getCurandState();
}

template <typename T>
void randu(Param<T> out) {
    const unsigned long long elements = elementsOf(out);
    if (elements == 0) return;
    std::lock_guard<std::recursive_mutex> lock(generatorMutex);
    curandStateXORWOW *states = getCurandState();
    QL_CUDA_RUN(uniform_kernel<T>, exactGrid(dim3(stateBlocks(elements)), dim3(kStateThreads)),
                out.pointer, states, elements);
}

template <typename T>
void randn(Param<T> out) {
    const unsigned long long elements = elementsOf(out);
    if (elements == 0) return;
    std::lock_guard<std::recursive_mutex> lock(generatorMutex);
    curandStateXORWOW *states = getCurandState();
    QL_CUDA_RUN(normal_kernel<T>, exactGrid(dim3(stateBlocks(elements)), dim3(kStateThreads)),
                out.pointer, states, elements);
}

QL_INSTANCES(prepareDraw, QL_TYPE_TABLE)
QL_INSTANCES(randu, QL_TYPE_TABLE)

QL_INSTANCES(randn, QL_NORMAL_TYPES)

unsigned long long getSeed() {
    std::lock_guard<std::recursive_mutex> lock(generatorMutex);
    return seeds[activeDeviceIndex()];
}

void setSeed(unsigned long long seed) {
    std::lock_guard<std::recursive_mutex> lock(generatorMutex);
    seeds[activeDeviceIndex()] = seed;
    getCurandState();
}

}  // namespace kernel

namespace testing {

void forgetRandomStates() {
    std::lock_guard<std::recursive_mutex> lock(kernel::generatorMutex);
    for (int d = 0; d < kernel::kMaxDevices; d++) {
        kernel::stateManagers()[d].forget();
        kernel::seeds[d] = 0;
    }
}

}  // namespace testing
}  // namespace cuda
