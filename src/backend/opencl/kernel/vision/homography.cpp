// The launchers of the homography program, one program per element type of
// the transforms.
#include <vision/homography.hpp>
#include <tables/instances.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>
#include <tables/type_table.hpp>

#include <type_traits>

namespace opencl {

namespace kernel {

namespace {

constexpr unsigned kModels = 16;  // candidates per work-group of the fit
constexpr unsigned kBlock = kHomographyBlock;

template <typename T>
cl::Kernel homographyKernel(const char *name) {
    static const ProgramSource defs{kernel_src::homography_defs_cl,
                                    kernel_src::homography_defs_cl_len};
    static const ProgramSource rules{kernel_src::homography_rules_h,
                                     kernel_src::homography_rules_h_len};
    static const ProgramSource source{kernel_src::homography_cl, kernel_src::homography_cl_len};
    BuildOptions opts;
    opts.type<T>("T")
        .define("EPS", std::is_same_v<T, float> ? "FLT_EPSILON" : "DBL_EPSILON")
        .define("BLOCK", std::to_string(kBlock));
    return getKernel("homography", {defs, rules, source}, name, opts);
}

size_t groupsFor(unsigned n) { return (size_t(n) + kBlock - 1) / kBlock; }

}  // namespace

template <typename T>
void buildHomographies(Param H, const Param xs, const Param ys, const Param xd, const Param yd,
                       const Param rnd, const unsigned iterations, const unsigned nsamples) {
    if (iterations == 0) return;
    const size_t rows = (size_t(iterations) + kModels - 1) / kModels;
    launch(homographyKernel<T>("buildHomographies"), cl::NDRange(16, rows * kModels),
           cl::NDRange(16, kModels), H, xs, ys, xd, yd, rnd, iterations, nsamples,
           cl::Local(2 * kModels * 81 * sizeof(T)));
}

template <typename T>
void ransacScores(Param counts, Param best, const Param H, const Param xs, const Param ys,
                  const Param xd, const Param yd, const unsigned iterations,
                  const unsigned nsamples, const float thr) {
    launch(homographyKernel<T>("ransacScores"), cl::NDRange(groupsFor(iterations) * kBlock),
           cl::NDRange(kBlock), counts, best, H, xs, ys, xd, yd, iterations, nsamples, thr);
}

template <typename T>
void transferErrors(Param err, const Param H, const Param xs, const Param ys, const Param xd,
                    const Param yd, const unsigned iterations, const unsigned nsamples) {
    launch(homographyKernel<T>("transferErrors"), cl::NDRange(groupsFor(iterations) * kBlock),
           cl::NDRange(kBlock), err, H, xs, ys, xd, yd, iterations, nsamples);
}

void leastMedian(Param median, Param best, const Param err, const unsigned iterations) {
    launch(homographyKernel<float>("leastMedian"), cl::NDRange(groupsFor(iterations) * kBlock),
           cl::NDRange(kBlock), median, best, err, iterations);
}

template <typename T>
void lmedsInliers(Param counts, const Param best, const Param xs, const Param ys, const Param xd,
                  const Param yd, const float minMedian, const unsigned nsamples) {
    launch(homographyKernel<T>("lmedsInliers"), cl::NDRange(groupsFor(nsamples) * kBlock),
           cl::NDRange(kBlock), counts, best, xs, ys, xd, yd, minMedian, nsamples);
}

QL_INSTANCES(buildHomographies, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(ransacScores, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(transferErrors, QL_HOMOGRAPHY_TYPES)
QL_INSTANCES(lmedsInliers, QL_HOMOGRAPHY_TYPES)

}  // namespace kernel
}  // namespace opencl
