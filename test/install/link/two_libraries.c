/* Both backend libraries in one process: each library's entry points that
   call other entry points must reach that library's own copies, whichever
   library the process loaded first. The program either links both (the
   build decides the order) or, given LOAD_GLOBAL, loads them itself with
   RTLD_GLOBAL in the order of its arguments. It then takes each library's
   functions from that library's own handle and makes the calls that call
   other entry points inside: ql_array_to_string, ql_flat, ql_transpose of a
   vector and ql_save_array, each on an array of that library.
     two_libraries FIRST SECOND DIRECTORY   (FIRST, SECOND: sonames) */
#include <quelor.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef ql_err (*create_fn)(ql_array *, const void *, unsigned, const dim_t *, ql_dtype);
typedef ql_err (*release_fn)(ql_array);
typedef ql_err (*to_string_fn)(char **, const char *, const ql_array, int, bool);
typedef ql_err (*free_host_fn)(void *);
typedef ql_err (*flat_fn)(ql_array *, const ql_array);
typedef ql_err (*transpose_fn)(ql_array *, ql_array, bool);
typedef ql_err (*save_fn)(int *, const char *, const ql_array, const char *, bool);
typedef void (*last_error_fn)(char **, dim_t *);

struct library {
    const char *name;
    create_fn create;
    release_fn release;
    to_string_fn to_string;
    free_host_fn free_host;
    flat_fn flat;
    transpose_fn transpose;
    save_fn save;
    last_error_fn last_error;
};

static void *symbol(void *handle, const char *lib, const char *name, int *missing) {
    void *found = dlsym(handle, name);
    if (!found) {
        printf("%s: no symbol %s\n", lib, name);
        *missing = 1;
    }
    return found;
}

static int bind(struct library *l, void *handle) {
    int missing = 0;
    l->create = (create_fn)symbol(handle, l->name, "ql_create_array", &missing);
    l->release = (release_fn)symbol(handle, l->name, "ql_release_array", &missing);
    l->to_string = (to_string_fn)symbol(handle, l->name, "ql_array_to_string", &missing);
    l->free_host = (free_host_fn)symbol(handle, l->name, "ql_free_host", &missing);
    l->flat = (flat_fn)symbol(handle, l->name, "ql_flat", &missing);
    l->transpose = (transpose_fn)symbol(handle, l->name, "ql_transpose", &missing);
    l->save = (save_fn)symbol(handle, l->name, "ql_save_array", &missing);
    l->last_error = (last_error_fn)symbol(handle, l->name, "ql_get_last_error", &missing);
    return !missing;
}

/* Prints a failed call with its code and the library's last-error text. */
static int check(const struct library *l, const char *call, ql_err err) {
    if (err == QL_SUCCESS) return 1;
    char *text = NULL;
    l->last_error(&text, NULL);
    printf("%s: %s failed (%d): %s\n", l->name, call, (int)err, text ? text : "");
    if (text) l->free_host(text);
    return 0;
}

static int exercise(const struct library *l, const char *directory) {
    const float values[4] = {1, 2, 3, 4};
    const dim_t dims[1] = {4};
    ql_array column = NULL;
    if (!check(l, "ql_create_array", l->create(&column, values, 1, dims, f32))) return 0;
    int ok = 1;

    char *text = NULL;
    ok &= check(l, "ql_array_to_string", l->to_string(&text, "column", column, 4, true));
    if (text) l->free_host(text);

    ql_array out = NULL;
    if (check(l, "ql_flat", l->flat(&out, column)))
        l->release(out);
    else
        ok = 0;
    out = NULL;
    if (check(l, "ql_transpose of a vector", l->transpose(&out, column, false)))
        l->release(out);
    else
        ok = 0;

    char file[4096];
    snprintf(file, sizeof file, "%s/%s.qla", directory, l->name);
    int index = -1;
    ok &= check(l, "ql_save_array", l->save(&index, "column", column, file, false));

    l->release(column);
    if (ok) printf("%s: the nested calls succeed\n", l->name);
    return ok;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s FIRST SECOND DIRECTORY\n", argv[0]);
        return 2;
    }
    struct library libs[2] = {{argv[1]}, {argv[2]}};
    for (int i = 0; i < 2; ++i) {
#ifdef LOAD_GLOBAL
        void *handle = dlopen(libs[i].name, RTLD_NOW | RTLD_GLOBAL);
#else
        void *handle = dlopen(libs[i].name, RTLD_NOW | RTLD_NOLOAD);
#endif
        if (!handle) {
            printf("%s is not loaded: %s\n", libs[i].name, dlerror());
            return 1;
        }
        if (!bind(&libs[i], handle)) return 1;
    }
    int ok = 1;
    for (int i = 0; i < 2; ++i) ok &= exercise(&libs[i], argv[3]);
    return ok ? 0 : 1;
}
