// The reduction operator table, shared by both backends: for each operator the
// result type per input type, the start value `init`, the per-element
// conversion `transform`, the combine function `binOp`, the NaN test and the
// conversion of a host double (the NaN substitute) to the accumulation type.
// The CUDA kernels, both backends' host finishes and the OpenCL program
// options all read these definitions, so the libraries agree.
//
// Every function is usable in CUDA device code. Complex element types are
// the backend's own: each backend specialises ComplexTraits for its two
// complex types before it instantiates anything here.
#pragma once

#include <tables/instances.hpp>
#include <tables/optypes.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__CUDACC__)
#define QL_REDUCE_FN __host__ __device__ __forceinline__
#else
#define QL_REDUCE_FN inline
#endif

namespace common {

// Specialised by each backend for its complex types:
//   static constexpr bool isComplex = true;
//   using Part = float;              // or double
//   static Part re(const C &), im(const C &);
//   static C make(Part re, Part im);
template <typename T>
struct ComplexTraits {
    static constexpr bool isComplex = false;
};

// The specialisation for a backend's complex type C of parts P: the parts of
// a value v are RE and IM, and MAKE builds a value from parts re and im.
#define QL_REDUCE_COMPLEX_TRAITS(C, P, RE, IM, MAKE)            \
    template <>                                                 \
    struct ComplexTraits<C> {                                   \
        static constexpr bool isComplex = true;                 \
        using Part = P;                                         \
        QL_REDUCE_FN static P re(const C &v) { return RE; }     \
        QL_REDUCE_FN static P im(const C &v) { return IM; }     \
        QL_REDUCE_FN static C make(P re, P im) { return MAKE; } \
    };

template <typename T>
constexpr bool isComplexType() {
    return ComplexTraits<T>::isComplex;
}

template <typename T>
constexpr bool isFloatingType() {
    return std::is_floating_point<T>::value;
}

// Types whose values can be NaN: the real floating and the complex types.
template <typename T>
constexpr bool canBeNaN() {
    return isFloatingType<T>() || isComplexType<T>();
}

// The operator of a later pass over partial results: counts are added.
template <ql_op_t op>
constexpr ql_op_t partialsOp() {
    return op == ql_notzero_t ? ql_add_t : op;
}

// The operator a reduction op of input type code in runs: sums and products
// of b8 run the count.
constexpr ql_op_t reduceRunOp(ql_op_t op, ql_dtype in) {
    return (op == ql_add_t || op == ql_mul_t) && in == b8 ? ql_notzero_t : op;
}

// Result (accumulation) type code of the interface's reductions for input
// code in: sums and products of b8 run the count; u8 and u16 sums and
// products accumulate in u32, s16 in s32; minimum and maximum keep the type;
// all-true and any-true give b8 flags; count gives u32. The instance lists
// below and each backend's ReduceResult derive from it.
constexpr ql_dtype reduceResultType(ql_op_t op, ql_dtype in) {
    switch (reduceRunOp(op, in)) {
        case ql_and_t:
        case ql_or_t:
            return b8;
        case ql_notzero_t:
            return u32;
        case ql_add_t:
        case ql_mul_t:
            return in == u8 || in == u16 ? u32 : in == s16 ? s32 : in;
        default:
            return in;
    }
}

namespace reduce_detail {

QL_REDUCE_FN float partSqrt(float v) { return sqrtf(v); }
QL_REDUCE_FN double partSqrt(double v) { return sqrt(v); }
QL_REDUCE_FN float partAbs(float v) { return fabsf(v); }
QL_REDUCE_FN double partAbs(double v) { return fabs(v); }
QL_REDUCE_FN float partFma(float a, float b, float c) { return fmaf(a, b, c); }
QL_REDUCE_FN double partFma(double a, double b, double c) { return fma(a, b, c); }

template <typename T>
QL_REDUCE_FN bool isNonZero(const T &v) {
    if constexpr (isComplexType<T>()) {
        using CT = ComplexTraits<T>;
        return CT::re(v) != 0 || CT::im(v) != 0;
    } else {
        return v != 0;
    }
}

}  // namespace reduce_detail

// The limits of the element types, defined once for every user (the start
// values below, the index reductions, the OpenCL build options): limitMax is
// the largest finite value, limitMin the smallest finite value (for float
// and double the lowest, -limitMax, not the smallest positive one). b8 has
// none of its own (its values are truth values: 1 and 0 bound them), a
// complex type uses those of its part type.
template <typename T>
QL_REDUCE_FN constexpr T limitMax() {
    static_assert(std::is_arithmetic<T>::value && !std::is_same<T, char>::value,
                  "limits of a real non-b8 element type");
    return std::numeric_limits<T>::max();
}

template <typename T>
QL_REDUCE_FN constexpr T limitMin() {
    static_assert(std::is_arithmetic<T>::value && !std::is_same<T, char>::value,
                  "limits of a real non-b8 element type");
    return std::numeric_limits<T>::lowest();
}

// The magnitude of a complex value without overflow for large finite parts:
// hi * sqrt(1 + (lo / hi)^2), or hi + lo when hi is 0 or a part is infinite.
template <typename C>
QL_REDUCE_FN typename ComplexTraits<C>::Part complexMagnitude(const C &v) {
    using CT = ComplexTraits<C>;
    using P = typename CT::Part;
    using namespace reduce_detail;
    const P a = partAbs(CT::re(v));
    const P b = partAbs(CT::im(v));
    const P hi = a > b ? a : b;
    const P lo = a > b ? b : a;
    const P big = limitMax<P>();
    if (hi == 0 || hi > big || lo > big) return hi + lo;
    const P r = lo / hi;
    return hi * partSqrt(partFma(r, r, P(1)));
}

// True when v does not equal itself (complex: either part). Never for
// integers.
template <typename T>
QL_REDUCE_FN bool isNaN(const T &v) {
    if constexpr (isComplexType<T>()) {
        using CT = ComplexTraits<T>;
        return CT::re(v) != CT::re(v) || CT::im(v) != CT::im(v);
    } else if constexpr (isFloatingType<T>()) {
        return v != v;
    } else {
        return false;
    }
}

// A host double as an accumulation-type value: floats rounded, a complex
// type gets (x, 0), the integer types are truncated toward zero (a value out
// of range saturates to the 64-bit range first, NaN gives 0) and cut to
// their width; from 2^63 upward a u64 converts exactly.
template <typename To>
To scalar(double x) {
    if constexpr (isComplexType<To>()) {
        using CT = ComplexTraits<To>;
        return CT::make(static_cast<typename CT::Part>(x), 0);
    } else if constexpr (isFloatingType<To>()) {
        return static_cast<To>(x);
    } else {
        constexpr double two63 = 9223372036854775808.0;
        if (!(x == x)) return To(0);
        if (std::is_same<To, unsigned long long>::value && x >= two63) {
            if (x >= 2 * two63) return static_cast<To>(~0ull);
            return static_cast<To>(
                static_cast<unsigned long long>(static_cast<long long>(x - two63)) + (1ull << 63));
        }
        long long t;
        if (x >= two63)
            t = std::numeric_limits<long long>::max();
        else if (x < -two63)
            t = std::numeric_limits<long long>::min();
        else
            t = static_cast<long long>(x);
        return static_cast<To>(static_cast<unsigned long long>(t));
    }
}

// The type integer sums and products of T are formed in: unsigned, and at
// least as wide as int, so that signed results wrap as the interface
// promises (a signed overflow would be undefined) and narrow unsigned ones
// are not promoted to a signed int on the way. Other types combine as they
// are.
template <typename T, bool = std::is_integral<T>::value>
struct WrappingType {
    using type = T;
};
template <typename T>
struct WrappingType<T, true> {
    using type = typename std::conditional<(sizeof(T) < sizeof(unsigned)), unsigned,
                                           typename std::make_unsigned<T>::type>::type;
};

// The operator table for (op, Ti, To). init is the start value of every
// accumulator; transform turns an element into an accumulation value;
// binOp combines two (on equal keys of minimum and maximum the right
// operand wins; a NaN operand of minimum and maximum, the start value,
// loses to any other).
template <ql_op_t op, typename Ti, typename To>
struct ReduceOp;

// Start values, by operator and accumulation type. The minimum and maximum
// of the floating and complex types start from NaN (complex: (NaN, 0)),
// which every element that is not NaN beats, so that a reduction of
// infinities gives infinity and a line of NaN only gives NaN.
template <ql_op_t op, typename To>
QL_REDUCE_FN To reduceInit() {
    constexpr bool extreme = op == ql_min_t || op == ql_max_t;
    if constexpr (isComplexType<To>()) {
        using CT = ComplexTraits<To>;
        using P = typename CT::Part;
        if constexpr (op == ql_mul_t)
            return CT::make(P(1), P(0));
        else if constexpr (extreme)
            return CT::make(std::numeric_limits<P>::quiet_NaN(), P(0));
        else
            return CT::make(P(0), P(0));
    } else if constexpr (extreme && isFloatingType<To>()) {
        return std::numeric_limits<To>::quiet_NaN();
    } else if constexpr (op == ql_mul_t || op == ql_and_t) {
        return To(1);
    } else if constexpr (op == ql_min_t) {
        if constexpr (std::is_same<To, char>::value)
            return To(1);
        else
            return limitMax<To>();
    } else if constexpr (op == ql_max_t) {
        if constexpr (std::is_same<To, char>::value)
            return To(0);
        else
            return limitMin<To>();
    } else {
        return To(0);
    }
}

template <ql_op_t op, typename Ti, typename To>
struct ReduceOp {
    static_assert(op == ql_add_t || op == ql_mul_t || op == ql_min_t || op == ql_max_t ||
                      op == ql_and_t || op == ql_or_t || op == ql_notzero_t,
                  "not a reduction operator");

