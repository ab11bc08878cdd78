/* One process of scripts/warm_processes.sh: the first calls a short program
   makes through the C interface, a 64 x 64 product, a 4096-point transform
   and a 512 x 512 single-precision complex 2-D transform, each evaluated
   and waited for. Exits 1 with the error text when a call fails. */
#include <quelor.h>

#include <stdio.h>

static int check(ql_err err, const char *what) {
    if (err == QL_SUCCESS) return 0;
    char *msg = NULL;
    dim_t len = 0;
    ql_get_last_error(&msg, &len);
    fprintf(stderr, "%s failed (%d): %s\n", what, (int)err, msg ? msg : "");
    if (msg) ql_free_host(msg);
    return 1;
}

int main(void) {
    const dim_t square[2] = {64, 64}, line[1] = {4096}, plane[2] = {512, 512};
    ql_array a = 0, product = 0, x = 0, spectrum = 0, y = 0, image = 0;
    int bad = check(ql_randu(&a, 2, square, f32), "ql_randu") ||
              check(ql_matmul(&product, a, a, QL_MAT_NONE, QL_MAT_NONE), "ql_matmul") ||
              check(ql_eval(product), "ql_eval") || check(ql_sync(-1), "ql_sync") ||
              check(ql_randu(&x, 1, line, f32), "ql_randu") ||
              check(ql_fft(&spectrum, x, 1.0, 4096), "ql_fft") ||
              check(ql_eval(spectrum), "ql_eval") || check(ql_sync(-1), "ql_sync") ||
              check(ql_randu(&y, 2, plane, c32), "ql_randu") ||
              check(ql_fft2(&image, y, 1.0, 512, 512), "ql_fft2") ||
              check(ql_eval(image), "ql_eval") || check(ql_sync(-1), "ql_sync");
    const ql_array arrays[6] = {a, product, x, spectrum, y, image};
    for (int i = 0; i < 6; i++)
        if (arrays[i]) ql_release_array(arrays[i]);
    return bad;
}
