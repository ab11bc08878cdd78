// The counter-based random generator of the OpenCL backend: the generator
// steps and the seed (declared in random.hpp), the launcher and the state.
#include <kernel/programs.hpp>
#include <kernel/array/random.hpp>
#include <array/random.hpp>
#include <tables/instances.hpp>

#include <err_opencl.hpp>
#include <kernel/launch.hpp>
#include <platform.hpp>
#include <types.hpp>

#include <array/generators_types.hpp>
#include <tables/type_table.hpp>

#include <mutex>
#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

template <typename T, bool isRandu>
std::string randomOptions() {
    BuildOptions opts;
    opts.define("T", typeName<T>())
        .define("repeat", std::to_string(kRandomRepeat))
        .define("GROUP", std::to_string(kRandomGroup));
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

RandomState &randomState() {
    static auto *state = new RandomState;  // never destroyed: draws at exit still use it
    return *state;
}

namespace {
// Guards the state: host threads draw from the one generator at once.
std::mutex stateMutex;
}  // namespace

RandomState reserveDraws(std::uint32_t count) {
    const std::uint32_t groups =
        (count + kRandomGroup * kRandomRepeat - 1) / (kRandomGroup * kRandomRepeat);
    const std::uint32_t threads = kRandomGroup * groups;
    std::lock_guard<std::mutex> lock(stateMutex);
    RandomState &state = randomState();
    state.counter += (count - 1 + threads) / threads;
    return state;
}

template <typename T, bool isRandu>
void random(cl::Buffer out, std::uint32_t count) {
    if (count == 0) return;
    static const ProgramSource generator{kernel_src::threefry_cl, kernel_src::threefry_cl_len};
    static const ProgramSource source{kernel_src::random_cl, kernel_src::random_cl_len};
    const std::uint32_t groups =
        (count + kRandomGroup * kRandomRepeat - 1) / (kRandomGroup * kRandomRepeat);
    // On a CPU device, where each group runs on one thread, a launch of no
    // more groups than the device has compute units evaluates the generator
    // once per work-item, in small groups, so that the values of the
    // layout's few groups are shared by the device's threads; more groups
    // keep the device busy as they are.
    const bool each =
        cpuKernelForms() && groups <= deviceAt(-1).getInfo<CL_DEVICE_MAX_COMPUTE_UNITS>();
    cl::Kernel kern = getKernel("random", {generator, source}, each ? "randomEach" : "random",
                                randomOptions<T, isRandu>());
    const std::uint32_t threads = kRandomGroup * groups;
    const RandomState drawn = reserveDraws(count);
    if (each) {
        // The evaluations up to the one of the last value: the whole groups
        // before the last, then in the last those of the runs that hold a
        // value (a run of kRandomGroup evaluations covers 2 kRandomGroup values).
        const std::uint32_t perGroup = kRandomGroup * kRandomRepeat;
        const std::uint32_t left = count - (groups - 1) * perGroup;
        const std::uint32_t runs = (left + 2 * kRandomGroup - 1) / (2 * kRandomGroup);
        const std::uint32_t items = (groups - 1) * (perGroup / 2) + runs * kRandomGroup;
        const std::uint32_t group = 64;
        launch(kern, cl::NDRange((items + group - 1) / group * group, 1), cl::NDRange(group, 1),
               out, count, drawn.counter, drawn.seedHigh, drawn.seedLow);
        return;
    }
    launch(kern, cl::NDRange(threads, 1), cl::NDRange(kRandomGroup, 1), out, count, drawn.counter,
           drawn.seedHigh, drawn.seedLow);
}

namespace {

// The kernel's scalar type of T: complex arrays are filled as their parts.
template <typename T>
using ScalarOf = std::conditional_t<std::is_same<T, cfloat>::value, float,
                                    std::conditional_t<std::is_same<T, cdouble>::value, double, T>>;

template <typename T, bool isRandu>
void fill(const Param &out) {
    const dim_t *d = out.info.dims;
    const dim_t scalars = d[0] * d[1] * d[2] * d[3] * dim_t(sizeof(T) / sizeof(ScalarOf<T>));
    // Positions are 32-bit: a launch covers fewer than 2^32 - 8192 values.
    if (scalars > dim_t(0xFFFFFFFFu) - 8192)
        QL_ERROR("Too many random values for one launch", QL_ERR_INVALID_SIZE);
    if (scalars > 0) random<ScalarOf<T>, isRandu>(*out.data, static_cast<std::uint32_t>(scalars));
}

}  // namespace

template <typename T>
void prepareDraw() {
    verifyDoubleSupport<T>();
}

template <typename T>
void randu(Param out) {
    fill<T, true>(out);
}

template <typename T>
void randn(Param out) {
    fill<T, false>(out);
}

unsigned long long getSeed() {
    std::lock_guard<std::mutex> lock(stateMutex);
    const RandomState &state = randomState();
    return (static_cast<unsigned long long>(state.seedHigh) << 32) | state.seedLow;
}

void setSeed(unsigned long long seed) {
    std::lock_guard<std::mutex> lock(stateMutex);
    RandomState &state = randomState();
    state.seedHigh = static_cast<std::uint32_t>(seed >> 32);
    state.seedLow = static_cast<std::uint32_t>(seed);
    state.counter = 0;
}

QL_INSTANCES(prepareDraw, QL_TYPE_TABLE)
QL_INSTANCES(randu, QL_TYPE_TABLE)

QL_INSTANCES(randn, QL_NORMAL_TYPES)

}  // namespace kernel
}  // namespace opencl