    QL_REDUCE_FN static To init() { return reduceInit<op, To>(); }

    QL_REDUCE_FN static To transform(const Ti &x) {
        if constexpr (op == ql_and_t || op == ql_or_t || op == ql_notzero_t) {
            return reduce_detail::isNonZero(x) ? To(1) : To(0);
        } else if constexpr (op == ql_min_t || op == ql_max_t) {
            // b8 elements are truth values: 1 when not 0, as all-true,
            // any-true and count take them.
            if constexpr (std::is_same<Ti, char>::value)
                return x != 0 ? To(1) : To(0);
            else
                return isNaN(x) ? init() : x;
        } else if constexpr (std::is_same<Ti, To>::value) {
            return x;
        } else {
            return static_cast<To>(x);
        }
    }

    QL_REDUCE_FN static To binOp(const To &lhs, const To &rhs) {
        if constexpr (op == ql_add_t || op == ql_notzero_t) {
            if constexpr (isComplexType<To>()) {
                using CT = ComplexTraits<To>;
                return CT::make(CT::re(lhs) + CT::re(rhs), CT::im(lhs) + CT::im(rhs));
            } else {
                using W = typename WrappingType<To>::type;
                return static_cast<To>(static_cast<W>(lhs) + static_cast<W>(rhs));
            }
        } else if constexpr (op == ql_mul_t) {
            if constexpr (isComplexType<To>()) {
                using CT = ComplexTraits<To>;
                return CT::make(CT::re(lhs) * CT::re(rhs) - CT::im(lhs) * CT::im(rhs),
                                CT::re(lhs) * CT::im(rhs) + CT::im(lhs) * CT::re(rhs));
            } else {
                using W = typename WrappingType<To>::type;
                return static_cast<To>(static_cast<W>(lhs) * static_cast<W>(rhs));
            }
        } else if constexpr (op == ql_and_t) {
            return (lhs != 0 && rhs != 0) ? To(1) : To(0);
        } else if constexpr (op == ql_or_t) {
            return (lhs != 0 || rhs != 0) ? To(1) : To(0);
        } else {
            // NaN (the start value, which every NaN element becomes) holds
            // no element: whatever stands beside it wins, so the result is
            // one of the inputs unless all of them are NaN.
            constexpr bool less = op == ql_min_t;
            if (isNaN(rhs)) return lhs;
            if (isNaN(lhs)) return rhs;
            if constexpr (isComplexType<To>()) {
                const auto kl = complexMagnitude(lhs);
                const auto kr = complexMagnitude(rhs);
                return (less ? kl < kr : kl > kr) ? lhs : rhs;
            } else {
                return (less ? lhs < rhs : lhs > rhs) ? lhs : rhs;
            }
        }
    }

