// The counter-based random arrays of the OpenCL backend: the host side, the
// launcher and the generator state.
#include "random.hpp"

#include "err_opencl.hpp"
#include "kernel/launch.hpp"
#include "kernel/random.hpp"
#include "platform.hpp"
#include "types.hpp"

#include <generators_types.hpp>

#include <mutex>
#include <type_traits>

namespace opencl {

namespace kernel_src {
extern const char random_cl[];
extern const size_t random_cl_len;
}  // namespace kernel_src

namespace kernel {

namespace {

constexpr std::uint32_t kGroupSize = 256;
constexpr std::uint32_t kRepeat = 32;  // values per work-item

// Type and distribution are fixed through preprocessor names, so one source text serves every
// instantiation. char is no floating type but shares the randu path, marked by IS_BOOL; the other
// integer types take randi. repeat passes on kRepeat, from which the host also sizes its range.
template <typename T, bool isRandu>
std::string randomOptions() {
    BuildOptions opts;
    opts.define("T", typeName<T>()).define("repeat", std::to_string(kRepeat));
    if (!isRandu)
        opts.define("randn");
    else if (std::is_floating_point<T>::value || std::is_same<T, char>::value)
        opts.define("randu");
    else
        opts.define("randi");
    if (std::is_same<T, double>::value) opts.define("USE_DOUBLE").define("IS_64");
    if (std::is_same<T, char>::value) opts.define("IS_BOOL");
    return opts.str();
}

}  // namespace

// Returns the shared state without locking it; the callers here hold stateMutex for as long as
// they use the reference.
RandomState &randomState() {
    static RandomState state;
    return state;
}

namespace {
// Guards the state: host threads draw from the one generator at once.
std::mutex stateMutex;
}  // namespace

// count must not exceed 0xFFFFFFFF - 8192, which randomArray checks, or the rounding up to whole
// groups would wrap in 32 bits.
template <typename T, bool isRandu>
void random(cl::Buffer out, std::uint32_t count) {
    if (count == 0) return;
    static const ProgramSource source{kernel_src::random_cl, kernel_src::random_cl_len};
    cl::Kernel kern = getKernel("random", {source}, "random", randomOptions<T, isRandu>());
    const std::uint32_t groups = (count + kGroupSize * kRepeat - 1) / (kGroupSize * kRepeat);
    // For count = 10000, groups is 18191 / 8192 = 2 and threads is 512, room for 16384 values;
    // count goes to the kernel as well because whole groups can overshoot it.
    const std::uint32_t threads = kGroupSize * groups;
    RandomState drawn;
    {
        // The launch works from a copy taken under the lock, so a setSeed on another thread cannot
        // mix old and new seed words, and the lock is not held while enqueuing.
        std::lock_guard<std::mutex> lock(stateMutex);
        RandomState &state = randomState();
        state.counter += (count - 1 + threads) / threads;
        drawn = state;
    }
    launch(kern, cl::NDRange(threads, 1), cl::NDRange(kGroupSize, 1), out, count, drawn.counter,
           drawn.seedHigh, drawn.seedLow);
}

}  // namespace kernel

namespace {

// The kernel's scalar type of T: complex arrays are filled as their parts.
template <typename T>
using ScalarOf = std::conditional_t<std::is_same<T, cfloat>::value, float,
                                    std::conditional_t<std::is_same<T, cdouble>::value, double, T>>;

template <typename T, bool isRandu>
Array<T> randomArray(const ql::dim4 &dims) {
    verifyDoubleSupport<T>();
    Array<T> out = emptyArray<T>(dims);
    // The limit below counts scalars, not elements: 1000 cfloat values make 2000 floats.
    const dim_t scalars = out.elements() * (sizeof(T) / sizeof(ScalarOf<T>));
    // Positions are 32-bit: a launch covers fewer than 2^32 - 8192 values.
    if (scalars > dim_t(0xFFFFFFFFu) - 8192)
        QL_ERROR("Too many random values for one launch", QL_ERR_INVALID_SIZE);
    // An empty array launches nothing and leaves the counter where it was.
    if (scalars > 0)
        kernel::random<ScalarOf<T>, isRandu>(*out.get(), static_cast<std::uint32_t>(scalars));
    return out;
}

}  // namespace

template <typename T>
Array<T> randu(const ql::dim4 &dims) {
    return randomArray<T, true>(dims);
}

template <typename T>
Array<T> randn(const ql::dim4 &dims) {
    return randomArray<T, false>(dims);
}

unsigned long long getSeed() {
    std::lock_guard<std::mutex> lock(kernel::stateMutex);
    const kernel::RandomState &state = kernel::randomState();
    // The cast comes first because shifting a 32-bit word by 32 is undefined.
    return (static_cast<unsigned long long>(state.seedHigh) << 32) | state.seedLow;
}

void setSeed(unsigned long long seed) {
    // One lock covers all three writes, so no draw pairs a new seed with the old counter.
    std::lock_guard<std::mutex> lock(kernel::stateMutex);
    kernel::RandomState &state = kernel::randomState();
    state.seedHigh = static_cast<std::uint32_t>(seed >> 32);
    state.seedLow = static_cast<std::uint32_t>(seed);
    state.counter = 0;
}

#define QL_INSTANTIATE_RANDU(T) template Array<T> randu<T>(const ql::dim4 &);
QL_OPENCL_FOR_EACH_TYPE(QL_INSTANTIATE_RANDU)
#undef QL_INSTANTIATE_RANDU

#define QL_INSTANTIATE_RANDN(D) template Array<TypeOf<D>> randn<TypeOf<D>>(const ql::dim4 &);
QL_NORMAL_TYPES(QL_INSTANTIATE_RANDN)
#undef QL_INSTANTIATE_RANDN

}  // namespace opencl
