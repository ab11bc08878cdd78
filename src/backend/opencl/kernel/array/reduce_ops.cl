/*
 * The reduction operators of the OpenCL programs: for the operator selected
 * by one of ADD_OP, MUL_OP, OR_OP, AND_OP, NOTZERO_OP, MIN_OP, MAX_OP, the
 * per-element conversion transform, the combine function binOp and the NaN
 * substitution replaceNaN. The launcher defines Ti (input type), To (result
 * and accumulation type), T (= To), init (the start value, an expression of
 * type To), CPLX (1 for complex inputs), B8 (1 for b8 inputs) and, for sums
 * and products of signed integers, WRAP_T (the unsigned type of To).
 */
#define IS_NAN(v) ((v) != (v))

#if CPLX
#define NONZERO(v) ((v).x != 0 || (v).y != 0)
#else
#define NONZERO(v) ((v) != 0)
#endif

#if defined(ADD_OP) || defined(MUL_OP)

To transform(Ti in) {
#if CPLX
    return in;
#else
    return (To)in;
#endif
}

/* Signed integers (WRAP_T their unsigned type) wrap: a signed overflow
   would be undefined. */
#if defined(ADD_OP) && defined(WRAP_T)
T binOp(T lhs, T rhs) { return (T)((WRAP_T)lhs + (WRAP_T)rhs); }
#elif defined(ADD_OP)
T binOp(T lhs, T rhs) { return lhs + rhs; }
#elif defined(WRAP_T)
T binOp(T lhs, T rhs) { return (T)((WRAP_T)lhs * (WRAP_T)rhs); }
#else
T binOp(T lhs, T rhs) {
#if CPLX
    T out;
    out.x = lhs.x * rhs.x - lhs.y * rhs.y;
    out.y = lhs.x * rhs.y + lhs.y * rhs.x;
    return out;
#else
    return lhs * rhs;
#endif
}
#endif

/* A NaN value, complex with a NaN in either part, becomes nanval (a complex
   one (nanval, 0)) as a whole. Integer values are never NaN. */
To replaceNaN(To v, To nanval) {
#if CPLX
    if (IS_NAN(v.x) || IS_NAN(v.y)) v = nanval;
#else
    if (IS_NAN(v)) v = nanval;
#endif
    return v;
}

#elif defined(OR_OP) || defined(AND_OP) || defined(NOTZERO_OP)

/* NaN differs from 0, so it counts as true and as non-zero. */
To transform(Ti in) { return NONZERO(in) ? 1 : 0; }

#if defined(OR_OP)
To binOp(To lhs, To rhs) { return (lhs != 0 || rhs != 0) ? 1 : 0; }
#elif defined(AND_OP)
To binOp(To lhs, To rhs) { return (lhs != 0 && rhs != 0) ? 1 : 0; }
#else
To binOp(To lhs, To rhs) { return lhs + rhs; }
#endif

To replaceNaN(To v, To nanval) { return v; }

#elif defined(MIN_OP) || defined(MAX_OP)

/* Complex values compare by magnitude, which hypot forms without overflow. */
#if CPLX
#define KEY(v) hypot((v).x, (v).y)
#else
#define KEY(v) (v)
#endif

/* NaN elements (complex ones with a NaN in either part) take the start
   value, NaN; b8 elements are truth values, 1 when not 0. */
#if CPLX
#define NAN_VALUE(v) (IS_NAN((v).x) || IS_NAN((v).y))
#else
#define NAN_VALUE(v) IS_NAN(v)
#endif

T transform(T in) {
#if B8
    return in != 0 ? 1 : 0;
#else
    return NAN_VALUE(in) ? (T)(init) : in;
#endif
}

/* A NaN, the start value, holds no element: whatever stands beside it wins,
   so the result is one of the inputs unless all of them are NaN. */
T binOp(T lhs, T rhs) {
#if !B8
    if (NAN_VALUE(rhs)) return lhs;
    if (NAN_VALUE(lhs)) return rhs;
#endif
#if defined(MIN_OP)
    return KEY(lhs) < KEY(rhs) ? lhs : rhs;
#else
    return KEY(lhs) > KEY(rhs) ? lhs : rhs;
#endif
}

To replaceNaN(To v, To nanval) { return v; }

#endif
