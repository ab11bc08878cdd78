// The histogram, both backends: the operation and histogram equalisation
// (entries/image/histogram.cpp) and the counting launcher each backend defines (cuda/kernel/image/
// histogram.cu, opencl/kernel/image/histogram.cpp), for the types of
// image/histogram_types.hpp. The bin of a value is the rule of
// image/image_rules.h.
#pragma once

#include <contract.hpp>

// The instances of both backends' launchers: linear and not, for every code
// of QL_HISTOGRAM_TYPES.
#define QL_HISTOGRAM_INSTANCES(F) \
    QL_INSTANCES_THEN(F, QL_HISTOGRAM_TYPES, true) QL_INSTANCES_THEN(F, QL_HISTOGRAM_TYPES, false)

namespace QL_BACKEND {

namespace kernel {

// The largest bin count: the counters of one block fill 16,000 bytes.
constexpr unsigned MAX_BINS = 4000;

// Work of one block (work-group): 256 threads of 16 elements each.
constexpr int HIST_THREADS = 256;
constexpr int THRD_LOAD = 16;

// Whether histogram writes every bin of an out of nbins x 1 x slices
// itself, so that out need not be zero-filled first.
bool histogramWritesEveryBin(unsigned nbins, dim_t slices);

// Adds the counts of every d0 x d1 slice of in into column (0, z, w) of out
// (nbins x 1 x d2 x d3, dense; zero-filled unless histogramWritesEveryBin). Each block counts 4096
// positions of one slice into its own counters and adds them to out with
// atomic additions. isLinear: the slice's elements lie densely from its
// base; otherwise position p is read at p % d0 + (p / d0) * strides[1].
// minval and maxval are single precision; the bin arithmetic is single
// precision but for double input, which bins in double.
template <typename T, bool isLinear>
void histogram(OutParam<unsigned> out, InParam<T> in, const int nbins, const float minval,
               const float maxval);

// Fills out (dense, n bytes) with table[v] for every byte v of in (dense, n
// bytes): the gather of histogram equalisation for u8 images, through a
// table of 256 entries (dense).
void equaliseBytes(OutParam<unsigned char> out, InParam<unsigned char> in,
                   InParam<unsigned char> table);

}  // namespace kernel

// The counts of every d0 x d1 slice of in in nbins equal bins between minval
// and maxval (as single-precision values): a new u32 array of nbins x 1 x d2
// x d3. Values below the range and NaN count in bin 0, values at or above
// its end in the last bin. nbins must be 1 to kernel::MAX_BINS
// (ArgumentError for argument 1 otherwise).
template <typename T>
Array<unsigned> histogram(const Array<T> &in, const unsigned nbins, const double minval,
                          const double maxval, const bool isLinear);

// Histogram equalisation of in by the counts of hist (a vector of u32, as
// histogram gives): every value v becomes (cdf[v] - cdf[0]) (n - 1) /
// (cdf[n - 1] - cdf[0]) of the single-precision cumulative counts, taken in
// double precision and rounded to single precision, converted back to T, through
// one read of the counts and a lookup: the cumulative counts are summed on
// the host where their total is at most 2^24 (every partial sum exact, so
// the device scan's values), else by the device scan; the table is converted
// to T on the host where every value lies in T's range, else on the device.
// A constant cumulative histogram has nothing to spread, and in comes back
// unchanged. A u8 image of at most 256 counts takes the table extended to
// the 256 byte values (each entry the lookup's, a position past the counts
// folded back as the lookup folds it) and kernel::equaliseBytes. For the
// types of QL_HIST_EQUAL_TYPES.
template <typename T>
Array<T> histEqual(const Array<T> &in, const Array<unsigned> &hist);

}  // namespace QL_BACKEND
