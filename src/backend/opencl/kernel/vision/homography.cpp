// The launchers of the homography program, one program per element type of
// the transforms.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <kernel/array/line_bands.hpp>
#include <kernel/array/random.hpp>
#include <array/random.hpp>
#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <platform.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

constexpr unsigned kModels = 16;  // candidates per work-group of the GPU form of the fit
constexpr unsigned kBlock = kHomographyBlock;

// Work-items per group of the kernels that give each candidate a work-item
// of its own: on a CPU device small groups, so that a thousand candidates
// keep every core busy.
unsigned candidateGroup() { return cpuKernelForms() ? 8 : 64; }

// Work-items per group of the CPU form of the fit, each fitting kCpuLanes
// candidates: one, so that a thousand candidates make some sixty groups
// that the device's threads share out evenly, even while some of them wait
// for a core.
constexpr unsigned kCpuFitGroup = 1;

// Candidates per work-item of the CPU form of the fit, one per lane of two
// vector registers of the device's 256-bit vectors (two, so that the
// lanes' steps overlap those of the other register).
template <typename T>
constexpr unsigned kCpuLanes = 64 / sizeof(T);

template <typename T>
cl::Kernel homographyKernel(const char *name) {
    static const ProgramSource defs{kernel_src::homography_defs_cl,
                                    kernel_src::homography_defs_cl_len};
    static const ProgramSource rules{kernel_src::homography_rules_h,
                                     kernel_src::homography_rules_h_len};
    static const ProgramSource source{kernel_src::homography_cl, kernel_src::homography_cl_len};
    static const ProgramSource places = linePlacesSource();
    static const ProgramSource generator{kernel_src::threefry_cl, kernel_src::threefry_cl_len};
    BuildOptions opts;
    opts.type<T>("T")
        .define("EPS", std::is_same_v<T, float> ? "FLT_EPSILON" : "DBL_EPSILON")
        .define("BLOCK", std::to_string(kBlock))
        .define("CPU_LANES", std::to_string(kCpuLanes<T>))
        .define("RANDOM_GROUP", std::to_string(kRandomGroup))
        .define("RANDOM_REPEAT", std::to_string(kRandomRepeat));
    if (const unsigned hold = holdAfterCountForTesting())
        opts.define("HOLD_AFTER_COUNT", std::to_string(hold));
    return getKernel("homography", {defs, rules, places, generator, source}, name, opts);
}

size_t groupsFor(unsigned n, unsigned group) { return (size_t(n) + group - 1) / group; }

// The launch of items work-items in groups of group.
template <typename T, typename... Args>
void launchItems(const char *name, const size_t items, const unsigned group, const Args &...args) {
    launch(homographyKernel<T>(name), cl::NDRange((items + group - 1) / group * group),
           cl::NDRange(group), args...);
}

}  // namespace

// The GPU form shares each candidate's fit among a row of 16 work-items,
// with a barrier at every step, which a CPU device runs as loops over the
// group; the CPU form (buildEachHomography) fits kCpuLanes candidates per
// work-item, one per vector lane, with no barriers.
template <typename T>
void buildHomographies(Param H, const Param xs, const Param ys, const Param xd, const Param yd,
                       const Param rnd, const unsigned iterations, const unsigned nsamples) {
    if (iterations == 0) return;
    if (cpuKernelForms()) {
        launchItems<T>("buildEachHomography", groupsFor(iterations, kCpuLanes<T>), kCpuFitGroup, H,
                       xs, ys, xd, yd, rnd, iterations, nsamples);
        return;
    }
    const size_t rows = (size_t(iterations) + kModels - 1) / kModels;
    launch(homographyKernel<T>("buildHomographies"), cl::NDRange(16, rows * kModels),
           cl::NDRange(16, kModels), H, xs, ys, xd, yd, rnd, iterations, nsamples,
           cl::Local(2 * kModels * 81 * sizeof(T)));
}

template <typename T>
void inlierCounts(Param counts, const Param H, const Param xs, const Param ys, const Param xd,
                  const Param yd, const unsigned iterations, const unsigned nsamples,
                  const float thr) {
    launchItems<T>("inlierCounts", iterations, candidateGroup(), counts, H, xs, ys, xd, yd,
                   iterations, nsamples, thr);
}

