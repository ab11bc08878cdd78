/* A CUDA interop program, built with the flags pkg-config gives for qlcuda
   and the CUDA runtime's headers: it waits on the library's stream through
   the runtime the library runs on. */
#include <quelor.h>
#include <ql/cuda.h>

#include <stdio.h>

int main(void) {
    cudaStream_t stream = 0;
    const ql_err err = qlcu_get_stream(&stream, 0);
    if (err != QL_SUCCESS) {
        printf("qlcu_get_stream failed with %d\n", (int)err);
        return 1;
    }
    const cudaError_t status = cudaStreamSynchronize(stream);
    printf("cudaStreamSynchronize: %d\n", (int)status);
    return status == cudaSuccess ? 0 : 1;
}
