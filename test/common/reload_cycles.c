/* A plugin host's use of a backend library, for the tests of unloading and
   loading it again: every cycle loads the library with dlopen, makes its
   calls on a worker thread of its own (a product, a sum, an FFT and a sort,
   each result checked), and unloads it with dlclose. The resident memory
   after the warm-up cycles and after the last must not differ by more than
   the bound: a load that leaves its state behind grows it every cycle. The
   build makes one program per library, QL_RELOAD_LIBRARY naming its file.
     reload_cycles_LIB WARMUP CYCLES BOUND_KB
   Exit codes: 0 the cycles held; 2 a load or a symbol failed; 3 a call failed
   or gave a wrong value; 4 the memory grew past the bound. What failed is
   printed. */
#include <quelor.h>

#include <dlfcn.h>
#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef ql_err (*constant_fn)(ql_array *, double, unsigned, const dim_t *, ql_dtype);
typedef ql_err (*matmul_fn)(ql_array *, ql_array, ql_array, ql_mat_prop, ql_mat_prop);
typedef ql_err (*sum_fn)(ql_array *, ql_array, int);
typedef ql_err (*fft_fn)(ql_array *, ql_array, double, dim_t);
typedef ql_err (*sort_fn)(ql_array *, ql_array, unsigned, bool);
typedef ql_err (*data_fn)(void *, ql_array);
typedef ql_err (*release_fn)(ql_array);

struct calls {
    constant_fn constant;
    matmul_fn matmul;
    sum_fn sum;
    fft_fn fft;
    sort_fn sort;
    data_fn data;
    release_fn release;
    int failed; /* the worker's verdict: 0, or the exit code */
};

enum { kSide = 128 };

static long residentKb(void) {
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (!statm) return -1;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

static int fail(struct calls *c, const char *what, ql_err err) {
    printf("%s failed with %d\n", what, (int)err);
    c->failed = 3;
    return 0;
}

/* Reads the first element of arr (elementBytes of them) and compares the
   float at offset 0 with want. */
static int expectFirst(struct calls *c, const char *what, ql_array arr, size_t count,
                       size_t elementBytes, float want) {
    float *host = malloc(count * elementBytes);
    if (!host) return fail(c, "malloc", 0);
    ql_err err = c->data(host, arr);
    const float got = host[0];
    free(host);
    if (err != QL_SUCCESS) return fail(c, what, err);
    if (fabsf(got - want) > 1e-3f * fabsf(want)) {
        printf("%s gave %g, not %g\n", what, got, want);
        c->failed = 3;
        return 0;
    }
    return 1;
}

static void *work(void *arg) {
    struct calls *c = arg;
    const dim_t dims[2] = {kSide, kSide};
    ql_array twos = NULL, product = NULL, sums = NULL, spectrum = NULL, sorted = NULL;
    ql_err err = c->constant(&twos, 2.0, 2, dims, f32);
    if (err != QL_SUCCESS) {
        fail(c, "ql_constant", err);
        return NULL;
    }
    /* Each element of the product is kSide * 4, each column sum kSide times
       that, the first FFT coefficient of a column kSide * 2. */
    if ((err = c->matmul(&product, twos, twos, QL_MAT_NONE, QL_MAT_NONE)) != QL_SUCCESS)
        fail(c, "ql_matmul", err);
    else if ((err = c->sum(&sums, product, 0)) != QL_SUCCESS)
        fail(c, "ql_sum", err);
    else if ((err = c->fft(&spectrum, twos, 1.0, kSide)) != QL_SUCCESS)
        fail(c, "ql_fft", err);
    else if ((err = c->sort(&sorted, product, 0, true)) != QL_SUCCESS)
        fail(c, "ql_sort", err);
    else if (expectFirst(c, "the sum", sums, kSide, sizeof(float), kSide * kSide * 4.0f) &&
             expectFirst(c, "the FFT", spectrum, (size_t)kSide * kSide, 2 * sizeof(float),
                         kSide * 2.0f))
        expectFirst(c, "the sort", sorted, (size_t)kSide * kSide, sizeof(float), kSide * 4.0f);
    ql_array all[] = {twos, product, sums, spectrum, sorted};
    for (size_t i = 0; i < sizeof all / sizeof all[0]; i++)
        if (all[i] && (err = c->release(all[i])) != QL_SUCCESS) fail(c, "ql_release_array", err);
    return NULL;
}

static int bind(struct calls *c, void *library) {
    void *found[7];
    const char *names[7] = {"ql_constant", "ql_matmul",       "ql_sum",          "ql_fft",
                            "ql_sort",     "ql_get_data_ptr", "ql_release_array"};
    for (int i = 0; i < 7; i++) {
        found[i] = dlsym(library, names[i]);
        if (!found[i]) {
            printf("no symbol %s\n", names[i]);
            return 0;
        }
    }
    c->constant = (constant_fn)found[0];
    c->matmul = (matmul_fn)found[1];
    c->sum = (sum_fn)found[2];
    c->fft = (fft_fn)found[3];
    c->sort = (sort_fn)found[4];
    c->data = (data_fn)found[5];
    c->release = (release_fn)found[6];
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        printf("usage: %s WARMUP CYCLES BOUND_KB\n", argv[0]);
        return 2;
    }
    const int warmup = atoi(argv[1]), cycles = atoi(argv[2]);
    const long bound = atol(argv[3]);
    long settled = 0;
    for (int cycle = 0; cycle < cycles; cycle++) {
        void *library = dlopen(QL_RELOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            printf("cycle %d: %s\n", cycle, dlerror());
            return 2;
        }
        struct calls c = {0};
        if (!bind(&c, library)) return 2;
        pthread_t worker;
        if (pthread_create(&worker, NULL, work, &c) != 0 || pthread_join(worker, NULL) != 0) {
            printf("cycle %d: no worker thread\n", cycle);
            return 2;
        }
        if (c.failed) {
            printf("in cycle %d\n", cycle);
            return c.failed;
        }
        if (dlclose(library) != 0) {
            printf("cycle %d: %s\n", cycle, dlerror());
            return 2;
        }
        if (cycle + 1 == warmup) settled = residentKb();
    }
    const long last = residentKb();
    printf("resident memory after %d cycles %ld kB, after %d cycles %ld kB\n", warmup, settled,
           cycles, last);
    return last - settled > bound ? 4 : 0;
}
