/* A program whose OpenCL compiler ends it with exit() from inside the build
   of a kernel, after the library has run a call of one of its device
   libraries: run with exit_in_build_shim.so preloaded, which ends the
   process with exit(1) at the next build from source once
   QL_TEST_EXIT_IN_BUILD is set. The environment must keep the builds from
   being skipped (the program store and the runtime's cache off).
     exit_in_build_child fft|product|sort
   Exit codes: 1 ended inside the build; 0 no build ended it; 3 an unknown
   argument; 4 a call failed. */
#include <quelor.h>

#include <stdlib.h>
#include <string.h>

static ql_err runLibraryCall(const char *call, ql_array in, ql_array *out) {
    if (strcmp(call, "fft") == 0) return ql_fft(out, in, 1.0, 64);
    if (strcmp(call, "product") == 0) return ql_matmul(out, in, in, QL_MAT_NONE, QL_MAT_NONE);
    return ql_sort(out, in, 0, true);
}

int main(int argc, char **argv) {
    if (argc != 2 || (strcmp(argv[1], "fft") != 0 && strcmp(argv[1], "product") != 0 &&
                      strcmp(argv[1], "sort") != 0))
        return 3;
    const dim_t dims[2] = {64, 64};
    ql_array in = NULL, out = NULL, sine = NULL;
    if (ql_randu(&in, 2, dims, f32) != QL_SUCCESS ||
        runLibraryCall(argv[1], in, &out) != QL_SUCCESS || ql_eval(out) != QL_SUCCESS ||
        ql_sync(-1) != QL_SUCCESS)
        return 4;
    /* A kernel this process has not built yet. */
    setenv("QL_TEST_EXIT_IN_BUILD", "1", 1);
    if (ql_sin(&sine, in) != QL_SUCCESS || ql_eval(sine) != QL_SUCCESS || ql_sync(-1) != QL_SUCCESS)
        return 4;
    return 0;
}
