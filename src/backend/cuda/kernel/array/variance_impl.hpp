// The one-pass sums of squared deviations of the variances along a
// dimension: each thread folds its elements into running moments (count,
// mean, sum of squared deviations about the mean) by Welford's update, and
// the halving tree and the pass over partials merge moments pairwise by
// Chan's rule. The moments are of the elements less the line's first
// element, so that the running means stay of the size of the spread rather
// than of the values (a running mean of values far from 0 would round away
// the low bits of every deviation); the sums of squared deviations do not
// change under the shift. The input is read once, where a mean, a pending deviation and
// a sum would read it three times and write and read the deviations once.
// The passes cut the work as the sum reductions do (reduce_kernels.hpp).
// Included by the files that instantiate it for a few element types each.
#pragma once

#include <kernel/array/reduce_kernels.hpp>
#include <launch.hpp>
#include <array/variance_pass.hpp>

#include <cstddef>

namespace cuda {
namespace kernel {

namespace moments {

template <typename T, bool complex = common::isComplexType<T>()>
struct PartType {
    using type = T;
};
template <typename T>
struct PartType<T, true> {
    using type = typename common::ComplexTraits<T>::Part;
};
template <typename T>
using PartOf = typename PartType<T>::type;

// The running moments of a line in real parts P: n values, their mean (per
// part: re, and im for complex data) and the sum of squared deviations of
// every part about its mean.
template <typename P, bool complex>
struct Moments {
    unsigned n;
    P re, im;
    P m2;
};

template <typename P, bool complex>
__device__ __forceinline__ Moments<P, complex> none() {
    return Moments<P, complex>{0u, P(0), P(0), P(0)};
}

template <typename P>
__device__ __forceinline__ void welfordPart(P &mean, P &m2, P x, P count) {
    const P d = x - mean;
    mean += d / count;
    m2 += d * (x - mean);
}

// The shift of a line: its first element in the working parts (re, im).
template <typename P>
struct Shift {
    P re, im;
};

template <typename Ti, typename P, bool complex>
__device__ __forceinline__ Shift<P> shiftOf(const Ti &x) {
    if constexpr (complex) {
        using CT = common::ComplexTraits<Ti>;
        return Shift<P>{static_cast<P>(CT::re(x)), static_cast<P>(CT::im(x))};
    } else {
        return Shift<P>{static_cast<P>(x), P(0)};
    }
}

// The shift of a line that starts at x; partial moments are already
// shifted.
template <typename In, typename P, bool complex>
__device__ __forceinline__ Shift<P> lineShift(const In *x) {
    if constexpr (std::is_same<In, Moments<P, complex>>::value)
        return Shift<P>{P(0), P(0)};
    else
        return shiftOf<In, P, complex>(*x);
}

// Adds element x of type Ti, less the shift k, to m.
template <typename Ti, typename P, bool complex>
__device__ __forceinline__ void add(Moments<P, complex> &m, const Ti &x, const Shift<P> &k) {
    m.n++;
    const P count = static_cast<P>(m.n);
    if constexpr (complex) {
        using CT = common::ComplexTraits<Ti>;
        welfordPart(m.re, m.m2, static_cast<P>(CT::re(x)) - k.re, count);
        welfordPart(m.im, m.m2, static_cast<P>(CT::im(x)) - k.im, count);
    } else {
        welfordPart(m.re, m.m2, static_cast<P>(x) - k.re, count);
    }
}

// The moments of the values of a and b together.
template <typename P, bool complex>
__device__ __forceinline__ Moments<P, complex> merge(const Moments<P, complex> &a,
                                                     const Moments<P, complex> &b) {
    if (b.n == 0) return a;
    if (a.n == 0) return b;
    Moments<P, complex> m;
    m.n = a.n + b.n;
    const P fb = static_cast<P>(b.n) / static_cast<P>(m.n);
    const P weight = static_cast<P>(a.n) * fb;
    const P dre = b.re - a.re;
    m.re = a.re + dre * fb;
    m.m2 = a.m2 + b.m2 + dre * dre * weight;
    m.im = P(0);
    if constexpr (complex) {
        const P dim = b.im - a.im;
        m.im = a.im + dim * fb;
        m.m2 += dim * dim * weight;
    }
    return m;
}

// merge as a function object, the combine of the block tree.
struct Merge {
    template <typename P, bool complex>
    __device__ __forceinline__ Moments<P, complex> operator()(const Moments<P, complex> &a,
                                                              const Moments<P, complex> &b) const {
        return merge(a, b);
    }
};

// Folding an input value into moments: an element, or partial moments.
template <typename Ti, typename P, bool complex>
__device__ __forceinline__ void fold(Moments<P, complex> &m, const Ti &x, const Shift<P> &k) {
    add<Ti, P, complex>(m, x, k);
}
template <typename P, bool complex>
__device__ __forceinline__ void fold(Moments<P, complex> &m, const Moments<P, complex> &x,
                                     const Shift<P> &) {
    m = merge(m, x);
}

// Writing moments: the sum of squared deviations, or the moments themselves.
template <typename P, bool complex>
__device__ __forceinline__ void store(P *out, const Moments<P, complex> &m) {
    *out = m.m2;
}
template <typename P, bool complex>
__device__ __forceinline__ void store(Moments<P, complex> *out, const Moments<P, complex> &m) {
    *out = m;
}

}  // namespace moments

// The first-dimension blocks have kReduceBlockThreads threads; with the
// bound's one block per multiprocessor the device compiler keeps the
// double-precision moments in registers (with the bound alone it spilled
// them). The stand-in gets no bound, as for reduce_first_kernel.
#if defined(__CUDACC__)
#define QL_MOMENTS_BOUND __launch_bounds__(common::kReduceBlockThreads, 1)
#else
#define QL_MOMENTS_BOUND
#endif

// One pass along dimension 0, as reduce_first_kernel: In is the element type
// or the moments (a pass over partials), Out P or the moments.
template <typename In, typename Out, typename P, bool complex, unsigned threads_x>
__global__ void QL_MOMENTS_BOUND moments_first_kernel(Param<Out> out, CParam<In> in,
                                                      unsigned blocks_x, unsigned blocks_y,
                                                      unsigned repeat) {
    using M = moments::Moments<P, complex>;
    // kReduceBlockThreads moments, in dynamic shared memory: on the
    // stand-in a static array of every instance is thread-local storage.
    M *s_val = dynamicSharedMemory<M>();

    const unsigned tx = threadIdx.x;
    const unsigned ylimit = firstPassRowGroups(in.dims, blocks_y);
    M *s = s_val + threadIdx.y * threads_x;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const FirstPassRow r = firstPassRow<threads_x>(in.dims, gy, blocks_x, blocks_y, repeat);

        M acc = moments::none<P, complex>();
        if (r.inside) {
            const dim_t row = r.rowOffset(in.strides);
            const dim_t end = r.xid + static_cast<dim_t>(repeat) * threads_x;
            const dim_t lim = end < in.dims[0] ? end : in.dims[0];
            const moments::Shift<P> k = moments::lineShift<In, P, complex>(in.pointer + row);
            for (dim_t id = r.xid; id < lim; id += threads_x)
                moments::fold(acc, in.pointer[row + id], k);
        }
        blockTree<threads_x / 2>(s, tx, tx, 1, acc, moments::Merge());
        if (r.inside && tx == 0)
            moments::store(out.pointer + r.rowOffset(out.strides) + r.bx, s[0]);
        // The next row group reuses the shared slots.
        __syncthreads();
    }
}

// One pass along dimension dim (1 to 3), as reduce_dim_kernel. Its blocks
// have kReduceDimWidth * threads_y threads, which the bound tells the device
// compiler: the complex double-precision moments take a few registers more
// than a block of the device's largest size could hold. The stand-in gets no
// bound, as for the first pass.
#if defined(__CUDACC__)
#define QL_MOMENTS_DIM_BOUND(threads_y) __launch_bounds__(common::kReduceDimWidth *(threads_y))
#else
#define QL_MOMENTS_DIM_BOUND(threads_y)
#endif
template <typename In, typename Out, typename P, bool complex, int dim, unsigned threads_y>
__global__ void QL_MOMENTS_DIM_BOUND(threads_y)
    moments_dim_kernel(Param<Out> out, CParam<In> in, unsigned blocks_x, unsigned blocks_y,
                       unsigned dim_blocks) {
    using M = moments::Moments<P, complex>;
    constexpr unsigned width = common::kReduceDimWidth;
    // width * threads_y moments.
    M *s_val = dynamicSharedMemory<M>();

    const unsigned tx = threadIdx.x;
    const unsigned ty = threadIdx.y;
    const unsigned ylimit = dimPassRowGroups<dim>(in.dims, blocks_y, dim_blocks);
    const dim_t step = static_cast<dim_t>(dim_blocks) * threads_y;

    for (unsigned gy = blockIdx.y; gy < ylimit; gy += gridDim.y) {
        const DimPassColumn c =
            dimPassColumn<dim, threads_y>(in.dims, out.strides, gy, blocks_x, blocks_y);

        M acc = moments::none<P, complex>();
        if (c.inside) {
            dim_t i = c.offset(in.strides);
            const moments::Shift<P> k =
                moments::lineShift<In, P, complex>(in.pointer + (i - c.ids[dim] * in.strides[dim]));
            for (dim_t p = c.ids[dim]; p < in.dims[dim]; p += step, i += step * in.strides[dim])
                moments::fold(acc, in.pointer[i], k);
        }
        blockTree<threads_y / 2>(s_val, ty * width + tx, ty, width, acc, moments::Merge());
        if (ty == 0 && c.inside && c.outBlock < out.dims[dim])
            moments::store(out.pointer + c.out, s_val[tx]);
        __syncthreads();
    }
}

template <typename In, typename Out, typename P, bool complex>
void moments_first_launcher(Param<Out> out, CParam<In> in, unsigned blocks_x, unsigned blocks_y,
                            unsigned threads_x) {
    using M = moments::Moments<P, complex>;
    const LaunchGeometry geometry =
        exactGrid(dim3(blocks_x * static_cast<unsigned>(in.dims[2]),
                       std::min(blocks_y * static_cast<unsigned>(in.dims[3]), kMaxGridYZ), 1),
                  dim3(threads_x, common::kReduceBlockThreads / threads_x, 1),
                  common::kReduceBlockThreads * sizeof(M));
    const unsigned repeat = common::firstDimRepeat(in.dims[0], blocks_x, threads_x);
    switch (threads_x) {
#define QL_MOMENTS_FIRST_CASE(TX)                                                                 \
    case TX:                                                                                      \
        QL_CUDA_RUN((moments_first_kernel<In, Out, P, complex, TX>), geometry, out, in, blocks_x, \
                    blocks_y, repeat);                                                            \
        break;
        QL_MOMENTS_FIRST_CASE(32)
        QL_MOMENTS_FIRST_CASE(64)
        QL_MOMENTS_FIRST_CASE(128)
        QL_MOMENTS_FIRST_CASE(256)
#undef QL_MOMENTS_FIRST_CASE
        default:
            break;
    }
}

template <typename In, typename Out, typename P, bool complex, int dim>
void moments_dim_launcher(Param<Out> out, CParam<In> in, unsigned threads_y,
                          const unsigned *blocks_dim) {
    using M = moments::Moments<P, complex>;
    const LaunchGeometry geometry = exactGrid(
        dim3(blocks_dim[0] * blocks_dim[2], std::min(blocks_dim[1] * blocks_dim[3], kMaxGridYZ), 1),
        dim3(common::kReduceDimWidth, threads_y, 1),
        common::kReduceDimWidth * threads_y * sizeof(M));
    switch (threads_y) {
#define QL_MOMENTS_DIM_CASE(TY)                                                            \
    case TY:                                                                               \
        QL_CUDA_RUN((moments_dim_kernel<In, Out, P, complex, dim, TY>), geometry, out, in, \
                    blocks_dim[0], blocks_dim[1], blocks_dim[dim]);                        \
        break;
        QL_MOMENTS_DIM_CASE(1)
        QL_MOMENTS_DIM_CASE(2)
        QL_MOMENTS_DIM_CASE(4)
        QL_MOMENTS_DIM_CASE(8)
#undef QL_MOMENTS_DIM_CASE
        default:
            break;
    }
}

// The partial moments of a first pass, as Partials of reduce_kernels.hpp.
template <typename M>
class PartialMoments {
    Param<M> param_;
    char *bytes_;

