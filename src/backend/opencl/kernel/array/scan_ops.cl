/*
 * The operators of the scan programs, chosen by one build macro:
 *  ADD_OP      transform converts Ti to To; binOp adds two To values (part by
 *              part for float2 and double2). With WRAP_T (the unsigned type of
 *              a signed integer To) the sum wraps without signed overflow.
 *  NOTZERO_OP  transform gives the uint 1 for an element that does not
 *              compare equal to zero (CPLX 1: either part), else 0; binOp
 *              adds two uint counts.
 * Needs To, Ti, T and CPLX (0 or 1).
 */
#if defined(ADD_OP)
T binOp(T lhs, T rhs) {
#if defined(WRAP_T)
    return (T)((WRAP_T)lhs + (WRAP_T)rhs);
#else
    return lhs + rhs;
#endif
}
To transform(Ti in) { return (To)(in); }
#elif defined(NOTZERO_OP)
uint binOp(uint lhs, uint rhs) { return lhs + rhs; }
uint transform(Ti in) {
#if CPLX
    return (in.x != 0 || in.y != 0) ? 1u : 0u;
#else
    return in != 0 ? 1u : 0u;
#endif
}
#endif
