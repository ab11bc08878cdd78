/* Basic types of the Quelor function interface: element types, error codes,
   backend ids and the element-count type. Usable from C and C++. */
#ifndef QL_DEFINES_H
#define QL_DEFINES_H

#include <stddef.h>

#if defined(_WIN32)
#define QL_API __declspec(dllexport)
#else
#define QL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define QL_EXTERN_C extern "C"
#else
#define QL_EXTERN_C
#endif

/* Signed 64-bit element count, extent, stride or index. */
typedef long long dim_t;

/* The base of the enumerations whose values callers pass in (element types,
   where data lives). A C caller may pass any integer; in C++ an int base
   makes every such value one the library can read, compare and refuse,
   where a value outside an enumeration's range would be undefined. */
#ifdef __cplusplus
#define QL_ENUM_BASE : int
#else
#define QL_ENUM_BASE
#endif

typedef enum {
    QL_SUCCESS = 0,
    QL_ERR_OUT_OF_MEMORY = 101,
    QL_ERR_DRIVER_UNAVAILABLE = 102,
    QL_ERR_RUNTIME = 103,
    QL_ERR_INVALID_ARRAY = 201,
    QL_ERR_INVALID_ARGUMENT = 202,
    QL_ERR_INVALID_SIZE = 203,
    QL_ERR_UNSUPPORTED_TYPE = 204,
    QL_ERR_TYPE_MISMATCH = 205,
    QL_ERR_INVALID_BATCH = 207,
    QL_ERR_WRONG_DEVICE = 208,
    QL_ERR_NOT_SUPPORTED = 301,
    QL_ERR_NOT_CONFIGURED = 302,
    QL_ERR_NONFREE_UNAVAILABLE = 303,
    QL_ERR_NO_DOUBLE = 401,
    QL_ERR_NO_GRAPHICS = 402,
    QL_ERR_LOAD_LIBRARY = 501,
    QL_ERR_LOAD_SYMBOL = 502,
    QL_ERR_BACKEND_MISMATCH = 503,
    QL_ERR_INTERNAL = 998,
    QL_ERR_UNKNOWN = 999
} ql_err;

typedef enum QL_ENUM_BASE {
    f32 = 0, /* 32-bit floating point */
    c32 = 1, /* single-precision complex */
    f64 = 2, /* 64-bit floating point */
    c64 = 3, /* double-precision complex */
    b8 = 4,  /* 8-bit boolean */
    s32 = 5,
    u32 = 6,
    u8 = 7,
    s64 = 8,
    u64 = 9,
    s16 = 10,
    u16 = 11
} ql_dtype;

typedef enum {
    QL_BACKEND_DEFAULT = 0,
    QL_BACKEND_CPU = 1,
    QL_BACKEND_CUDA = 2,
    QL_BACKEND_OPENCL = 4
} ql_backend;

/* How a resampling reads between pixels: the nearest pixel (halves away
   from zero), linear along one dimension, bilinear in a plane, or the pixel
   at the position's floor. */
typedef enum {
    QL_INTERP_NEAREST = 0,
    QL_INTERP_LINEAR = 1,
    QL_INTERP_BILINEAR = 2,
    QL_INTERP_LOWER = 4
} ql_interp_type;

/* Opaque array handle of the function interface. */
typedef void *ql_array;

/* An indexing sequence: begin, end and step. {1, 1, 0} is the span. */
typedef struct ql_seq {
    double begin;
    double end;
    double step;
} ql_seq;

#endif
