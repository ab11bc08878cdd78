/* A program whose OpenCL compiler ends it with exit() from inside the build
   of a kernel, after the library has run a call of one of its device
   libraries: run with exit_in_build_shim.so preloaded, which ends the
   process with exit(1) at the next build from source once
   QL_TEST_EXIT_IN_BUILD is set. The environment must keep the builds from
   being skipped (the program store and the runtime's cache off).
     exit_in_build_child fft|product|sort|fft-handler
   fft-handler: the FFT, an atexit handler registered after it (and so
   after the library's handlers) which asks for the FFT of a complex input
   of a size not transformed before, and the build that exits on a thread
   of its own, where the handlers run; the handler's FFT must be refused
   with QL_ERR_RUNTIME (the exit came from inside a build).
   Exit codes: 1 ended inside the build; 0 no build ended it; 3 an unknown
   argument; 4 a call failed; 6 the handler's FFT was not refused. */
#include <quelor.h>

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static ql_array input = NULL;

static void transformAtExit(void) {
    ql_array out = NULL;
    if (ql_fft(&out, input, 1.0, 0) != QL_ERR_RUNTIME) _exit(6);
}

static void *buildSine(void *in) {
    ql_array sine = NULL;
    if (ql_sin(&sine, (ql_array)in) != QL_SUCCESS || ql_eval(sine) != QL_SUCCESS ||
        ql_sync(-1) != QL_SUCCESS)
        return in;
    return NULL;
}

static ql_err runLibraryCall(const char *call, ql_array in, ql_array *out) {
    if (strncmp(call, "fft", 3) == 0) return ql_fft(out, in, 1.0, 64);
    if (strcmp(call, "product") == 0) return ql_matmul(out, in, in, QL_MAT_NONE, QL_MAT_NONE);
    return ql_sort(out, in, 0, true);
}

int main(int argc, char **argv) {
    if (argc != 2 || (strcmp(argv[1], "fft") != 0 && strcmp(argv[1], "product") != 0 &&
                      strcmp(argv[1], "sort") != 0 && strcmp(argv[1], "fft-handler") != 0))
        return 3;
    const dim_t dims[2] = {64, 64};
    ql_array in = NULL, out = NULL;
    if (ql_randu(&in, 2, dims, f32) != QL_SUCCESS ||
        runLibraryCall(argv[1], in, &out) != QL_SUCCESS || ql_eval(out) != QL_SUCCESS ||
        ql_sync(-1) != QL_SUCCESS)
        return 4;
    /* Complex, so that its transform needs no kernel but the FFT's own. */
    const dim_t longer = 128;
    if (strcmp(argv[1], "fft-handler") == 0) {
        if (ql_randu(&input, 1, &longer, c32) != QL_SUCCESS || ql_sync(-1) != QL_SUCCESS) return 4;
        atexit(transformAtExit);
    }
    /* A kernel this process has not built yet; for fft-handler on a thread
       of its own, whose end is not the process's. */
    setenv("QL_TEST_EXIT_IN_BUILD", "1", 1);
    if (strcmp(argv[1], "fft-handler") == 0) {
        pthread_t thread;
        void *result = NULL;
        if (pthread_create(&thread, NULL, buildSine, in) != 0 || pthread_join(thread, &result) != 0)
            return 4;
        return result == NULL ? 0 : 4;
    }
    return buildSine(in) == NULL ? 0 : 4;
}
