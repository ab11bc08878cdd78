// Reductions: one function-interface call each; whole-array results are
// formed from the real and imaginary parts the call returns.
#include <quelor.h>

#include "dims.hpp"
#include "error.hpp"
#include "results.hpp"
#include "types.hpp"

#include <type_traits>
#include <utility>

namespace ql {

namespace {

template <typename T>
T fromParts(double re, double im) {
    // With if constexpr the branches not taken for T are discarded, so the two-argument complex
    // construction is not compiled for a plain type such as int.
    if constexpr (std::is_same_v<T, ql_cfloat>)
        return ql_cfloat(static_cast<float>(re), static_cast<float>(im));
    else if constexpr (std::is_same_v<T, ql_cdouble>)
        return ql_cdouble(re, im);
    else if constexpr (std::is_same_v<T, bool>)
        return re != 0;
    else
        return static_cast<T>(re);
}

// The extents are read on every call, also for a dimension that is given.
int resolveDim(const array &in, int dim) { return firstNonSingletonDim(in.dims(), dim); }

}  // namespace

// Defines a reduction that returns a host value. T occurs only in the return type and cannot be
// deduced, so callers must name it: sum<float>(in) gives a float, while sum(in, 0) resolves to the
// non-template overload further down and gives an array. re and im start at 0, so a part that
// ENTRY leaves unwritten counts as zero.
#define QL_DEFINE_WHOLE_REDUCTION(NAME, ENTRY)      \
    template <typename T>                           \
    T NAME(const array &in) {                       \
        double re = 0, im = 0;                      \
        QL_THROW_ON_ERR(ENTRY(&re, &im, in.get())); \
        return fromParts<T>(re, im);                \
    }
// The template bodies stay in this source file, so callers elsewhere can link only against the
// types instantiated explicitly below. A new element type has to be added to those lists as well.
QL_DEFINE_WHOLE_REDUCTION(sum, ql_sum_all)
QL_DEFINE_WHOLE_REDUCTION(product, ql_product_all)
QL_DEFINE_WHOLE_REDUCTION(min, ql_min_all)
QL_DEFINE_WHOLE_REDUCTION(max, ql_max_all)
QL_DEFINE_WHOLE_REDUCTION(count, ql_count_all)
QL_DEFINE_WHOLE_REDUCTION(allTrue, ql_all_true_all)
QL_DEFINE_WHOLE_REDUCTION(anyTrue, ql_any_true_all)
#undef QL_DEFINE_WHOLE_REDUCTION

#define QL_DEFINE_WHOLE_NAN_REDUCTION(NAME, ENTRY)          \
    template <typename T>                                   \
    T NAME(const array &in, const double nanval) {          \
        double re = 0, im = 0;                              \
        QL_THROW_ON_ERR(ENTRY(&re, &im, in.get(), nanval)); \
        return fromParts<T>(re, im);                        \
    }
QL_DEFINE_WHOLE_NAN_REDUCTION(sum, ql_sum_nan_all)
QL_DEFINE_WHOLE_NAN_REDUCTION(product, ql_product_nan_all)
#undef QL_DEFINE_WHOLE_NAN_REDUCTION

template <typename T>
T alltrue(const array &in) {
    // T is passed on explicitly because the argument alone cannot tell it, and without it the
    // template would not be a candidate.
    return allTrue<T>(in);
}
template <typename T>
T anytrue(const array &in) {
    // Instantiated through the same list as anyTrue, so both names exist for the same types.
    return anyTrue<T>(in);
}
template <typename T>
T mul(const array &in) {
    // Both names need an instantiation for each T: the list below has a line for mul<T> next to
    // the one for product<T>.
    return product<T>(in);
}

// Defines the form that gives the extreme value together with its position. ENTRY writes the
// position straight through idx, while the value goes through re and im first, so *val is assigned
// only once the call has succeeded. val is dereferenced without a check and must point to a T.
#define QL_DEFINE_WHOLE_EXTREME(NAME, ENTRY)             \
    template <typename T>                                \
    void NAME(T *val, unsigned *idx, const array &in) {  \
        double re = 0, im = 0;                           \
        QL_THROW_ON_ERR(ENTRY(&re, &im, idx, in.get())); \
        *val = fromParts<T>(re, im);                     \
    }
// These overload the one-argument max and min; the two leading pointers tell them apart and let T
// be deduced from val.
QL_DEFINE_WHOLE_EXTREME(max, ql_imax_all)
QL_DEFINE_WHOLE_EXTREME(min, ql_imin_all)
#undef QL_DEFINE_WHOLE_EXTREME

#define QL_INSTANTIATE_EXTREMES(T, TY, ...)                      \
    template QL_API void max<T>(T *, unsigned *, const array &); \
    template QL_API void min<T>(T *, unsigned *, const array &);
QL_FOR_NARROW_TYPES(QL_INSTANTIATE_EXTREMES, )
#undef QL_INSTANTIATE_EXTREMES

#define QL_INSTANTIATE_REDUCTIONS(T, TY, ...)                  \
    template QL_API T sum<T>(const array &);                   \
    template QL_API T sum<T>(const array &, const double);     \
    template QL_API T product<T>(const array &);               \
    template QL_API T product<T>(const array &, const double); \
    template QL_API T min<T>(const array &);                   \
    template QL_API T max<T>(const array &);                   \
    template QL_API T count<T>(const array &);                 \
    template QL_API T mul<T>(const array &);
#define QL_INSTANTIATE_TRUTH(T, TY, ...)         \
    template QL_API T allTrue<T>(const array &); \
    template QL_API T anyTrue<T>(const array &); \
    template QL_API T alltrue<T>(const array &); \
    template QL_API T anytrue<T>(const array &);
QL_FOR_ELEMENT_TYPES(QL_INSTANTIATE_REDUCTIONS, )
QL_INSTANTIATE_REDUCTIONS(long, s64, )
QL_INSTANTIATE_REDUCTIONS(unsigned long, u64, )
QL_FOR_SCALAR_TYPES(QL_INSTANTIATE_TRUTH, )
#undef QL_INSTANTIATE_TRUTH
#undef QL_INSTANTIATE_REDUCTIONS

#define QL_DEFINE_DIM_REDUCTION(NAME, ENTRY)                         \
    array NAME(const array &in, const int dim) {                     \
        ql_array out = nullptr;                                      \
        QL_THROW_ON_ERR(ENTRY(&out, in.get(), resolveDim(in, dim))); \
        return array(out);                                           \
    }
QL_DEFINE_DIM_REDUCTION(sum, ql_sum)
QL_DEFINE_DIM_REDUCTION(product, ql_product)
QL_DEFINE_DIM_REDUCTION(min, ql_min)
QL_DEFINE_DIM_REDUCTION(max, ql_max)
QL_DEFINE_DIM_REDUCTION(count, ql_count)
QL_DEFINE_DIM_REDUCTION(allTrue, ql_all_true)
QL_DEFINE_DIM_REDUCTION(anyTrue, ql_any_true)
#undef QL_DEFINE_DIM_REDUCTION

array sum(const array &in, const int dim, const double nanval) {
    // dim goes to the call as given here, whereas the overload without nanval passes it through
    // resolveDim first.
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_sum_nan(&out, in.get(), dim, nanval));
    return array(out);
}

