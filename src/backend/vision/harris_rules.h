/* The per-pixel steps of the Harris detector that both libraries' kernels
   share, written in the language CUDA C++ and OpenCL C share: the
   derivative along a line of the image and the response of the smoothed
   products of the derivatives. The CUDA kernels include this file, the
   OpenCL program has it embedded in front of its own text. Each defines
   before it:
     QL_HARRIS_FN   the qualifiers of a function of these rules (in CUDA a
                    template over the element type T)
     QL_HARRIS_PTR  the address space of the image
   and, in OpenCL, T names the element type. */
#ifndef QL_HARRIS_RULES_H
#define QL_HARRIS_RULES_H

/* The derivative at position p of a line of n elements spaced step apart:
   centred inside, one-sided at the ends, 0 for a line of one element. */
QL_HARRIS_FN T ql_harris_derivative(QL_HARRIS_PTR const T *line, unsigned p, unsigned n,
                                    unsigned step) {
    if (n < 2) return (T)0;
    if (p == 0) return line[step] - line[0];
    if (p == n - 1) return line[p * step] - line[(p - 1) * step];
    return (T)0.5 * (line[(p + 1) * step] - line[(p - 1) * step]);
}

/* The response det - k * trace^2 of the smoothed products at one pixel. */
QL_HARRIS_FN T ql_harris_response(T ixx, T ixy, T iyy, float k) {
    const T tr = ixx + iyy;
    const T det = ixx * iyy - ixy * ixy;
    return det - (T)k * (tr * tr);
}

#endif