    // One element into an accumulation value: transform, then under
    // change_nan a NaN becomes nanval.
    QL_REDUCE_FN static To load(const Ti &x, bool change_nan, const To &nanval) {
        To v = transform(x);
        if constexpr (canBeNaN<To>()) {
            if (change_nan && isNaN(v)) v = nanval;
        }
        return v;
    }
};

namespace reduce_detail {

// The sum of the n > 0 elements from data, halved with the larger half
// first: the rounding error grows with the depth (log2 n) instead of with n,
// as in the device path's short per-thread runs and halving trees. A
// sequential chain in f32 would drop every 1 added to 2^24.
template <typename Op, typename Ti, typename To>
To pairwiseSum(const Ti *data, std::int64_t n, bool change_nan, const To &nan) {
    if (n == 1) return Op::load(data[0], change_nan, nan);
    const std::int64_t left = (n + 1) / 2;
    const To head = pairwiseSum<Op>(data, left, change_nan, nan);
    return Op::binOp(head, pairwiseSum<Op>(data + left, n - left, change_nan, nan));
}

}  // namespace reduce_detail

// The host forms of the whole-array finish. Floating and complex sums add
// pairwise; every other operator combines strictly left to right with the
// running value first (integer sums wrap alike in any order).
template <ql_op_t op, typename Ti, typename To>
To hostReduce(const Ti *data, std::int64_t n, bool change_nan, double nanval) {
    using Op = ReduceOp<op, Ti, To>;
    const To nan = scalar<To>(nanval);
    To result = Op::init();
    if constexpr (op == ql_add_t && canBeNaN<To>()) {
        if (n == 0) return result;
        return Op::binOp(result, reduce_detail::pairwiseSum<Op>(data, n, change_nan, nan));
    }
    for (std::int64_t i = 0; i < n; i++)
        result = Op::binOp(result, Op::load(data[i], change_nan, nan));
    return result;
}

template <ql_op_t op, typename To>
To hostCombinePartials(const To *partials, std::int64_t m) {
    using Op = ReduceOp<partialsOp<op>(), To, To>;
    To result = ReduceOp<op, To, To>::init();
    for (std::int64_t i = 0; i < m; i++) result = Op::binOp(result, partials[i]);
    return result;
}

namespace reduce_detail {

// t = x + y, and its exact rounding error in err (a two-sum, whatever the
// magnitudes).
template <typename P>
void twoSum(P x, P y, P &t, P &err) {
    t = x + y;
    const P z = t - x;
    err = (x - (t - z)) + (y - z);
}

// A running sum of real values compensated on two levels, as the OpenCL CPU
// programs add (reduce_tile.cl): the sum, and the sum of the exact rounding
// errors of its additions kept so that a large error does not drop the
// small ones after it: in double precision for single-precision sums, and
// for double-precision ones with the rounding errors of its own additions
// summed beside it. Once the sum is infinite or NaN it is the result.
template <typename P>
class CompensatedSum {
    static constexpr bool wide = std::is_same<P, float>::value;
    using E = std::conditional_t<wide, double, P>;
    P sum_ = 0;
    E err_ = 0, err2_ = 0;

