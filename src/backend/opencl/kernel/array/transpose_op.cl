/* The element a transpose writes: conjugated when DOCONJUGATE is set (the
   launchers set it for the complex types only). */
T doOp(T v) {
#if DOCONJUGATE
    v.y = -v.y;
#endif
    return v;
}
