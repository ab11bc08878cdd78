/* Preloaded into a child process (LD_PRELOAD): once the variable
   QL_TEST_EXIT_IN_BUILD is set, the first file the process opens whose name
   holds ".preproc" (the preprocessed source the OpenCL runtime's compiler
   writes for every program it builds from source) ends the process with
   exit(1) from inside that build, as the compiler's fatal-error path does
   when it cannot write the file. Every other open goes through. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static void exitWhenPreprocessedSource(const char *path) {
    if (path != NULL && strstr(path, ".preproc") != NULL && getenv("QL_TEST_EXIT_IN_BUILD")) {
        /* Once: a build the exit handlers start goes on as the compiler's. */
        unsetenv("QL_TEST_EXIT_IN_BUILD");
        exit(1);
    }
}

/* Every open goes to the C library's openat (open(path) is
   openat(AT_FDCWD, path)), once the check is done. */
static int openThrough(int dir, const char *path, int flags, mode_t mode) {
    static int (*real)(int, const char *, int, ...);
    exitWhenPreprocessedSource(path);
    if (real == NULL) real = (int (*)(int, const char *, int, ...))dlsym(RTLD_NEXT, "openat");
    return real(dir, path, flags, mode);
}

/* The mode argument, which the caller passes only with these flags. */
#define TAKE_MODE(flags, mode)             \
    mode_t mode = 0;                       \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list args;                      \
        va_start(args, flags);             \
        mode = va_arg(args, mode_t);       \
        va_end(args);                      \
    }

int open(const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    return openThrough(AT_FDCWD, path, flags, mode);
}

int open64(const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    return openThrough(AT_FDCWD, path, flags, mode);
}

int openat(int dir, const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    return openThrough(dir, path, flags, mode);
}

int openat64(int dir, const char *path, int flags, ...) {
    TAKE_MODE(flags, mode);
    return openThrough(dir, path, flags, mode);
}
