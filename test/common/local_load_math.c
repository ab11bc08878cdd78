/* A program that does not link the math library loads a backend library with
   dlopen(RTLD_LOCAL) and runs element-wise functions that kernels compute
   with the math library's functions (sin, cos, exp, log, tanh, pow, atan2),
   in single and double precision, each result checked. The library's own
   dependencies bring the math library in, but only into the library's local
   scope: a kernel compiler that looked its functions up in the process's
   global scope would find none of them. The build makes one program per
   library, QL_LOCAL_LOAD_LIBRARY naming its file, as C without -lm.
     local_load_math_LIB
   Exit codes: 0 every result right; 2 the math library was loaded before
   the library, or a load or a symbol failed; 3 a call failed (its code and
   text are printed); 4 a wrong value. */
#include <quelor.h>

#include <dlfcn.h>
#include <stdio.h>

typedef ql_err (*constant_fn)(ql_array *, double, unsigned, const dim_t *, ql_dtype);
typedef ql_err (*unary_fn)(ql_array *, ql_array);
typedef ql_err (*binary_fn)(ql_array *, ql_array, ql_array, bool);
typedef ql_err (*data_fn)(void *, ql_array);
typedef ql_err (*release_fn)(ql_array);
typedef void (*last_error_fn)(char **, dim_t *);

static void *library;
static last_error_fn lastError;

static void *symbol(const char *name) {
    void *found = dlsym(library, name);
    if (!found) printf("no symbol %s\n", name);
    return found;
}

static int failed(const char *what, ql_err err) {
    char *text = NULL;
    dim_t length = 0;
    lastError(&text, &length);
    printf("%s failed with %d: %s\n", what, (int)err, text ? text : "");
    return 3;
}

/* The first element of arr as a double, arr being f32 or f64. */
static ql_err firstValue(data_fn data, ql_array arr, ql_dtype type, double *value) {
    enum { kCount = 4 };
    float singles[kCount];
    double doubles[kCount];
    const ql_err err = data(type == f32 ? (void *)singles : (void *)doubles, arr);
    *value = type == f32 ? singles[0] : doubles[0];
    return err;
}

int main(void) {
    if (dlopen("libm.so.6", RTLD_LAZY | RTLD_NOLOAD)) {
        printf("the math library is loaded before the library: the program links it\n");
        return 2;
    }
    library = dlopen(QL_LOCAL_LOAD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        printf("%s\n", dlerror());
        return 2;
    }
    constant_fn constant = (constant_fn)symbol("ql_constant");
    data_fn data = (data_fn)symbol("ql_get_data_ptr");
    release_fn release = (release_fn)symbol("ql_release_array");
    lastError = (last_error_fn)symbol("ql_get_last_error");
    if (!constant || !data || !release || !lastError) return 2;

    /* f(0.5), or f(0.5, 2.5) for the binary functions. */
    static const struct {
        const char *name;
        int binary;
        double want;
    } cases[] = {
        {"ql_sin", 0, 0.479425538604203},     {"ql_cos", 0, 0.8775825618903728},
        {"ql_exp", 0, 1.6487212707001282},    {"ql_log", 0, -0.6931471805599453},
        {"ql_tanh", 0, 0.46211715726000974},  {"ql_pow", 1, 0.1767766952966369},
        {"ql_atan2", 1, 0.19739555984988075},
    };
    const ql_dtype types[2] = {f32, f64};
    const dim_t dims[1] = {4};
    int bad = 0;
    for (int t = 0; t < 2; t++) {
        for (size_t c = 0; c < sizeof cases / sizeof cases[0]; c++) {
            void *function = symbol(cases[c].name);
            if (!function) return 2;
            ql_array half = NULL, other = NULL, result = NULL;
            ql_err err = constant(&half, 0.5, 1, dims, types[t]);
            if (err == QL_SUCCESS) err = constant(&other, 2.5, 1, dims, types[t]);
            if (err != QL_SUCCESS) return failed("ql_constant", err);
            err = cases[c].binary ? ((binary_fn)function)(&result, half, other, false)
                                  : ((unary_fn)function)(&result, half);
            double got = 0;
            if (err == QL_SUCCESS) err = firstValue(data, result, types[t], &got);
            if (err != QL_SUCCESS) return failed(cases[c].name, err);
            const double off = got - cases[c].want;
            const double size = cases[c].want < 0 ? -cases[c].want : cases[c].want;
            if (off > 1e-6 * size || -off > 1e-6 * size) {
                printf("%s of %s gave %.9g, not %.9g\n", cases[c].name,
                       types[t] == f32 ? "f32" : "f64", got, cases[c].want);
                bad = 1;
            }
            release(half);
            release(other);
            release(result);
        }
    }
    if (bad) return 4;
    printf("every result right\n");
    return 0;
}
