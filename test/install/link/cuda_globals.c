/* A program whose own globals are named like the index variables of CUDA
   device code links against the CUDA library and runs its kernels beside
   them: the library's kernels read the variables of the platform they run
   on, and the program's globals keep their values. */
#include <quelor.h>

#include <stdio.h>

int gridDim = 1;
int blockDim = 2;
int blockIdx = 3;
int threadIdx = 4;

int main(void) {
    /* 0 + 1 + ... + 999, a kernel over four blocks of 256 and a reduction. */
    const dim_t dims[1] = {1000};
    ql_array values = NULL;
    double sum = 0, imag = 0;
    ql_err err = ql_range(&values, 1, dims, -1, f64);
    if (err == QL_SUCCESS) err = ql_sum_all(&sum, &imag, values);
    if (values) ql_release_array(values);
    if (err != QL_SUCCESS) {
        printf("the library failed with %d\n", (int)err);
        return 1;
    }
    printf("sum %.0f, the program's globals %d %d %d %d\n", sum, gridDim, blockDim, blockIdx,
           threadIdx);
    return sum == 499500 && gridDim == 1 && blockDim == 2 && blockIdx == 3 && threadIdx == 4 ? 0
                                                                                             : 1;
}
