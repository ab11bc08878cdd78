/* A program whose library starts with its address space nearly all taken
 * (test/api/address_limit_solve_test.cpp runs it with
 * common/start_room_shim.c preloaded, which takes the room as the OpenCL
 * loader has loaded its drivers, or at once for the CUDA library). Its
 * first call computes or is refused as out of memory with the limit named;
 * then the room comes back and the same call computes. Arguments: the room
 * in MB the soft limit gives beyond what the process maps, "soft" or "hard"
 * (the hard limit set there too), and how the room comes back: "free" (the
 * taken room is unmapped, the limit stays) or "raise" (the soft limit is
 * raised to the hard one). A fourth argument, "refused", expects the call
 * to be refused as out of memory with the limit named once the room is
 * back too (where the room was taken inside the OpenCL driver's own device
 * start, which cannot start again in the process). Ends with 0, or with the
 * number of the check that failed after printing what it saw. */
#define _GNU_SOURCE
#include <ql/arith.h>
#include <ql/array.h>
#include <ql/data.h>
#include <ql/device.h>
#include <ql/exception.h>
#include <ql/memory.h>

#include "address_space.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

static void check(int ok, int number, const char *seen) {
    if (ok) return;
    fprintf(stderr, "check %d failed on:\n%s\n", number, seen);
    fflush(stderr);
    _exit(number);
}

/* A new kernel: 2 + 2 on four elements, read back. */
static ql_err call(char *text, size_t size) {
    const dim_t n = 4;
    ql_array a = NULL, b = NULL;
    float values[4] = {0};
    ql_err code = ql_constant(&a, 2, 1, &n, f32);
    if (code == QL_SUCCESS) code = ql_add(&b, a, a, false);
    if (code == QL_SUCCESS) code = ql_get_data_ptr(values, b);
    text[0] = '\0';
    if (code != QL_SUCCESS) {
        char *message = NULL;
        dim_t length = 0;
        ql_get_last_error(&message, &length);
        snprintf(text, size, "%d: %s", (int)code, message ? message : "");
        ql_free_host(message);
    } else if (values[0] != 4 || values[3] != 4) {
        snprintf(text, size, "wrong values %g %g", values[0], values[3]);
        code = QL_ERR_INTERNAL;
    }
    if (a) ql_release_array(a);
    if (b) ql_release_array(b);
    return code;
}

int main(int argc, char **argv) {
    check(argc == 4 || argc == 5, 1, "arguments: room-MB soft|hard free|raise [refused]");
    const int refusedLater = argc == 5 && strcmp(argv[4], "refused") == 0;
    void (*take)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "start_room_shim_take");
    void (*giveBack)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, "start_room_shim_give_back");
    check(take != NULL && giveBack != NULL, 2, "the shim is not preloaded");
    struct rlimit limit;
    check(getrlimit(RLIMIT_AS, &limit) == 0, 3, "getrlimit");
    limit.rlim_cur = addressSpace() + ((rlim_t)atol(argv[1]) << 20);
    if (strcmp(argv[2], "hard") == 0) limit.rlim_max = limit.rlim_cur;
    check(setrlimit(RLIMIT_AS, &limit) == 0, 4, "setrlimit");
    ql_backend backend = QL_BACKEND_DEFAULT;
    check(ql_get_active_backend(&backend) == QL_SUCCESS, 5, "backend");
    /* The OpenCL library's room is taken as its loader has loaded. */
    if (backend != QL_BACKEND_OPENCL) take();
    char text[2048];
    const ql_err first = call(text, sizeof text);
    if (first != QL_SUCCESS || refusedLater) {
        check(first == QL_ERR_OUT_OF_MEMORY, 10, text);
        check(strstr(text, "memory") != NULL && strstr(text, "RLIMIT_AS") != NULL, 11, text);
    }
    if (strcmp(argv[3], "free") == 0) {
        giveBack();
    } else {
        limit.rlim_cur = limit.rlim_max;
        check(setrlimit(RLIMIT_AS, &limit) == 0, 12, "setrlimit");
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        const ql_err later = call(text, sizeof text);
        if (!refusedLater) {
            check(later == QL_SUCCESS, 20 + attempt, text);
            continue;
        }
        check(later == QL_ERR_OUT_OF_MEMORY, 22 + attempt, text);
        check(strstr(text, "memory") != NULL && strstr(text, "RLIMIT_AS") != NULL, 24, text);
    }
    return 0;
}