  public:
    void add(P v) {
        P e;
        twoSum(sum_, v, sum_, e);
        if constexpr (wide) {
            err_ += e;
        } else {
            P f;
            twoSum(err_, e, err_, f);
            err2_ += f;
        }
    }
    P result() const {
        if (!std::isfinite(sum_)) return sum_;
        if constexpr (wide) {
            return static_cast<P>(static_cast<E>(sum_) + err_);
        } else {
            P high, low;
            twoSum(sum_, err_, high, low);
            return high + (low + err2_);
        }
    }
};

// The compensated sum of n values of a floating or complex To, value(i)
// giving the i-th: part by part for complex values.
template <typename To, typename Value>
To compensatedTotal(std::int64_t n, Value &&value) {
    if constexpr (isComplexType<To>()) {
        using CT = ComplexTraits<To>;
        CompensatedSum<typename CT::Part> re, im;
        for (std::int64_t i = 0; i < n; i++) {
            const To v = value(i);
            re.add(CT::re(v));
            im.add(CT::im(v));
        }
        return CT::make(re.result(), im.result());
    } else {
        CompensatedSum<To> sum;
        for (std::int64_t i = 0; i < n; i++) sum.add(value(i));
        return sum.result();
    }
}

// Whether op over To sums floating or complex values.
template <ql_op_t op, typename To>
constexpr bool floatingSum() {
    return op == ql_add_t && (isComplexType<To>() || isFloatingType<To>());
}

}  // namespace reduce_detail

// The whole-array finish of the OpenCL CPU programs' partials, which add
// floating and complex values as compensated sums: those sums join the same
// way (part by part for complex values), every other operator as
// hostCombinePartials does.
template <ql_op_t op, typename To>
To hostJoinPartials(const To *partials, std::int64_t m) {
    if constexpr (reduce_detail::floatingSum<op, To>()) {
        return reduce_detail::compensatedTotal<To>(m, [&](std::int64_t i) { return partials[i]; });
    } else {
        return hostCombinePartials<op, To>(partials, m);
    }
}

// The host form of the whole-array reduction of the OpenCL CPU programs:
// floating and complex sums compensated, as those programs add their lines,
// every other operator as hostReduce.
template <ql_op_t op, typename Ti, typename To>
To hostReduceCompensated(const Ti *data, std::int64_t n, bool change_nan, double nanval) {
    if constexpr (reduce_detail::floatingSum<op, To>()) {
        using Op = ReduceOp<op, Ti, To>;
        const To nan = scalar<To>(nanval);
        return reduce_detail::compensatedTotal<To>(
            n, [&](std::int64_t i) { return Op::load(data[i], change_nan, nan); });
    } else {
        return hostReduce<op, Ti, To>(data, n, change_nan, nanval);
    }
}

}  // namespace common

