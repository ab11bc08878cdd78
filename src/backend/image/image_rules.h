// Per-pixel rules of the image families that both libraries compute, written
// once in the language CUDA C++ and OpenCL C share: the HSV conversions,
// the histogram's bin of a value and the template-matching term.
// The CUDA kernels include this file, the
// OpenCL programs have it embedded in front of their own source. The CUDA
// kernels define QL_DEVICE_OP, the qualifiers of a device function, before
// including it (an OpenCL program leaves it empty: plain functions); each
// instantiates the rules for its types with the macros below, passing
// TO_INT, the conversion of a T to int toward zero that saturates and gives
// 0 for NaN (the device conversions of both languages).
#ifndef QL_IMAGE_RULES_H
#define QL_IMAGE_RULES_H

#ifndef QL_DEVICE_OP
#define QL_DEVICE_OP
#endif

// The HSV rules of the floating type T (names suffixed by SUF, so that the
// float and double forms can live in one program).
//   ql_hsv_to_rgb  h6 = H 6, i = h6 toward zero, f = h6 - i; p = V (1 - S),
//                  q = V (1 - S f), t = V (1 - S (1 - f)); by i % 6 (the sign
//                  of i): 0 (V, t, p), 1 (q, V, p), 2 (p, V, t), 3 (p, q, V),
//                  4 (t, p, V), 5 (V, p, q); a negative remainder is black.
//   ql_rgb_to_hsv  V the largest of R, G, B and m the smallest (a NaN operand
//                  gives way to the other); H 0 when they are equal, else the
//                  sector rule of the largest channel, B before G before R on
//                  ties, divided by 6; S 0 when V is 0, else (V - m) / V.
#define QL_DEFINE_HSV_RULES(T, SUF, TO_INT)                                        \
    QL_DEVICE_OP T ql_max_num##SUF(T a, T b) { return (b != b || a > b) ? a : b; } \
    QL_DEVICE_OP T ql_min_num##SUF(T a, T b) { return (b != b || a < b) ? a : b; } \
    QL_DEVICE_OP void ql_hsv_to_rgb##SUF(T H, T S, T V, T *R, T *G, T *B) {        \
        const T h6 = H * (T)6;                                                     \
        const int i = TO_INT(h6);                                                  \
        const T f = h6 - (T)i;                                                     \
        const T p = V * ((T)1 - S);                                                \
        const T q = V * ((T)1 - S * f);                                            \
        const T t = V * ((T)1 - S * ((T)1 - f));                                   \
        T r = 0, g = 0, b = 0;                                                     \
        switch (i % 6) {                                                           \
            case 0:                                                                \
                r = V;                                                             \
                g = t;                                                             \
                b = p;                                                             \
                break;                                                             \
            case 1:                                                                \
                r = q;                                                             \
                g = V;                                                             \
                b = p;                                                             \
                break;                                                             \
            case 2:                                                                \
                r = p;                                                             \
                g = V;                                                             \
                b = t;                                                             \
                break;                                                             \
            case 3:                                                                \
                r = p;                                                             \
                g = q;                                                             \
                b = V;                                                             \
                break;                                                             \
            case 4:                                                                \
                r = t;                                                             \
                g = p;                                                             \
                b = V;                                                             \
                break;                                                             \
            case 5:                                                                \
                r = V;                                                             \
                g = p;                                                             \
                b = q;                                                             \
                break;                                                             \
            default:                                                               \
                break;                                                             \
        }                                                                          \
        *R = r;                                                                    \
        *G = g;                                                                    \
        *B = b;                                                                    \
    }                                                                              \
    QL_DEVICE_OP void ql_rgb_to_hsv##SUF(T R, T G, T B, T *H, T *S, T *V) {        \
        const T cmax = ql_max_num##SUF(ql_max_num##SUF(R, G), B);                  \
        const T cmin = ql_min_num##SUF(ql_min_num##SUF(R, G), B);                  \
        const T delta = cmax - cmin;                                               \
        T h = 0;                                                                   \
        if (cmax != cmin) {                                                        \
            if (cmax == R) h = (G - B) / delta + (G < B ? (T)6 : (T)0);            \
            if (cmax == G) h = (B - R) / delta + (T)2;                             \
            if (cmax == B) h = (R - G) / delta + (T)4;                             \
            h = h / (T)6;                                                          \
        }                                                                          \
        *H = h;                                                                    \
        *S = cmax == (T)0 ? (T)0 : delta / cmax;                                   \
        *V = cmax;                                                                 \
    }

// The histogram bin of t = (v - minval) / step, nbins at least 1: t toward
// zero (saturating, NaN 0), then clamped to 0 .. nbins - 1. Values below the
// range and NaN count in bin 0, values at or above its end in the last bin.
#define QL_DEFINE_BIN_RULE(T, SUF, TO_INT)              \
    QL_DEVICE_OP int ql_hist_bin##SUF(T t, int nbins) { \
        int bin = TO_INT(t);                            \
        bin = bin < 0 ? 0 : bin;                        \
        return bin >= nbins ? nbins - 1 : bin;          \
    }