  public:
    PartialMoments(const dim_t *outDims, int dim, unsigned blocks) {
        common::partialsLayout(outDims, dim, blocks, param_.dims, param_.strides);
        bytes_ = allocDeviceMemory<char>(common::elementCount(param_.dims) *
                                         static_cast<dim_t>(sizeof(M)));
        param_.pointer = reinterpret_cast<M *>(bytes_);
    }
    ~PartialMoments() { freeDeviceMemory<char>(bytes_); }
    PartialMoments(const PartialMoments &) = delete;
    PartialMoments &operator=(const PartialMoments &) = delete;

    const Param<M> &param() const { return param_; }
};

template <typename Ti, typename P, bool complex>
void moments_first(Param<P> out, CParam<Ti> in) {
    using M = moments::Moments<P, complex>;
    const common::FirstDimGeometry g = common::firstDimGeometry(in.dims);
    if (g.blocks_x == 1) {
        moments_first_launcher<Ti, P, P, complex>(out, in, 1, g.blocks_y, g.threads_x);
        return;
    }
    PartialMoments<M> tmp(out.dims, 0, g.blocks_x);
    moments_first_launcher<Ti, M, P, complex>(tmp.param(), in, g.blocks_x, g.blocks_y, g.threads_x);
    moments_first_launcher<M, P, P, complex>(out, CParam<M>(tmp.param()), 1, g.blocks_y,
                                             g.threads_x);
}

template <typename Ti, typename P, bool complex, int dim>
void moments_dim(Param<P> out, CParam<Ti> in) {
    using M = moments::Moments<P, complex>;
    common::OtherDimGeometry g = common::otherDimGeometry(in.dims, dim);
    if (g.blocks[dim] == 1) {
        moments_dim_launcher<Ti, P, P, complex, dim>(out, in, g.threads_y, g.blocks);
        return;
    }
    PartialMoments<M> tmp(out.dims, dim, g.blocks[dim]);
    moments_dim_launcher<Ti, M, P, complex, dim>(tmp.param(), in, g.threads_y, g.blocks);
    g.blocks[dim] = 1;
    moments_dim_launcher<M, P, P, complex, dim>(out, CParam<M>(tmp.param()), g.threads_y, g.blocks);
}

template <typename Ti, typename W, typename P>
void squaredDeviationSums(Param<P> out, CParam<Ti> in, int dim) {
    constexpr bool complex = common::isComplexType<W>();
    static_assert(std::is_same<P, moments::PartOf<W>>::value, "P is the real type of W");
    switch (dim) {
        case 0:
            return moments_first<Ti, P, complex>(out, in);
        case 1:
            return moments_dim<Ti, P, complex, 1>(out, in);
        case 2:
            return moments_dim<Ti, P, complex, 2>(out, in);
        case 3:
            return moments_dim<Ti, P, complex, 3>(out, in);
        default:
            return;
    }
}

}  // namespace kernel
}  // namespace cuda

// The instance for element type Ti, working type W and its real type P.
#define QL_CUDA_VARIANCE_INSTANTIATE(Ti, W, P) \
    template void squaredDeviationSums<Ti, W, P>(Param<P>, CParam<Ti>, int);