// The instances of the reductions, derived from the rule: reduction OP has
// one per input code of QL_REDUCE_INPUTS(OP) (sums and products of b8 run as
// counts and have none of their own), accumulating in reduceResultType; and
// the statistics sum b8 and the integer types in f64 besides
// (QL_REDUCE_WIDE_INPUTS), to keep integers beyond 2^24 exact on the way to
// an f32 result. The argument macros give an instance's template arguments
// for an input code D: <op, Ti, To> for the entries, <Ti, To, op> for the
// launchers (QL_INSTANCES_WITH of tables/instances.hpp).
#define QL_REDUCE_INPUTS(OP) QL_REDUCE_INPUTS2_(OP)
#define QL_REDUCE_INPUTS2_(OP) QL_REDUCE_INPUTS_##OP
#define QL_REDUCE_INPUTS_ql_add_t QL_CODES_BUT_B8
#define QL_REDUCE_INPUTS_ql_mul_t QL_CODES_BUT_B8
#define QL_REDUCE_INPUTS_ql_min_t QL_CODES(QL_TYPE_TABLE)
#define QL_REDUCE_INPUTS_ql_max_t QL_CODES(QL_TYPE_TABLE)
#define QL_REDUCE_INPUTS_ql_and_t QL_CODES(QL_TYPE_TABLE)
#define QL_REDUCE_INPUTS_ql_or_t QL_CODES(QL_TYPE_TABLE)
#define QL_REDUCE_INPUTS_ql_notzero_t QL_CODES(QL_TYPE_TABLE)
#define QL_REDUCE_WIDE_INPUTS QL_CODES_B8_AND_INTEGERS

#define QL_REDUCE_ARGS(OP, D) OP, TypeOf<D>, TypeOf<::common::reduceResultType(OP, D)>
#define QL_REDUCE_WIDE_ARGS(OP, D) OP, TypeOf<D>, TypeOf<f64>
#define QL_REDUCE_LAUNCH_ARGS(OP, D) TypeOf<D>, TypeOf<::common::reduceResultType(OP, D)>, OP
#define QL_REDUCE_WIDE_LAUNCH_ARGS(OP, D) TypeOf<D>, TypeOf<f64>, OP

// The instances of the templates F (entries or launchers, as ARGS says) for
// reduction OP.
#define QL_REDUCE_INSTANCES(F, ARGS, OP) QL_INSTANCES_WITH(F, ARGS, OP, QL_REDUCE_INPUTS(OP))