// As with sum, the third argument selects this overload, and dim is handed on unchanged.
array product(const array &in, const int dim, const double nanval) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_product_nan(&out, in.get(), dim, nanval));
    return array(out);
}

namespace {

// The value and position arrays of ql_imax / ql_imin. Should the call give no
// position array (the dimension is at or beyond the input's), every position
// is 0.
void assignExtremes(array &val, array &idx, ql_array v, ql_array i) {
    // The value handle is wrapped first: values.dims() is needed for the fallback below, and the
    // handle already belongs to an object should constant() throw.
    array values(v);
    // Along a dimension past the input's rank each slice holds one element, so 0 is its only
    // position. For a 5x3 input reduced along dimension 2, the fallback is a u32 array of zeros
    // shaped like the values.
    array positions = i ? array(i) : constant(0, values.dims(), u32);
    assignResults(val, idx, std::move(values), std::move(positions));
}

}  // namespace

// Defines the extremes along one dimension, with outputs by reference. The input is read before
// either output is assigned, so val or idx may be the same object as in. If the call throws, both
// outputs keep what they held.
#define QL_DEFINE_EXTREMES_ALONG(NAME, ENTRY)                           \
    void NAME(array &val, array &idx, const array &in, const int dim) { \
        ql_array v = nullptr, i = nullptr;                              \
        QL_THROW_ON_ERR(ENTRY(&v, &i, in.get(), resolveDim(in, dim)));  \
        assignExtremes(val, idx, v, i);                                 \
    }
QL_DEFINE_EXTREMES_ALONG(max, ql_imax)
QL_DEFINE_EXTREMES_ALONG(min, ql_imin)
#undef QL_DEFINE_EXTREMES_ALONG

array alltrue(const array &in, const int dim) { return allTrue(in, dim); }
// dim is resolved inside anyTrue, so both spellings pick the same dimension.
array anytrue(const array &in, const int dim) { return anyTrue(in, dim); }
// An int second argument could also convert to nanval, but T cannot be deduced for that template,
// so this reaches the dimension overload.
array mul(const array &in, const int dim) { return product(in, dim); }

// The count comes back as a double and is cast to int by fromParts, so it must not exceed
// 2147483647.
int array::nonzeros() const { return count<int>(*this); }

}  // namespace ql
