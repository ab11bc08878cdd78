/* The per-pixel steps of the Harris detector that both libraries' kernels
   share, written in the language CUDA C++ and OpenCL C share: the
   derivative along a line of the image, the products of the derivatives at
   a pixel and the response of the smoothed products. The CUDA kernels
   include this file, the OpenCL program has it embedded in front of its own
   text. Each defines before it:
     QL_HARRIS_FN   the qualifiers of a function of these rules (in CUDA a
                    template over the element type T)
     QL_HARRIS_PTR  the address space of the image and of the products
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

/* The three products of the derivatives at pixel (i, j) of a dense d0 x d1
   image, each written at the pixel's place of its own output: g1 g1, g1 g0
   and g0 g0, g0 the derivative along dimension 0 and g1 along 1. */
QL_HARRIS_FN void ql_harris_products(QL_HARRIS_PTR T *ixx, QL_HARRIS_PTR T *ixy,
                                     QL_HARRIS_PTR T *iyy, QL_HARRIS_PTR const T *img, unsigned i,
                                     unsigned j, unsigned d0, unsigned d1) {
    const T g0 = ql_harris_derivative(img + j * d0, i, d0, 1u);
    const T g1 = ql_harris_derivative(img + i, j, d1, d0);
    const unsigned at = j * d0 + i;
    ixx[at] = g1 * g1;
    ixy[at] = g1 * g0;
    iyy[at] = g0 * g0;
}

/* The response det - k * trace^2 of the smoothed products at one pixel. */
QL_HARRIS_FN T ql_harris_response(T ixx, T ixy, T iyy, float k) {
    const T tr = ixx + iyy;
    const T det = ixx * iyy - ixy * ixy;
    return det - (T)k * (tr * tr);
}

#endif