// The sums of the scale of LSAD and LSSD, the window's and the template's
// alike, so that a window equal to the template has its sum to the last bit:
// ql_match_sum_add adds v to the sum (*hi, *lo) in T, *lo gathering each
// addition's rounding error (a two-sum, exact in round-to-nearest), so that
// hi + lo is the sum compensated, near the exact sum of values that cancel
// ({1e8, 2, -1e8, 6} in single precision gives 8, where the rounded sum is
// 6); in an integer T wide enough the error is 0 and hi the exact sum.
// Adding 0 leaves the sum as it is, so that window elements beyond the
// image may be skipped. ql_match_sum_of is the sum hi + lo, or hi where
// that overflowed (the error of an infinity is NaN). ql_match_scale is
// r = w / t of such sums: exactly 1 where they are equal (a division that
// is not correctly rounded may miss it), and 1 where t is 0, so that a
// template whose sum is 0 is compared unscaled.
#define QL_DEFINE_MATCH_SUM_RULE(T, SUF)                         \
    QL_DEVICE_OP void ql_match_sum_add##SUF(T *hi, T *lo, T v) { \
        const T s = *hi + v;                                     \
        const T z = s - *hi;                                     \
        *lo += (*hi - (s - z)) + (v - z);                        \
        *hi = s;                                                 \
    }                                                            \
    QL_DEVICE_OP T ql_match_sum_of##SUF(T hi, T lo) { return hi - hi == (T)0 ? hi + lo : hi; }

// Whether the finite values of T added by ql_match_exact_add sum to exactly
// 0, so that a template whose values cancel is compared unscaled even where
// they span more than the compensated sum holds ({65536, 0.0182, -0.0182,
// -65536, -0.000245, 0.000245} in single precision). Each value is M 2^q,
// M an integer below 2^DIGITS and q counted from the type's smallest bit
// (2^LOWEST), added exactly into 32-bit digits held in 64-bit signed limbs
// of type L (LIMBS of them span the type's range; fewer than 2^30 values),
// whose carries ql_match_exact_zero resolves. A value that is not finite is
// never 0. ql_match_exact starts at 0 with finite 1.
#define QL_DEFINE_MATCH_ZERO_RULE(T, SUF, L, LIMBS, DIGITS, LOWEST)                 \
    typedef struct {                                                                \
        L limb[LIMBS];                                                              \
        int finite;                                                                 \
    } ql_match_exact##SUF;                                                          \
    QL_DEVICE_OP void ql_match_exact_add##SUF(ql_match_exact##SUF *s, T v) {        \
        if (v - v != (T)0) {                                                        \
            s->finite = 0;                                                          \
            return;                                                                 \
        }                                                                           \
        if (v == (T)0) return;                                                      \
        int e = 0;                                                                  \
        const T m = frexp(v, &e);                                                   \
        L M = (L)ldexp(m, DIGITS);                                                  \
        const int negative = M < 0;                                                 \
        if (negative) M = -M;                                                       \
        int q = e - (DIGITS) - (LOWEST);                                            \
        if (q < 0) {                                                                \
            M >>= -q; /* the bits below the smallest are zeros */                   \
            q = 0;                                                                  \
        }                                                                           \
        const L mask = 0xffffffff;                                                  \
        const L low = (M & mask) << (q % 32), high = (M >> 32) << (q % 32);         \
        const L d[3] = {low & mask, (low >> 32) + (high & mask), high >> 32};       \
        for (int k = 0; k < 3; ++k) s->limb[q / 32 + k] += negative ? -d[k] : d[k]; \
    }                                                                               \
    QL_DEVICE_OP int ql_match_exact_zero##SUF(const ql_match_exact##SUF *s) {       \
        if (!s->finite) return 0;                                                   \
        L carry = 0;                                                                \
        for (int k = 0; k < LIMBS; ++k) {                                           \
            const L t = s->limb[k] + carry;                                         \
            if ((t & (L)0xffffffff) != 0) return 0;                                 \
            carry = t / ((L)1 << 32);                                               \
        }                                                                           \
        return carry == 0;                                                          \
    }

#define QL_DEFINE_MATCH_SCALE_RULE(T, SUF) \
    QL_DEVICE_OP T ql_match_scale##SUF(T w, T t) { return w == t || t == (T)0 ? (T)1 : w / t; }

// The template-matching term of measure mType (0 SAD, 1 ZSAD, 2 LSAD, 3 SSD,
// 4 ZSSD, 5 LSSD) for the window element s and the template element t, with
// the window's and the template's means wm and tm and r = wm / tm; the map
// sums it over the template.
#define QL_DEFINE_MATCH_RULE(T, SUF, ABS)                                     \
    QL_DEVICE_OP T ql_match_term##SUF(int mType, T s, T t, T wm, T tm, T r) { \
        T d;                                                                  \
        if (mType == 1 || mType == 4)                                         \
            d = ((s - wm) - t) + tm;                                          \
        else if (mType == 2 || mType == 5)                                    \
            d = s - r * t;                                                    \
        else                                                                  \
            d = s - t;                                                        \
        return mType < 3 ? ABS(d) : d * d;                                    \
    }

#endif