// The CPU form draws and fits each work-item's candidates and counts their
// inliers right after their fit, and its last work-item chooses; the GPU
// form's fit shares a candidate among a row of work-items, so it draws,
// counts and chooses in launches of their own.
template <typename T>
void ransacEstimate(Param best, Param inliers, Param H, Param counts, const Param xs,
                    const Param ys, const Param xd, const Param yd, Param rnd, const bool draw,
                    const unsigned iterations, const unsigned nsamples, const float thr) {
    if (!cpuKernelForms()) {
        if (draw) randu<float>(rnd);
        buildHomographies<T>(H, xs, ys, xd, yd, rnd, iterations, nsamples);
        inlierCounts<T>(counts, H, xs, ys, xd, yd, iterations, nsamples, thr);
        ransacBest<T>(best, inliers, H, counts, iterations);
        return;
    }
    // The draws advance the generator as randu's launch of them would.
    const RandomState drawn = draw ? reserveDraws(4 * iterations) : RandomState{};
    // The launch leaves its counter at zero.
    const cl_mem counter = zeroedCounters(1);
    launchItems<T>("buildAndCountEach", groupsFor(iterations, kCpuLanes<T>), kCpuFitGroup, best,
                   inliers, counter, H, counts, xs, ys, xd, yd, rnd, cl_uint(draw ? 1 : 0),
                   drawn.counter, drawn.seedHigh, drawn.seedLow, iterations, nsamples, thr);
}

void mostInliers(Param most, Param best, const Param counts, const unsigned iterations) {
    launch(homographyKernel<float>("mostInliers"),
           cl::NDRange(groupsFor(iterations, kBlock) * kBlock), cl::NDRange(kBlock), most, best,
           counts, iterations);
}

template <typename T>
void transferErrors(Param err, const Param H, const Param xs, const Param ys, const Param xd,
                    const Param yd, const unsigned iterations, const unsigned nsamples) {
    // The CPU form counts the errors below each trial eight at a time.
    launchItems<T>(cpuKernelForms() ? "transferErrorsEach" : "transferErrors", iterations,
                   candidateGroup(), err, H, xs, ys, xd, yd, iterations, nsamples);
}

void leastMedian(Param median, Param best, const Param err, const unsigned iterations) {
    launch(homographyKernel<float>("leastMedian"),
           cl::NDRange(groupsFor(iterations, kBlock) * kBlock), cl::NDRange(kBlock), median, best,
           err, iterations);
}

template <typename T>
void lmedsInliers(Param counts, const Param best, const Param xs, const Param ys, const Param xd,
                  const Param yd, const float minMedian, const unsigned nsamples) {
    launch(homographyKernel<T>("lmedsInliers"), cl::NDRange(groupsFor(nsamples, kBlock) * kBlock),
           cl::NDRange(kBlock), counts, best, xs, ys, xd, yd, minMedian, nsamples);
}

// The CPU form chooses by one work-item, with no barriers.
template <typename T>
void ransacBest(Param best, Param inliers, const Param H, const Param counts,
                const unsigned iterations) {
    if (cpuKernelForms()) {
        launch(homographyKernel<T>("ransacBestAlone"), cl::NDRange(1), cl::NDRange(1), best,
               inliers, H, counts, iterations);
        return;
    }
    launch(homographyKernel<T>("ransacBest"), cl::NDRange(kBlock), cl::NDRange(kBlock), best,
           inliers, H, counts, iterations);
}

template <typename T>
void lmedsBest(Param best, Param inliers, const Param H, const Param medians,
               const Param candidates, const Param xs, const Param ys, const Param xd,
               const Param yd, const unsigned iterations, const unsigned run,
               const unsigned nsamples) {
    launch(homographyKernel<T>("lmedsBest"), cl::NDRange(kBlock), cl::NDRange(kBlock), best,
           inliers, H, medians, candidates, xs, ys, xd, yd, iterations, run, nsamples);
}

QL_INSTANCES(buildHomographies, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(inlierCounts, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacEstimate, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(transferErrors, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsInliers, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacBest, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsBest, QL_HOMOGRAPHY_TYPES)

}  // namespace kernel
}  // namespace opencl
