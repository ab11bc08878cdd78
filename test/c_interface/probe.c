/* Bad-input probe of the function interface, written in plain C against the
   public header alone. Every exported entry point is called with invalid
   arguments (test/c_interface/coverage.py checks that none is left out):
   null out-pointers, null handles, null data, element types and
   ranks outside the valid range, negative and overflowing extents and byte
   counts, device indexes outside the machine, operands of shapes or types an
   operation refuses. Each case runs in a forked child, so a crash is caught
   and named by its signal instead of ending the probe.

   Beside them, checked cases call a function on small arrays of known
   values and compare what it gives.

   A case fails when its child dies, when it returns QL_SUCCESS for input
   that is plainly invalid, when a checked case gives another result, or
   when it returns an argument, size, type, device or support error
   (201-208, 301) without a last-error text. The
   probe prints one line per failing case, then a summary, and exits with 1
   when any case failed. */
#define _POSIX_C_SOURCE 200809L

#include <quelor.h>

#include <math.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

/* What a case must give. */
typedef enum {
    /* Both a returned error and a returned success satisfy the case only as far as this column
       goes. Whatever a case wants, probe() still fails it when the child is killed by a signal,
       when the code is WRONG_RESULT, or when a code that needs a last-error text comes without
       one. */
    WANT_ERROR,   /* a non-zero code: the input is invalid */
    WANT_SUCCESS, /* QL_SUCCESS: the input is documented as accepted */
    /* Used where the call may succeed or fail depending on the machine or the implementation, such
       as a 2^40 point transform or a host allocation of 2^62 bytes. The case still has to come
       back within CASE_TIMEOUT and still needs an error text for the codes in needs_text(). */
    WANT_NO_CRASH /* any code: the behaviour is left open */
} want_t;

/* Seconds a case may take before its child counts as hung. */
enum { CASE_TIMEOUT = 60 };

/* Fixtures, made afresh in every child. */
static ql_array F;     /* f32, 2 x 3 */
/* Holds six elements like F, so a check that compares element counts alone would let the pair
   through; the extents themselves have to be compared. F and G are also a valid pair for a matrix
   product (2 x 3 by 3 x 2), which lets the ql_matmul case with option 99 have the option as its
   one invalid argument. */
static ql_array G;     /* f32, 3 x 2: another shape than F */
/* Extents 5 and 7 differ from 2 and 3 and none of the four is 1, so pairing F with H leaves no
   dimension that could be matched by repeating an operand. It serves the cases that pass batch as
   true. */
static ql_array H;     /* f32, 5 x 7: no extent shared with F */
/* An integer array in the shape of F. Functions restricted to floating types must refuse it for
   its type, since its shape gives them no other reason. */
static ql_array I;     /* s32, 2 x 3 */
/* Same shape as F, so that a refusal of C by a real-valued function can come from its type and not
   from its extents. */
static ql_array C;     /* c32, 2 x 3 */
/* Differs from F in element type alone. It is used where two operands must share a type
   (ql_select, ql_corrcoef, ql_match_template) and, being full of zeros, also as a set of weights
   that sum to 0. */
static ql_array D;     /* f64, 2 x 3 */
/* Stands for the 64-bit integer inputs that some functions refuse, such as ql_median, ql_approx1
   and ql_ifft. */
static ql_array L;     /* s64, 2 x 3 */
/* Each of the four extents is 2, so no trailing dimension can be dropped as a 1. That makes it
   truly four-dimensional for functions that accept vectors and matrices, while a third extent of 2
   also serves as an image with two planes where three are needed. */
static ql_array Q;     /* f32, 2 x 2 x 2 x 2: four dimensions */
/* Passes the square-matrix test of the linear algebra calls, so a case such as ql_cholesky with a
   null info fails for the argument it names and not for the shape. */
static ql_array S;     /* f32, 3 x 3: square */
/* Has the right type and length to go with S in ql_solve_lu, which leaves the zero entries as the
   reason for refusal. The cases beside it give S itself as float pivots and NULL as missing ones. */
static ql_array P;     /* s32, 3 x 1 of zeros: pivots that name no row */
static int INFO;       /* the info of a factorization */
static double VALUE;   /* a host result */
static unsigned COUNT; /* a host count */
/* Starts as NULL and is overwritten by whichever call the case makes. Nothing releases it: a child
   runs one case and then leaves through _exit, so the handle dies with the process. */
static ql_array OUT;   /* where results go */
static ql_array OUT2;  /* where second results go */
/* Filled in by make_fixtures() in the child. Valid device indexes run from 0 to DEVICES - 1, so
   passing DEVICES itself tests the first index past the end, whatever machine the probe runs on. */
static int DEVICES;    /* the device count */
/* 256 bytes that serve two roles: source data for creation calls, and scratch room for results,
   where it is cast to dim_t, double, int or void pointers. In the second role another argument is
   usually the invalid one, and the cast supplies a non-null address. The 25-byte write case also
   reads from here: F takes 2 * 3 * 4 = 24 bytes, so 25 is one more than fits. */
static float HOST[64]; /* host data for creation calls */

/* The extents of the ordinary, valid shape. With ndims 2 it describes six elements; the ql_moddims
   case passes it with ndims 1, which describes two, so the count no longer agrees with the six
   elements of F. */
static const dim_t DIMS_2X3[4] = {2, 3, 1, 1};
/* The product is -6. A check on the product alone would catch this shape but not one with two
   negative extents, which is why some cases also give pairs such as -2 and -3, whose product is a
   harmless-looking 6. */
static const dim_t DIMS_NEG[4] = {2, -3, 1, 1};
/* The product of these wraps to 0 in 64 bits. */
static const dim_t DIMS_WRAP[4] = {1LL << 31, 1LL << 31, 1LL << 31, 1LL << 31};
/* 2^40 elements of four bytes are 2^42 bytes (4 TiB). No arithmetic overflows here, so the refusal
   must come from the size of the request and not from an overflow check. */
static const dim_t DIMS_HUGE[4] = {1LL << 40, 1, 1, 1};
/* The element count fits, the byte count of four-byte elements wraps to 0. */
static const dim_t DIMS_BYTES_WRAP[4] = {1LL << 62, 1, 1, 1};
/* The element count itself still fits in dim_t, but the byte count does not: (2^63 - 1) * 8 for
   f64 is 2^66 - 8, which leaves -8 in 64-bit arithmetic. An allocator given the wrapped number
   would see a wrong size, so the overflow has to be found before the multiplication is trusted. */
static const dim_t DIMS_MAX[4] = {INT64_MAX, 1, 1, 1};
/* No elements, but the stride of dimension 2 would be 2^80. */
static const dim_t DIMS_EMPTY_WIDE[4] = {1LL << 40, 1LL << 40, 0, 1};
/* The strides of a 2 x 3 array without gaps: each is the product of the extents before it, that is
   1, then 2, then 2 * 3 = 6, then 6 * 1 = 6. Cases that test something other than the strides pass
   these. */
static const dim_t STRIDES_DENSE[4] = {1, 2, 6, 6};
/* The dense strides doubled. The elements would still not overlap, so the first stride of 2 is the
   property under test: it must be 1. */
static const dim_t STRIDES_FIRST[4] = {2, 4, 12, 12};
/* Only the second stride is negative, so stepping to the next column would move two elements
   before the offset, outside the data handed over. */
static const dim_t STRIDES_NEG[4] = {1, -2, 6, 6};

/* Creates a fixture full of zeros and returns 1 on success, 0 on failure. The static buffer is
   zero-initialised by the language, and its 4096 bytes cover the largest fixture, H with 5 * 7 * 4
   = 140 bytes. Cases rely on the zeros: F and D passed as weights sum to 0, and P holds pivots of
   0. A larger fixture must stay within this buffer. */
static int make_array(ql_array *out, ql_dtype type, dim_t d0, dim_t d1, dim_t d2, dim_t d3) {
    static unsigned char zeros[16 * 16 * 16];
    const dim_t dims[4] = {d0, d1, d2, d3};
    /* Four extents are given for every fixture, with 1 in the unused places, so one call covers
       vectors, matrices and Q alike. */
    return ql_create_array(out, zeros, 4, dims, type) == QL_SUCCESS;
}

/* Runs in the child, after the fork. The parent makes no call into the library at all, so each
   case begins with a library that no earlier case has touched. Returns 0 at the first step that
   fails; handles already made are left to the end of the process. */
static int make_fixtures(void) {
    if (ql_init() != QL_SUCCESS) return 0;
    /* Has to follow ql_init() and come before the case runs, since several cases pass DEVICES as
       the index just past the valid ones. Left at its initial 0, it would turn them into tests of
       device 0. */
    if (ql_get_device_count(&DEVICES) != QL_SUCCESS) return 0;
    /* The chain stops at the first failure, so a 0 from here means at least one fixture is still
       NULL. The child then skips its case, because a null handle in place of F would make an
       unrelated error look like the wanted one. */
    return make_array(&F, f32, 2, 3, 1, 1) && make_array(&G, f32, 3, 2, 1, 1) &&
           make_array(&H, f32, 5, 7, 1, 1) && make_array(&I, s32, 2, 3, 1, 1) &&
           make_array(&C, c32, 2, 3, 1, 1) && make_array(&D, f64, 2, 3, 1, 1) &&
           make_array(&L, s64, 2, 3, 1, 1) && make_array(&Q, f32, 2, 2, 2, 2) &&
           make_array(&S, f32, 3, 3, 1, 1) && make_array(&P, s32, 3, 1, 1, 1);
}

/* ---- The two-operand operations ---- */

typedef ql_err (*binary_fn)(ql_array *, const ql_array, const ql_array, const bool);

/* An operation and, where it refuses some operand types, a pair of them. */
struct binary_op {
    /* Becomes the first part of the case name, which build_cases() joins with the name of the
       variant. */
    const char *name;
    binary_fn fn;
    /* The address of a fixture variable and not the handle in it: these tables are filled at
       compile time, while the handles exist only after make_fixtures() has run in the child.
       run_binary() reads the handle through the pointer at that point. NULL means there is no
       refused pair to test. */
    ql_array *badLhs;
    /* Must be set whenever badLhs is. build_cases() looks at badLhs alone to decide whether the
       refused-types case exists, and run_binary() then reads through both pointers. */
    ql_array *badRhs;
};

/* Where a pair is given, both fixtures are 2 x 3, so the element types are the one reason to
   refuse them. The complex operand is on the left in some rows (ql_rem) and on the right in others
   (ql_mod), which between them test both sides. A row without a pair gives six cases, a row with
   one gives seven. */
static const struct binary_op BINARY_OPS[] = {
    {"ql_add", ql_add, NULL, NULL},
    {"ql_sub", ql_sub, NULL, NULL},
    {"ql_mul", ql_mul, NULL, NULL},
    {"ql_div", ql_div, NULL, NULL},
    {"ql_minof", ql_minof, NULL, NULL},
    {"ql_maxof", ql_maxof, NULL, NULL},
    {"ql_rem", ql_rem, &C, &F},
    {"ql_mod", ql_mod, &F, &C},
    {"ql_pow", ql_pow, &C, &C},
    {"ql_root", ql_root, &F, &C},
    {"ql_atan2", ql_atan2, &I, &I},
    {"ql_hypot", ql_hypot, &C, &F},
    {"ql_bitand", ql_bitand, &F, &I},
    {"ql_bitor", ql_bitor, &D, &D},
    {"ql_bitxor", ql_bitxor, &C, &I},
    {"ql_bitshiftl", ql_bitshiftl, &I, &F},
    {"ql_bitshiftr", ql_bitshiftr, &F, &F},
    {"ql_and", ql_and, NULL, NULL},
    {"ql_or", ql_or, NULL, NULL},
    {"ql_eq", ql_eq, NULL, NULL},
    {"ql_neq", ql_neq, NULL, NULL},
    {"ql_lt", ql_lt, NULL, NULL},
    {"ql_le", ql_le, NULL, NULL},
    {"ql_gt", ql_gt, NULL, NULL},
    {"ql_ge", ql_ge, NULL, NULL},
    {"ql_cplx2", ql_cplx2, &C, &F},
};

/* The order must agree with BINARY_VARIANT_NAMES, because build_cases() uses the value as the
   position of the name. run_binary() handles BIN_BAD_TYPES in its default branch, so a new variant
   needs a branch of its own there, or it would run as the refused-types call. */
enum binary_variant {
    BIN_NULL_OUT,
    BIN_NULL_LHS,
    BIN_NULL_RHS,
    BIN_NULL_BOTH,
    BIN_SHAPES,
    BIN_BATCH_SHAPES,
    BIN_BAD_TYPES,
    /* Not a variant but their number: the loop in build_cases() runs from 0 up to this value, so
       it has to stay last. */
    BIN_VARIANTS
};

/* One text for each value of binary_variant before BIN_VARIANTS, in the same order. A text missing
   at the end would not be noticed by the compiler, as the array takes its length from this list. */
static const char *const BINARY_VARIANT_NAMES[] = {"null out",
                                                   "null lhs",
                                                   "null rhs",
                                                   "null operands",
                                                   "shapes 2x3 and 3x2",
                                                   "batch shapes 2x3 and 5x7",
                                                   "refused operand types"};

/* Performs one invalid call and hands its code back unchanged. Apart from the argument the variant
   is about, the call is a valid one, so an error points at that argument. Each variant except the
   first gives the address of OUT as the place for the result. */
static ql_err run_binary(const struct binary_op *op, int variant) {
    switch (variant) {
        case BIN_NULL_OUT:
            return op->fn(NULL, F, F, false);
        case BIN_NULL_LHS:
            return op->fn(&OUT, NULL, F, false);
        case BIN_NULL_RHS:
            return op->fn(&OUT, F, NULL, false);
        case BIN_NULL_BOTH:
            /* Batch is true here and false in the single-null variants, so null handles are also
               tried on the path that matches up shapes. */
            return op->fn(&OUT, NULL, NULL, true);
        case BIN_SHAPES:
            /* 2 x 3 against 3 x 2 with batch off: the same six elements in another arrangement,
               which an element-wise operation must not pair up. */
            return op->fn(&OUT, F, G, false);
        case BIN_BATCH_SHAPES:
            /* With batch on, shapes may differ, but 2 and 5 as well as 3 and 7 are neither equal
               nor 1, so this pair has to be refused on that path too. */
            return op->fn(&OUT, F, H, true);
        default:
            /* build_cases() creates this variant just for rows with a non-null badLhs, which is
               what keeps these two reads through the pointers valid. */
            return op->fn(&OUT, *op->badLhs, *op->badRhs, false);
    }
}

/* ---- The one-operand operations ---- */

typedef ql_err (*unary_fn)(ql_array *, const ql_array);

/* Pairs a function with its name and, like binary_op, with the address of a fixture that is read
   only once the child has made its arrays. */
struct unary_op {
    const char *name;
    unary_fn fn;
    ql_array *bad; /* an operand of a type it refuses, if any */
};

/* The refused operand is the complex fixture in each row that has one; NULL marks functions for
   which no refused type is tested, such as ql_abs or ql_real. Those rows give three cases, the
   others four. A function that comes to accept c32 needs NULL here, since its fourth case would
   then return QL_SUCCESS and fail. */
static const struct unary_op UNARY_OPS[] = {
    {"ql_sin", ql_sin, &C},
    {"ql_cos", ql_cos, &C},
    {"ql_tan", ql_tan, &C},
    {"ql_asin", ql_asin, &C},
    {"ql_acos", ql_acos, &C},
    {"ql_atan", ql_atan, &C},
    {"ql_sinh", ql_sinh, &C},
    {"ql_cosh", ql_cosh, &C},
    {"ql_tanh", ql_tanh, &C},
    {"ql_asinh", ql_asinh, &C},
    {"ql_acosh", ql_acosh, &C},
    {"ql_atanh", ql_atanh, &C},
    {"ql_expm1", ql_expm1, &C},
    {"ql_erf", ql_erf, &C},
    {"ql_erfc", ql_erfc, &C},
    {"ql_log", ql_log, &C},
    {"ql_log10", ql_log10, &C},
    {"ql_log1p", ql_log1p, &C},
    {"ql_log2", ql_log2, &C},
    {"ql_sqrt", ql_sqrt, &C},
    {"ql_cbrt", ql_cbrt, &C},
    {"ql_floor", ql_floor, &C},
    {"ql_ceil", ql_ceil, &C},
    {"ql_round", ql_round, &C},
    {"ql_trunc", ql_trunc, &C},
    {"ql_sign", ql_sign, &C},
    {"ql_tgamma", ql_tgamma, &C},
    {"ql_lgamma", ql_lgamma, &C},
    {"ql_sigmoid", ql_sigmoid, &C},
    {"ql_iszero", ql_iszero, NULL},
    {"ql_isinf", ql_isinf, NULL},
    {"ql_isnan", ql_isnan, NULL},
    {"ql_exp", ql_exp, NULL},
    {"ql_arg", ql_arg, NULL},
    {"ql_factorial", ql_factorial, &C},
    {"ql_not", ql_not, NULL},
    {"ql_pow2", ql_pow2, &C},
    {"ql_cplx", ql_cplx, &C},
    {"ql_real", ql_real, NULL},
    {"ql_imag", ql_imag, NULL},
    {"ql_conjg", ql_conjg, NULL},
    {"ql_abs", ql_abs, NULL},
};

/* The first three values select a pattern of null arguments; UN_BAD_TYPE is reached through the
   default branch of run_unary(). UN_VARIANTS is the number of variants and must stay last, and the
   order must match UNARY_VARIANT_NAMES. */
enum unary_variant { UN_NULL_OUT, UN_NULL_IN, UN_NULL_BOTH, UN_BAD_TYPE, UN_VARIANTS };

static const char *const UNARY_VARIANT_NAMES[] = {"null out", "null in", "null out and in",
                                                  "refused operand type"};

/* Performs the call that the variant stands for. The case with both arguments null shows that
   checking one pointer does not involve reading through the other. */
static ql_err run_unary(const struct unary_op *op, int variant) {
    switch (variant) {
        case UN_NULL_OUT:
            return op->fn(NULL, F);
        case UN_NULL_IN:
            return op->fn(&OUT, NULL);
        case UN_NULL_BOTH:
            return op->fn(NULL, NULL);
        default:
            /* Reads the handle through the table's pointer. The pointer is not NULL here because
               build_cases() leaves this variant out for rows without a refused type. */
            return op->fn(&OUT, *op->bad);
    }
}

/* ---- Queries that write one value about an array ---- */

typedef ql_err (*bool_query_fn)(bool *, const ql_array);

/* These queries share one signature, so two cases a row are enough: a null place for the answer
   and a null array. run_case() makes both calls itself, without a run function of their own. */
struct bool_query {
    const char *name;
    bool_query_fn fn;
};

static const struct bool_query BOOL_QUERIES[] = {
    {"ql_is_empty", ql_is_empty},       {"ql_is_scalar", ql_is_scalar},
    {"ql_is_row", ql_is_row},           {"ql_is_column", ql_is_column},
    {"ql_is_vector", ql_is_vector},     {"ql_is_complex", ql_is_complex},
    {"ql_is_real", ql_is_real},         {"ql_is_double", ql_is_double},
    {"ql_is_single", ql_is_single},     {"ql_is_realfloating", ql_is_realfloating},
    {"ql_is_floating", ql_is_floating}, {"ql_is_integer", ql_is_integer},
    {"ql_is_bool", ql_is_bool},         {"ql_is_linear", ql_is_linear},
    {"ql_is_owner", ql_is_owner},
};

/* ---- Every other entry point, one expression a case ---- */

static char LONG_MSG[300];

/* Fetches the last error without a place for the text, once without and once with a place for its
   length. The child empties the error store before running a case, so this is the call on an empty
   store. The returned QL_SUCCESS is fixed: the case can fail only by a crash or by running out of
   time. */
static ql_err last_error_null_msg(void) {
    ql_get_last_error(NULL, NULL);
    dim_t len = 0;
    ql_get_last_error(NULL, &len);
    return QL_SUCCESS;
}

/* The same call while a text is waiting, a path the previous case cannot reach. Index -1 is
   refused by ql_set_device, which is what fills the store. Its code is dropped on purpose, since
   the case is about the fetch that follows. */
static ql_err last_error_after_failure_null_msg(void) {
    ql_set_device(-1); /* leaves a text to be fetched */
    ql_get_last_error(NULL, NULL);
    return QL_SUCCESS;
}

/* Asks for the text of two codes outside the list, one below zero and one far above, so that a
   table lookup without a range check on either side would show up. The pointers are tested before
   their first characters are read. QL_ERR_UNKNOWN makes the case fail, as it wants QL_SUCCESS. */
static ql_err err_to_string_unknown(void) {
    const char *a = ql_err_to_string((ql_err)-1);
    const char *b = ql_err_to_string((ql_err)123456);
    return a != NULL && b != NULL && a[0] != '\0' && b[0] != '\0' ? QL_SUCCESS : QL_ERR_UNKNOWN;
}

/* The revision differs from build to build, so the case asks just for a text that is present and
   not empty. */
static ql_err revision_text(void) {
    const char *r = ql_get_revision();
    return r != NULL && r[0] != '\0' ? QL_SUCCESS : QL_ERR_UNKNOWN;
}

/* Sets a memory step of 0 and then asks for one byte, because the setting alone would not show how
   an allocation copes with it. The code of the allocation is returned but left open. Neither the
   setting nor the memory is undone: both belong to the child and end with it. */
static ql_err zero_step_then_alloc(void) {
    void *p = NULL;
    ql_set_mem_step_size(0);
    return ql_alloc_device(&p, 1);
}

static ql_err release_null(void) {
    /* Releasing NULL releases nothing and succeeds. */
    return ql_release_array(NULL);
}

static ql_err device_mem_info_nulls(void) {
    /* The four pointers are optional. */
    return ql_device_mem_info(NULL, NULL, NULL, NULL);
}

/* Builds an argument list in which the count is the one thing wrong. The array has eleven valid
   handles, as many as the largest count the cases pass, so a join that did read them would find F
   and not stray memory, and would then be reported for returning QL_SUCCESS. */
static ql_err join_many_count(unsigned n) {
    /* Counts outside 2 to 10 are refused before any handle is read. */
    ql_array inputs[11];
    /* Each entry is the same handle. Joining an array with itself is legitimate, so the repetition
       gives no other ground for refusal. */
    for (int i = 0; i < 11; i++) inputs[i] = F;
    return ql_join_many(&OUT, 0, n, inputs);
}

/* Asks for -20 digits. The result is left open, so either an error or a text is fine, but the
   formatting must not crash or hang. */
static ql_err print_negative_precision(void) {
    /* NULL at the start, so the release below is harmless when the call fails without writing a
       text; freeing NULL is one of the cases that want success. */
    char *text = NULL;
    const ql_err err = ql_array_to_string(&text, "x", F, -20, true);
    ql_free_host(text);
    return err;
}

/* The third extent of a 2 x 2 x 2 array holds the channels, and two is not a number an image file
   is written with. The handle is made here because the fixtures have no three-dimensional array. */
static ql_err save_two_channels(void) {
    static const dim_t dims[3] = {2, 2, 2};
    ql_array two = NULL;
    ql_err err = ql_create_handle(&two, 3, dims, f32);
    if (err != QL_SUCCESS) return QL_ERR_INTERNAL;
    /* The code is kept in err before the array is released, so the release cannot replace the
       result under test. */
    err = ql_save_image("/nonexistent/x.png", two);
    ql_release_array(two);
    return err;
}

/* ---- Checked results: calls on small arrays of known values ---- */

/* What a checked case gives when the call succeeded with a wrong result. */
#define WRONG_RESULT ((ql_err)-2)

/* 2 x 3 arrays, column-major: V has zeros and equal values, SEQ is 1 to 6,
   NANV holds a NaN. */
static const double V[6] = {1, 0, 0, 0, 4, 5};
/* Stored by columns, SEQ has the rows 1 3 5 and 2 4 6, and V above has the rows 1 0 4 and 0 0 5.
   Element (row, column) sits at row + 2 * column. The expected tables further down follow from
   these two layouts, so a change of either array means working them out again. */
static const double SEQ[6] = {1, 2, 3, 4, 5, 6};
/* V with its second element replaced, which puts the NaN in column 0 beside the 1. The other two
   columns have no NaN and show that ordinary values are left as they are. */
static const double NANV[6] = {1, NAN, 0, 0, 4, 5};

/* Makes a column-major f64 matrix and passes its ownership to the caller. A failed creation gives
   NULL, which callers hand straight to the function under test: the resulting error, or the NULL
   output that holds() rejects, then fails the checked case. */
static ql_array f64_array(const double *values, dim_t d0, dim_t d1) {
    const dim_t dims[2] = {d0, d1};
    ql_array a = NULL;
    return ql_create_array(&a, values, 2, dims, f64) == QL_SUCCESS ? a : NULL;
}

/* QL_SUCCESS when arr holds exactly the n values of want, compared as
   doubles; releases arr. */
static ql_err holds(ql_array arr, const double *want, dim_t n) {
    /* Sets the limit of 16 values for a checked result. Larger expectations are turned away below
       before anything is copied into this buffer. */
    double got[16];
    /* Starts at a value no array can have, so a query that reports success without writing the
       count is not mistaken for a match. */
    dim_t count = -1;
    ql_array cast = NULL;
    ql_err err = QL_SUCCESS;
    /* Covers a function that returned QL_SUCCESS but left its output handle NULL. Callers rely on
       this and do not test the handle themselves. */
    if (arr == NULL || n > 16) err = WRONG_RESULT;
    /* The order inside the condition matters. The count is compared with n before the data is
       read, because the read copies the whole array, however large, into the fixed buffer. The
       cast comes before the read so that results of other types (u32 positions, b8 flags, s32
       labels) arrive as doubles. */
    if (err == QL_SUCCESS &&
        (ql_get_elements(&count, arr) != QL_SUCCESS || count != n ||
         ql_cast(&cast, arr, f64) != QL_SUCCESS || ql_get_data_ptr(got, cast) != QL_SUCCESS))
        err = WRONG_RESULT;
    /* The comparison is exact, with no tolerance, so expected values are chosen to be exactly
       representable and reachable without rounding, such as 0.25 or 14. A NaN in the result is
       unequal to everything and therefore counts as wrong. */
    for (dim_t i = 0; err == QL_SUCCESS && i < n; i++)
        if (got[i] != want[i]) err = WRONG_RESULT;
    /* Reached on every path, with cast still NULL when an earlier step failed. The array is
       released even when the values are wrong, so a caller must not use or release it after this
       function. */
    ql_release_array(cast);
    ql_release_array(arr);
    return err;
}

/* ---- Image processing ---- */

/* One pixel of three planes (1 x 1 x 3), f64. */
static ql_array pixel(double p0, double p1, double p2) {
    const double v[3] = {p0, p1, p2};
    const dim_t dims[3] = {1, 1, 3};
    ql_array a = NULL;
    return ql_create_array(&a, v, 3, dims, f64) == QL_SUCCESS ? a : NULL;
}

/* Conversions of known pixels: red to HSV and back, grey weights, Y'CbCr of
   black and back. */
static ql_err color_checked(int which) {
    /* The input is picked before the switch: pure red in HSV for 1, black for 4, black in Y'CbCr
       for 5, the pixel (1, 2, 3) for 2, and red (1, 0, 0) for the remaining values. In the last
       line the two conditions on which == 2 turn red into (1, 2, 3). */
    ql_array in = which == 1   ? pixel(0, 1, 1)
                  : which == 4 ? pixel(0, 0, 0)
                  : which == 5 ? pixel(16, 128, 128)
                               : pixel(1, which == 2 ? 2 : 0, which == 2 ? 3 : 0);
    ql_array out = NULL;
    ql_err err;
    /* Red has hue 0 with full saturation and value, hence (0, 1, 1), and the reverse conversion
       must return (1, 0, 0). The grey value uses weights 1, 2, 3 on the pixel (1, 2, 3): 1 * 1 + 2
       * 2 + 3 * 3 = 14. Unequal weights and planes would expose two planes being exchanged. */
    static const double hsv[3] = {0, 1, 1}, rgb[3] = {1, 0, 0}, grey[1] = {1 + 4 + 9};
    /* For black the colour weights multiply zeros, so just the offsets 16, 128 and 128 are left.
       They do not depend on the standard chosen, which is why the forward case can use QL_YCC_601
       and the backward one QL_YCC_709 with the same pixel. */
    static const double black_ycc[3] = {16, 128, 128}, black[3] = {0, 0, 0};
    static const double tiled[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    /* The defaults hold for the two conversions to HSV, the direct one and the one through
       ql_color_space. Other cases replace want, and n as well where the result does not have three
       values. */
    const double *want = hsv;
    dim_t n = 3;
    switch (which) {
        case 0:
            err = ql_rgb2hsv(&out, in);
            break;
        case 1:
            err = ql_hsv2rgb(&out, in), want = rgb;
            break;
        case 2:
            err = ql_rgb2gray(&out, in, 1, 2, 3), want = grey, n = 1;
            break;
        /* This conversion needs a grey image and not the pixel made above, so it builds its own
           input and releases it here; the pixel is released after the switch as usual. Four ones
           with weight 1 in each of three planes give the twelve ones of tiled. */
        case 3: {
            /* A 2 x 2 grey image of ones, repeated into three planes. */
            const double ones[4] = {1, 1, 1, 1};
            ql_array g = f64_array(ones, 2, 2);
            err = ql_gray2rgb(&out, g, 1, 1, 1);
            ql_release_array(g);
            want = tiled, n = 12;
            break;
        }
        case 4:
            err = ql_rgb2ycbcr(&out, in, QL_YCC_601), want = black_ycc;
            break;
        case 5:
            err = ql_ycbcr2rgb(&out, in, QL_YCC_709), want = black;
            break;
        /* The target space comes before the source space in the argument list, so this converts
           red from RGB to HSV and must agree with ql_rgb2hsv. */
        default:
            err = ql_color_space(&out, in, QL_HSV, QL_RGB);
            break;
    }
    ql_release_array(in);
    /* The pattern used by the checked cases: a failing call returns its own code, which probe()
       prints, and only a successful one goes on to holds(), which reports WRONG_RESULT and takes
       over the output. */
    return err != QL_SUCCESS ? err : holds(out, want, n);
}

/* The histogram of V in three bins over [0, 6]; the equalisation of 0, 1, 2
   by the histogram 1, 1, 1. */
static ql_err histogram_checked(int which) {
    /* Two separate checks in one function. The first branch returns from inside the if, so the
       lines after it belong to the equalisation alone. */
    ql_array out = NULL;
    ql_err err;
    if (which == 0) {
        ql_array in = f64_array(V, 2, 3);
        err = ql_histogram(&out, in, 3, 0, 6);
        ql_release_array(in);
        /* Three bins over 0 to 6 are two wide. The values 1, 0, 0, 0 fall into the first, none
           lies from 2 up to 4, and 4 and 5 fall into the last: 4, 0, 2. The empty middle bin shows
           that a bin without values is written as 0. */
        const double want[3] = {4, 0, 2};
        return err != QL_SUCCESS ? err : holds(out, want, 3);
    }
    /* With one pixel at each level the running totals are 1, 2, 3. Rescaled to the levels 0 to 2
       they give 0, 1, 2 again, so the image is its own expected result. */
    const double image[3] = {0, 1, 2};
    /* The C type matches the u32 array created from it. A histogram in f32 is refused, which
       another case tests. */
    const unsigned counts[3] = {1, 1, 1};
    const dim_t three[1] = {3};
    ql_array in = f64_array(image, 3, 1), hist = NULL;
    err = ql_create_array(&hist, counts, 1, three, u32);
    /* Skipped when the histogram could not be made, so err keeps the code of the creation. The
       releases below then receive a NULL hist. */
    if (err == QL_SUCCESS) err = ql_hist_equal(&out, in, hist);
    ql_release_array(in);
    ql_release_array(hist);
    return err != QL_SUCCESS ? err : holds(out, image, 3);
}

/* A 1 x 2 template cut out of V at (0, 1): SAD 0 there. */
static ql_err match_checked(void) {
    /* Taken from row 0 of V, columns 1 and 2. It is created as 1 x 2, so the two values lie beside
       each other along dimension 1. */
    const double t[2] = {0, 4};
    ql_array in = f64_array(V, 2, 3), tmpl = f64_array(t, 1, 2), out = NULL;
    const ql_err err = ql_match_template(&out, in, tmpl, QL_SAD);
    ql_release_array(in);
    ql_release_array(tmpl);
    /* The sums of absolute differences, by columns. At (0, 0) the window is 1, 0 against 0, 4: 1 +
       4 = 5; at (1, 0) it is 0 + 4 = 4; at (0, 1) 0; at (1, 1) the window 0, 5 gives 1. In the
       last column the window reaches past the image, where pixels count as 0: 4 + 4 = 8 and 5 + 4
       = 9. */
    const double want[6] = {5, 4, 0, 1, 8, 9};
    return err != QL_SUCCESS ? err : holds(out, want, 6);
}

/* The regions of a 4 x 3 b8 image (the pixels 0, 3, 5, 7 and 8 set), with
   4-connectivity (which == 0) and 8-connectivity, labelled as s32. */
static ql_err regions_checked(int which) {
    /* Four rows by three columns, stored by columns: 1 0 0 1, then 0 1 0 1, then 1 0 0 0. Position
       p is row p % 4 of column p / 4, so the set pixels are (0, 0), (3, 0), (1, 1), (3, 1) and (0,
       2). */
    static const unsigned char bits[12] = {1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0};
    /* With 4-connectivity only (3, 0) and (3, 1) touch, through a shared side, and share label 2.
       The other three pixels are regions of their own. Labels follow the storage order of the
       first pixel of each region: 1 at position 0, 2 at position 3, 3 at position 5, 4 at position
       8. */
    static const double four[12] = {1, 0, 0, 2, 0, 3, 0, 2, 4, 0, 0, 0};
    /* With diagonals counted, (1, 1) joins (0, 0) and (0, 2) into region 1. The pair in row 3
       stays apart, because row 2 is empty and separates it from (1, 1). */
    static const double eight[12] = {1, 0, 0, 2, 0, 1, 0, 2, 1, 0, 0, 0};
    const dim_t dims[2] = {4, 3};
    ql_array in = NULL, out = NULL;
    ql_err err = ql_create_array(&in, bits, 2, dims, b8);
    if (err == QL_SUCCESS)
        err = ql_regions(&out, in, which == 0 ? QL_CONNECTIVITY_4 : QL_CONNECTIVITY_8, s32);
    ql_release_array(in);
    return err != QL_SUCCESS ? err : holds(out, which == 0 ? four : eight, 12);
}

/* The window filters of V (2 x 3): dilation and erosion by a 3 x 3 mask of
   ones, the same of a 2 x 2 x 2 volume, the median of ones, the maximum
   over 3 x 3 windows and the minimum over 2 x 2 ones (offsets -1 and 0). */
static ql_err filters_checked(int which) {
    /* For the 3 x 3 window on V (rows 1 0 4 and 0 0 5): around column 0 it covers columns 0 and 1,
       whose maximum is 1; around columns 1 and 2 it takes in the 5. That gives 1, 1, 5, 5, 5, 5.
       The minimum is 0 at each place, since column 1 is within reach of all of them. */
    static const double dilated[6] = {1, 1, 5, 5, 5, 5}, zeros[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    /* A 3 x 3 x 3 window placed on any element of a 2 x 2 x 2 volume covers all eight of them, so
       dilation of the ramp 0 to 7 gives 7 throughout and erosion gives 0 throughout. */
    static const double sevens[8] = {7, 7, 7, 7, 7, 7, 7, 7}, ones[4] = {1, 1, 1, 1};
    /* The 2 x 2 window looks at the element itself and the ones before it. At (0, 0) that leaves
       just the 1, which is kept, so places outside the image do not lower the minimum here. Each
       later window takes in at least one 0 of V: (0, 1) sees 1 and 0, (0, 2) sees 0 and 4. */
    static const double lowered[6] = {1, 0, 0, 0, 0, 0};
    static const double ramp[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    const dim_t d3[3] = {3, 3, 3}, d2[2] = {3, 3}, v3[3] = {2, 2, 2};
    ql_array in = NULL, mask = NULL, out = NULL;
    ql_err err;
    /* Dilation and the maximum filter share this expectation, since a mask of ones selects the
       same window. The other cases replace want, and n where the result is not 2 x 3. */
    const double *want = dilated;
    dim_t n = 6;
    if (which == 2 || which == 3) {
        err = ql_create_array(&in, ramp, 3, v3, f64);
        /* Makes the three-dimensional mask in f32 although the volume is f64, whereas the flat
           mask further down is f64 like its image. Both are accepted, so the mask's type need not
           follow the input's. */
        if (err == QL_SUCCESS) err = ql_constant(&mask, 1.0, 3, d3, f32);
        if (err == QL_SUCCESS)
            err = which == 2 ? ql_dilate3(&out, in, mask) : ql_erode3(&out, in, mask);
        want = which == 2 ? sevens : zeros, n = 8;
    } else if (which == 4) {
        in = f64_array(ones, 2, 2);
        /* The mirrored border is needed for this expectation. A 3 x 3 window at a corner of a 2 x
           2 image has four places inside and five outside; filled with zeros, the five would make
           the median 0 and not 1. */
        err = ql_medfilt(&out, in, 3, 3, QL_PAD_SYM);
        want = ones, n = 4;
    } else {
        in = f64_array(V, 2, 3);
        /* The mask is created for the window cases 5 and 6 as well, although their calls take a
           window size and not a mask. It is released with the rest below. */
        err = ql_constant(&mask, 1.0, 2, d2, f64);
        if (err == QL_SUCCESS) {
            switch (which) {
                case 0:
                    err = ql_dilate(&out, in, mask);
                    break;
                case 1:
                    err = ql_erode(&out, in, mask), want = zeros;
                    break;
                case 5:
                    err = ql_maxfilt(&out, in, 3, 3, QL_PAD_ZERO);
                    break;
                default:
                    err = ql_minfilt(&out, in, 2, 2, QL_PAD_ZERO), want = lowered;
                    break;
            }
        }
    }
    /* Reached with whatever was made: in the median case mask is still NULL, and after a failed
       creation in may be too. Releasing NULL succeeds, so no tests are needed here. */
    ql_release_array(in);
    ql_release_array(mask);
    return err != QL_SUCCESS ? err : holds(out, want, n);
}

/* The smoothing and derivative filters: the Sobel derivatives of the row
   (1, 2, 3), the summed-area table of V, the 2 x 1 Gaussian filter, the
   difference of equal Gaussians of V, and the gradient of the column
   (1, 2, 4, 7), both outputs. */
static ql_err smoothing_checked(int which) {
    /* The gradient of 1, 2, 4, 7 takes one-sided differences at the ends, 2 - 1 = 1 and 7 - 4 = 3,
       and half the central difference between: (4 - 1) / 2 = 1.5 and (7 - 2) / 2 = 2.5. The input
       has a single column, so the gradient across columns is 0. */
    static const double column[4] = {1, 2, 4, 7}, down[4] = {1, 1.5, 2.5, 3};
    static const double zeros[6] = {0, 0, 0, 0, 0, 0}, row[3] = {1, 2, 3};
    /* Sobel on the row 1, 2, 3 with zeros around it: the neighbouring rows add nothing and the
       middle row counts twice, so each value is 2 * (left - right): 2 * (0 - 2) = -4, 2 * (1 - 3)
       = -4, 2 * (2 - 0) = 4. The table adds up everything above and to the left in V; its last
       entry, 10, is the sum of the whole array. */
    static const double across[3] = {-4, -4, 4}, table[6] = {1, 1, 1, 1, 5, 10};
    /* A filter of two rows is symmetric about its middle, so its two weights are equal, and a sum
       of 1 makes them 0.5 each, whatever the width of the bell. */
    static const double halves[2] = {0.5, 0.5};
    ql_array in = NULL, first = NULL, second = NULL;
    ql_err err = QL_SUCCESS;
    switch (which) {
        case 1:
            in = f64_array(row, 1, 3);
            err = ql_sobel_operator(&first, &second, in, 3);
            /* holds() has released the array by the time it returns, so the handle is cleared at
               once; otherwise the common release at the end would release it a second time. The
               comma puts both steps under the one if. When the call itself failed, the handle is
               left for that common release. */
            if (err == QL_SUCCESS) err = holds(first, across, 3), first = NULL;
            /* Skipped when the first output was wrong. The second array is then still owned here
               and is released after the switch. Neighbouring rows outside the image count as 0 on
               both sides, so the derivative down the column is 0. */
            if (err == QL_SUCCESS) err = holds(second, zeros, 3), second = NULL;
            break;
        case 2:
            in = f64_array(V, 2, 3);
            err = ql_sat(&first, in);
            if (err == QL_SUCCESS) err = holds(first, table, 6), first = NULL;
            break;
        case 3:
            err = ql_gaussian_kernel(&first, 2, 1, 0, 0);
            if (err == QL_SUCCESS) err = holds(first, halves, 2), first = NULL;
            break;
        case 4:
            in = f64_array(V, 2, 3);
            /* Two filters with the same radius give the same image, so their difference is exactly
               0 and the rounding inside each of them does not matter. */
            err = ql_dog(&first, in, 1, 1);
            if (err == QL_SUCCESS) err = holds(first, zeros, 6), first = NULL;
            break;
        default:
            in = f64_array(column, 4, 1);
            err = ql_gradient(&first, &second, in);
            if (err == QL_SUCCESS) err = holds(first, down, 4), first = NULL;
            if (err == QL_SUCCESS) err = holds(second, zeros, 4), second = NULL;
            break;
    }
    /* Releases what the switch left: outputs that holds() did not take, the input, and NULL for
       the ones it did take or that were not made. */
    ql_release_array(first);
    ql_release_array(second);
    ql_release_array(in);
    return err;
}

/* The smoothing filters of a 2 x 2 image of ones: the bilateral filter of
   f64 ones (weights that cancel exactly) and the mean shift of u8 ones at
   radius 5, whose 121-pixel windows keep the value. */
static ql_err edge_preserving_checked(int which) {
    static const double ones[4] = {1, 1, 1, 1};
    const dim_t d2[2] = {2, 2};
    ql_array in = NULL, out = NULL;
    /* The element type is what separates the two inputs: f64 for the bilateral filter, u8 for the
       mean shift. A flat image is used since averaging equal values must give the value back; the
       weights are not whole numbers, and another input would need a tolerance that holds() does
       not have. */
    ql_err err = ql_constant(&in, 1.0, 2, d2, which == 0 ? f64 : u8);
    if (err == QL_SUCCESS)
        err = which == 0 ? ql_bilateral(&out, in, 2.0f, 0.5f, false)
                         : ql_mean_shift(&out, in, 3.5f, 1.0f, 4, false);
    ql_release_array(in);
    return err != QL_SUCCESS ? err : holds(out, ones, 4);
}

/* ---- Reductions and scans along a dimension ---- */

typedef ql_err (*dim_fn)(ql_array *, const ql_array, const int);

/* An operation and what it gives along dimension 0 of V. */
struct dim_op {
    /* Also the start of the case name. The variants are added by build_cases() from
       DIM_VARIANT_NAMES. */
    const char *name;
    dim_fn fn;
    /* Room for the longest result, a scan of six values. Reductions fill the first three entries,
       one for each column of V. */
    double want[6];
    /* How many entries of want count: 3 for a reduction, 6 for the scan. holds() compares it with
       the element count of the result too, so a reduction that kept its full length would be
       noticed. */
    dim_t count;
};

/* The columns of V are (1, 0), (0, 0) and (4, 5). Their sums are 1, 0, 9 and their products 0, 0,
   20; all-true holds for the last column alone, any-true for the first and last; the non-zero
   counts are 1, 0, 2. ql_accum keeps the running sums inside each column: 1, 1, then 0, 0, then 4,
   9. */
static const struct dim_op DIM_OPS[] = {
    {"ql_sum", ql_sum, {1, 0, 9}, 3},           {"ql_product", ql_product, {0, 0, 20}, 3},
    {"ql_min", ql_min, {0, 0, 4}, 3},           {"ql_max", ql_max, {1, 0, 5}, 3},
    {"ql_all_true", ql_all_true, {0, 0, 1}, 3}, {"ql_any_true", ql_any_true, {1, 0, 1}, 3},
    {"ql_count", ql_count, {1, 0, 2}, 3},       {"ql_accum", ql_accum, {1, 1, 0, 0, 4, 9}, 6},
};

/* Unlike the binary and unary lists, this one ends in a call that must succeed. build_cases()
   tells DIM_CHECKED apart to want QL_SUCCESS for it, so the value and the default branch of
   run_dim() belong together. */
enum dim_variant { DIM_NULL_OUT, DIM_NULL_IN, DIM_MINUS_ONE, DIM_FOUR, DIM_CHECKED, DIM_VARIANTS };

static const char *const DIM_VARIANT_NAMES[] = {"null out", "null in", "dim -1", "dim 4",
                                                "along dim 0"};

/* Makes one call of the given operation. The two bad dimensions, -1 and 4, lie directly outside
   the valid range 0 to 3, where a comparison that is off by one would let them in. */
static ql_err run_dim(const struct dim_op *op, int variant) {
    switch (variant) {
        case DIM_NULL_OUT:
            return op->fn(NULL, F, 0);
        case DIM_NULL_IN:
            return op->fn(&OUT, NULL, 0);
        case DIM_MINUS_ONE:
            return op->fn(&OUT, F, -1);
        case DIM_FOUR:
            return op->fn(&OUT, F, 4);
        default: {
            /* The result goes to a local handle and not to OUT, because it is passed on to
               holds(), which releases it. */
            ql_array in = f64_array(V, 2, 3), out = NULL;
            const ql_err err = op->fn(&out, in, 0);
            ql_release_array(in);
            return err != QL_SUCCESS ? err : holds(out, op->want, op->count);
        }
    }
}

/* ---- Reductions of a whole array ---- */

typedef ql_err (*all_fn)(double *, double *, const ql_array);

/* An operation, its input and its value. */
struct all_op {
    const char *name;
    all_fn fn;
    /* Points at six values that run_all() shapes as 2 x 3. It is chosen per operation so that the
       answer means something. */
    const double *in;
    double want;
};

/* The product uses SEQ, giving 720, because V has zeros and its product would be 0, which a failed
   reduction could give as well. The rest use V: the sum is 1 + 4 + 5 = 10, three elements are
   non-zero, all-true is 0 and any-true is 1. */
static const struct all_op ALL_OPS[] = {
    {"ql_sum_all", ql_sum_all, V, 10},          {"ql_product_all", ql_product_all, SEQ, 720},
    {"ql_min_all", ql_min_all, V, 0},           {"ql_max_all", ql_max_all, V, 5},
    {"ql_all_true_all", ql_all_true_all, V, 0}, {"ql_any_true_all", ql_any_true_all, V, 1},
    {"ql_count_all", ql_count_all, V, 3},
};

/* ALL_CHECKED is the one that must succeed and is singled out in build_cases(). A null imaginary
   part is not among the refused ones: it is allowed for real arrays, as ql_sum_nan_all and others
   are called with it and must succeed. */
enum all_variant { ALL_NULL_REAL, ALL_NULL_IN, ALL_CHECKED, ALL_VARIANTS };

static const char *const ALL_VARIANT_NAMES[] = {"null real", "null in", "of a 2x3 array"};

static ql_err run_all(const struct all_op *op, int variant) {
    /* Starts at -1, a value that none of the operations is expected to give, so a call that
       returns QL_SUCCESS without writing its answer ends as WRONG_RESULT. */
    double real = -1, imag = -1;
    switch (variant) {
        case ALL_NULL_REAL:
            return op->fn(NULL, &imag, F);
        case ALL_NULL_IN:
            return op->fn(&real, &imag, NULL);
        default: {
            ql_array in = f64_array(op->in, 2, 3);
            const ql_err err = op->fn(&real, &imag, in);
            ql_release_array(in);
            /* Compares the real part exactly; the values are small whole numbers that doubles hold
               without rounding. The input is released first, as it is not needed for the
               comparison. */
            return err != QL_SUCCESS ? err : real == op->want ? QL_SUCCESS : WRONG_RESULT;
        }
    }
}

/* ---- Checked calls of the other families ---- */

/* Spatial convolution of small f64 arrays: 1: {1, 2, 3} with {1, 1},
   expanded; 2: the 2 x 3 SEQ with a 2 x 2 filter of ones, signal-sized;
   3: SEQ as 1 x 2 x 3 with {1, 1} along dimension 2, expanded; 4: the
   separable form of case 2. 5 to 7: cases 1 to 3 through the frequency
   domain. */
static ql_err convolve_checked(int which) {
    /* Numbers 5 to 7 are mapped back to 1 to 3 after noting the route, so both routes share inputs
       and expected values. 4, the separable form, has no counterpart in the frequency domain here
       and is left alone. */
    const int frequency = which >= 5;
    if (frequency) which -= 4;
    static const double ONES[4] = {1, 1, 1, 1};
    /* The expanded length is 3 + 2 - 1 = 4. Each value adds an element to the one before it: 1, 1
       + 2, 2 + 3, and the 3 left over at the end. */
    static const double WANT1[4] = {1, 3, 5, 3};
    /* SEQ has the rows 1 3 5 and 2 4 6. Each result adds the element, the one below, the one to
       the right and the one diagonal to both, with 0 outside: 1 + 2 + 3 + 4 = 10 at (0, 0), 2 + 4
       = 6 at (1, 0), 3 + 4 + 5 + 6 = 18 at (0, 1), down to the lone 6 at (1, 2). */
    static const double WANT2[6] = {10, 6, 18, 10, 11, 6};
    /* The slices along dimension 2 are (1, 2), (3, 4) and (5, 6). Adding each to the one before
       gives (1, 2), (4, 6), (8, 10) and the remaining (5, 6), so the result is 1 x 2 x 4. */
    static const double WANT3[8] = {1, 2, 4, 6, 8, 10, 5, 6};
    ql_array sig = NULL, filt = NULL, out = NULL;
    ql_err err = QL_SUCCESS;
    /* Holds for the two-dimensional cases, separable form included; the other two set their own
       expectation and length. The comparison is exact on the frequency route as well, so its
       result has to come out as these whole numbers. */
    const double *want = WANT2;
    dim_t n = 6;
    if (which == 1) {
        sig = f64_array(SEQ, 3, 1);
        filt = f64_array(ONES, 2, 1);
        err = frequency ? ql_fft_convolve1(&out, sig, filt, QL_CONV_EXPAND)
                        : ql_convolve1(&out, sig, filt, QL_CONV_EXPAND, QL_CONV_SPATIAL);
        want = WANT1;
        n = 4;
    } else if (which == 2) {
        sig = f64_array(SEQ, 2, 3);
        filt = f64_array(ONES, 2, 2);
        err = frequency ? ql_fft_convolve2(&out, sig, filt, QL_CONV_DEFAULT)
                        : ql_convolve2(&out, sig, filt, QL_CONV_DEFAULT, QL_CONV_AUTO);
    } else if (which == 3) {
        const dim_t sdims[3] = {1, 2, 3}, fdims[3] = {1, 1, 2};
        /* When either array cannot be made, the convolution is skipped and err stays QL_SUCCESS,
           but out stays NULL, which holds() turns into WRONG_RESULT. The case therefore does not
           pass by accident. */
        if (ql_create_array(&sig, SEQ, 3, sdims, f64) == QL_SUCCESS &&
            ql_create_array(&filt, ONES, 3, fdims, f64) == QL_SUCCESS)
            err = frequency ? ql_fft_convolve3(&out, sig, filt, QL_CONV_EXPAND)
                            : ql_convolve3(&out, sig, filt, QL_CONV_EXPAND, QL_CONV_SPATIAL);
        want = WANT3;
        n = 8;
    } else {
        sig = f64_array(SEQ, 2, 3);
        filt = f64_array(ONES, 2, 1);
        /* The same column of two ones is given for both directions. Applied down and then across,
           they amount to the 2 x 2 filter of ones, so the expected values are those of case 2. */
        err = ql_convolve2_sep(&out, filt, filt, sig, QL_CONV_DEFAULT);
    }
    ql_release_array(sig);
    ql_release_array(filt);
    if (err != QL_SUCCESS) return err;
    return holds(out, want, n);
}

/* Interpolation of {1, 2, 3}: linear at 0.5, 2 and 3 (off the grid: -1);
   in two dimensions the 2 x 3 SEQ at (1, 0.5) and (0, 2) by nearest. */
static ql_err approx_checked(int two) {
    /* Positions count from 0, so 0.5 lies halfway between 1 and 2 and gives 1.5, and 2 is the last
       element, 3. Position 3 is past the grid of three elements and takes the fill value -1, which
       is not among the input values. */
    static const double POS[3] = {0.5, 2, 3};
    static const double WANT1[3] = {1.5, 3, -1};
    /* The points are (1, 0.6) and (0, 2), row first. Nearest takes 0.6 to column 1, so the first
       point reads row 1 of column 1. The second lies exactly on an element. */
    static const double X[2] = {1, 0}, Y[2] = {0.6, 2};
    ql_array in = NULL, p = NULL, q = NULL, out = NULL;
    ql_err err;
    if (!two) {
        in = f64_array(SEQ, 3, 1);
        p = f64_array(POS, 3, 1);
        err = ql_approx1(&out, in, p, QL_INTERP_LINEAR, -1.f);
    } else {
        in = f64_array(SEQ, 2, 3);
        p = f64_array(X, 2, 1);
        q = f64_array(Y, 2, 1);
        err = ql_approx2(&out, in, p, q, QL_INTERP_NEAREST, -1.f);
    }
    ql_release_array(in);
    ql_release_array(p);
    ql_release_array(q);
    if (err != QL_SUCCESS) return err;
    if (!two) return holds(out, WANT1, 3);
    {
        /* SEQ as 2 x 3 column-major: (1, 1) and (0, 2) hold SEQ[3] and SEQ[4]. */
        double want[2];
        /* Row 1 of column 1 is at 1 + 2 * 1 = 3, the value 4; row 0 of column 2 is at 0 + 2 * 2 =
           4, the value 5. */
        want[0] = SEQ[3];
        want[1] = SEQ[4];
        return holds(out, want, 2);
    }
}

/* FIR of {1, 2, 3} with {1, 1}: {1, 3, 5}; IIR of the impulse {1, 0, 0}
   with b = {1}, a = {1, -0.5}: {1, 0.5, 0.25}. */
static ql_err filter_checked(int iir) {
    static const double ONES[2] = {1, 1};
    static const double IMPULSE[3] = {1, 0, 0};
    /* The recursion is y[n] + a[1] * y[n - 1] = x[n] with a[1] = -0.5, that is y[n] = x[n] + 0.5 *
       y[n - 1]. An impulse then decays as 1, 0.5, 0.25, all exact in binary. A sign mix-up in the
       feedback would give -0.5 at the second place. */
    static const double A[2] = {1, -0.5};
    /* As long as the signal: the filter looks back one element and finds 0 before the first, so
       the values are 1, 1 + 2 and 2 + 3. The tail that an expanded convolution would add is left
       out. */
    static const double WANT_FIR[3] = {1, 3, 5};
    static const double WANT_IIR[3] = {1, 0.5, 0.25};
    /* The same table of ones serves both filters, read as two coefficients for the FIR and as a
       single one for the IIR. The input follows the flag in the same way. */
    ql_array x = f64_array(iir ? IMPULSE : SEQ, 3, 1), b = f64_array(ONES, iir ? 1 : 2, 1);
    /* Stays NULL for the FIR, which has no feedback coefficients; releasing it below is then a
       release of nothing. */
    ql_array a = iir ? f64_array(A, 2, 1) : NULL, out = NULL;
    const ql_err err = iir ? ql_iir(&out, b, a, x) : ql_fir(&out, b, x);
    ql_release_array(x);
    ql_release_array(b);
    ql_release_array(a);
    if (err != QL_SUCCESS) return err;
    return holds(out, iir ? WANT_IIR : WANT_FIR, 3);
}

/* The last argument, 10, stands in for a NaN. Column 0 becomes (1, 10), with sum 11 and product
   10; the other columns are as in V, with sums 0 and 9 and products 0 and 20. A NaN left out
   instead of replaced would give 1 in both results. */
static ql_err sum_nan_checked(int product) {
    ql_array in = f64_array(NANV, 2, 3), out = NULL;
    const ql_err err = product ? ql_product_nan(&out, in, 0, 10) : ql_sum_nan(&out, in, 0, 10);
    ql_release_array(in);
    const double sums[3] = {11, 0, 9}, products[3] = {10, 0, 20};
    return err != QL_SUCCESS ? err : holds(out, product ? products : sums, 3);
}

/* The values have no zero, so the product is not hidden. With 10 for the NaN the sum is 1 + 10 + 2
   + 3 + 4 + 5 = 25; with 2 the product is 1 * 2 * 2 * 3 * 4 * 5 = 240. The imaginary part is
   passed as NULL, which must be accepted for a real array. */
static ql_err sum_nan_all_checked(int product) {
    static const double values[6] = {1, NAN, 2, 3, 4, 5};
    ql_array in = f64_array(values, 2, 3);
    double real = -1;
    const ql_err err =
        product ? ql_product_nan_all(&real, NULL, in, 2) : ql_sum_nan_all(&real, NULL, in, 10);
    ql_release_array(in);
    return err != QL_SUCCESS ? err : real == (product ? 240 : 25) ? QL_SUCCESS : WRONG_RESULT;
}

/* Takes the reduction as a parameter so that one body serves ql_min_all and ql_max_all. An array
   without elements has no smallest or largest value to report, so both must return an error. */
static ql_err all_of_empty(all_fn fn) {
    /* One dimension of extent 0 is a valid shape for ql_create_handle, which is how an array
       without elements is obtained here without any data. */
    static const dim_t dims[1] = {0};
    ql_array empty = NULL;
    double real = 0;
    if (ql_create_handle(&empty, 1, dims, f32) != QL_SUCCESS) return QL_ERR_INTERNAL;
    const ql_err err = fn(&real, NULL, empty);
    ql_release_array(empty);
    return err;
}

/* Values and positions of the minimum (or maximum) along dimension 0 of V:
   among equal values the minimum reports the last position, the maximum the
   first. */
static ql_err ireduce_checked(int max) {
    /* Produces two arrays, the values and the u32 positions, both handed to holds(). A position
       counts within its column, from 0. */
    ql_array in = f64_array(V, 2, 3), out = NULL, idx = NULL;
    const ql_err err = max ? ql_imax(&out, &idx, in, 0) : ql_imin(&out, &idx, in, 0);
    ql_release_array(in);
    if (err != QL_SUCCESS) return err;
    /* Column 1 of V is (0, 0) and decides the tie: the minimum gives position 1 and the maximum
       gives position 0. Columns 0 and 2 have one answer each: the minimum is at 1 and 0, the
       maximum at 0 and 1. */
    const double minValues[3] = {0, 0, 4}, minIdx[3] = {1, 1, 0};
    const double maxValues[3] = {1, 0, 5}, maxIdx[3] = {0, 0, 1};
    /* Both comparisons are made before either result is looked at. Returning after a failed first
       one would skip the second holds() and with it the release of idx. */
    const ql_err values = holds(out, max ? maxValues : minValues, 3);
    const ql_err positions = holds(idx, max ? maxIdx : minIdx, 3);
    return values != QL_SUCCESS ? values : positions;
}

static ql_err ireduce_all_checked(int max) {
    ql_array in = f64_array(V, 2, 3);
    double real = -1;
    /* 99 lies outside the six elements, so a position that is not written cannot pass for a right
       one. */
    unsigned idx = 99;
    const ql_err err =
        max ? ql_imax_all(&real, NULL, &idx, in) : ql_imin_all(&real, NULL, &idx, in);
    ql_release_array(in);
    if (err != QL_SUCCESS) return err;
    /* Positions in a whole array count through storage, by columns. The zeros of V are at 1, 2 and
       3 and the minimum reports the last of them, 3; the maximum 5 is at position 5. The value and
       the position must both be right. */
    return real == (max ? 5 : 0) && idx == (max ? 5u : 3u) ? QL_SUCCESS : WRONG_RESULT;
}

/* The counterpart of all_of_empty() for the function that reports a position as well. It has its
   own body because the signature has the extra output, and without elements there is no position
   to give. */
static ql_err ireduce_all_of_empty(void) {
    static const dim_t dims[1] = {0};
    ql_array empty = NULL;
    double real = 0;
    unsigned idx = 0;
    if (ql_create_handle(&empty, 1, dims, f32) != QL_SUCCESS) return QL_ERR_INTERNAL;
    const ql_err err = ql_imax_all(&real, NULL, &idx, empty);
    ql_release_array(empty);
    return err;
}

/* V is non-zero at storage positions 0, 4 and 5, counted by columns. The length of the result
   depends on the data, and holds() checks that it is 3. */
static ql_err where_checked(void) {
    ql_array in = f64_array(V, 2, 3), out = NULL;
    const ql_err err = ql_where(&out, in);
    ql_release_array(in);
    const double want[3] = {0, 4, 5};
    return err != QL_SUCCESS ? err : holds(out, want, 3);
}

/* V sorted along dimension 0: descending values; ascending with the
   positions (equal keys keep their order); SEQ reordered by V. */
static ql_err sort_checked(int which) {
    /* Both inputs are made for each of the three sorts, though only the last uses seq. other stays
       NULL for the plain sort, which has a single output. */
    ql_array in = f64_array(V, 2, 3), seq = f64_array(SEQ, 2, 3), out = NULL, other = NULL;
    ql_err err = which == 0   ? ql_sort(&out, in, 0, false)
                 : which == 1 ? ql_sort_index(&out, &other, in, 0, true)
                              : ql_sort_by_key(&out, &other, in, seq, 0, true);
    ql_release_array(in);
    ql_release_array(seq);
    if (err != QL_SUCCESS) return err;
    /* Sorting works within each column: (1, 0), (0, 0) and (4, 5) become (1, 0), (0, 0), (5, 4)
       descending and (0, 1), (0, 0), (4, 5) ascending. */
    const double descending[6] = {1, 0, 0, 0, 5, 4}, ascending[6] = {0, 1, 0, 0, 4, 5};
    /* Positions in the ascending order: column 0 is exchanged (1, 0), while the equal pair in
       column 1 stays (0, 1), which is where an unstable sort would show. The values 1 to 6 follow
       the same moves, so just the first two change places. */
    const double positions[6] = {1, 0, 0, 1, 0, 1}, values[6] = {2, 1, 3, 4, 5, 6};
    err = holds(out, which == 0 ? descending : ascending, 6);
    if (which == 0) return err;
    /* Evaluated before err is examined, so the second array is released even if the first was
       wrong. The first failure is the one returned. */
    const ql_err second = holds(other, which == 1 ? positions : values, 6);
    return err != QL_SUCCESS ? err : second;
}

static ql_err set_checked(int which) {
    static const double a[4] = {3, 1, 3, 2}, b[2] = {1, 3}, c[2] = {2, 3};
    static const double d[3] = {1, 3, 5}, e[3] = {3, 5, 7};
    ql_array x = NULL, y = NULL, out = NULL;
    ql_err err;
    /* The input 3, 1, 3, 2 is out of order and has a repeat, and is passed with false. The
       expected result is ascending, so ql_set_unique must sort as well as drop the repeat. */
    if (which == 0) {
        x = f64_array(a, 4, 1);
        err = ql_set_unique(&out, x, false);
    } else if (which == 1) {
        /* {1, 3} and {2, 3} overlap in 3, which must appear once. The result equals the one for
           ql_set_unique, so both share an expectation. */
        x = f64_array(b, 2, 1);
        y = f64_array(c, 2, 1);
        err = ql_set_union(&out, x, y, false);
    } else {
        x = f64_array(d, 3, 1);
        y = f64_array(e, 3, 1);
        /* Passed with true, unlike the two calls above: d and e are ascending and free of repeats.
           They have 3 and 5 in common. */
        err = ql_set_intersect(&out, x, y, true);
    }
    ql_release_array(x);
    ql_release_array(y);
    const double unionOrUnique[3] = {1, 2, 3}, both[2] = {3, 5};
    return err != QL_SUCCESS ? err
           : which == 2      ? holds(out, both, 2)
                             : holds(out, unionOrUnique, 3);
}

/* Row 1, columns 0 and 2 of SEQ. */
static ql_err index_checked(void) {
    /* A sequence is begin, end, step, with the end included. {1, 1, 1} picks row 1, and {0, 2, 2}
       picks columns 0 and 2. Row 1 of SEQ is 2 4 6, so 2 and 6 are left. */
    const ql_seq index[2] = {{1, 1, 1}, {0, 2, 2}};
    ql_array in = f64_array(SEQ, 2, 3), out = NULL;
    const ql_err err = ql_index(&out, in, 2, index);
    ql_release_array(in);
    const double want[2] = {2, 6};
    return err != QL_SUCCESS ? err : holds(out, want, 2);
}

/* Columns 2 and 0 of SEQ. */
static ql_err lookup_checked(void) {
    /* The order is not ascending, so the result shows that columns are taken as listed: column 2
       (5, 6) comes before column 0 (1, 2). The indices are given as f64, which ql_lookup accepts;
       complex ones are refused in another case. */
    static const double positions[2] = {2, 0};
    ql_array in = f64_array(SEQ, 2, 3), idx = f64_array(positions, 2, 1), out = NULL;
    const ql_err err = ql_lookup(&out, in, idx, 1);
    ql_release_array(in);
    ql_release_array(idx);
    const double want[4] = {5, 6, 1, 2};
    return err != QL_SUCCESS ? err : holds(out, want, 4);
}

/* Checks a helper that returns a structure by value and has no error code. Three different numbers
   are used so that exchanged fields would be seen. */
static ql_err make_seq_checked(void) {
    const ql_seq s = ql_make_seq(1, 7, 3);
    return s.begin == 1 && s.end == 7 && s.step == 3 ? QL_SUCCESS : WRONG_RESULT;
}

/* Row 1 of SEQ by a sequence, columns 2 and 0 by an index array; or, with
   assign, 7 and 8 written into row 0, columns 1 and 2. */
static ql_err indexers_checked(int assign) {
    /* One test for reading and writing through a mixed index: a sequence selects the row and an
       index array selects the columns. The flag picks the positions, the setter of the sequence
       and the final call. */
    static const double positions[2] = {2, 0}, columns[2] = {1, 2}, values[2] = {7, 8};
    /* Begin and end are both 0, which selects row 0. The reading case describes row 1 through
       ql_set_seq_param_indexer instead, so both ways of setting a sequence are exercised. */
    const ql_seq row0 = {0, 0, 1};
    ql_index_t *indexers = NULL;
    ql_array in = f64_array(SEQ, 2, 3), idx = f64_array(assign ? columns : positions, 2, 1);
    ql_array rhs = f64_array(values, 1, 2), out = NULL;
    ql_err err = ql_create_indexers(&indexers);
    if (err == QL_SUCCESS)
        err = assign ? ql_set_seq_indexer(indexers, &row0, 0, false)
                     : ql_set_seq_param_indexer(indexers, 1, 1, 1, 0, false);
    /* The index array goes to dimension 1, after the sequence for dimension 0. The calls below use
       two indexers, so both must be set by then. */
    if (err == QL_SUCCESS) err = ql_set_array_indexer(indexers, idx, 1);
    if (err == QL_SUCCESS)
        err = assign ? ql_assign_gen(&out, in, 2, indexers, rhs)
                     : ql_index_gen(&out, in, 2, indexers);
    /* Released before err is looked at, so the indexers are given back on failure too. The code of
       the release is kept apart and counts only when the call under test succeeded; otherwise it
       would hide the first error. */
    const ql_err released = ql_release_indexers(indexers);
    ql_release_array(in);
    ql_release_array(idx);
    ql_release_array(rhs);
    if (err != QL_SUCCESS) return err;
    if (released != QL_SUCCESS) return released;
    /* Row 1 of SEQ is 2 4 6, and columns 2 and 0 in that order give 6 and 2. Writing 7 and 8 to
       row 0 at columns 1 and 2 changes storage positions 2 and 4, and the remaining elements must
       keep their values. */
    const double gathered[2] = {6, 2}, assigned[6] = {1, 2, 7, 4, 8, 6};
    return assign ? holds(out, assigned, 6) : holds(out, gathered, 2);
}

/* 9 into row 0, column 1 of a copy of SEQ. */
static ql_err assign_seq_checked(void) {
    static const double nine[1] = {9};
    /* Row 0 and column 1, each as a sequence of one element. Together they name storage position 0
       + 2 * 1 = 2, where the 3 of SEQ becomes 9. */
    const ql_seq index[2] = {{0, 0, 1}, {1, 1, 1}};
    ql_array lhs = f64_array(SEQ, 2, 3), rhs = f64_array(nine, 1, 1), out = NULL;
    /* The result arrives in a handle of its own, and lhs is released by this function as an
       ordinary input. */
    const ql_err err = ql_assign_seq(&out, lhs, 2, index, rhs);
    ql_release_array(lhs);
    ql_release_array(rhs);
    const double want[6] = {1, 2, 9, 4, 5, 6};
    return err != QL_SUCCESS ? err : holds(out, want, 6);
}

/* The indexers are created properly first, which leaves the null sequence as the single invalid
   argument. The code is stored before the release so that the release cannot change it. */
static ql_err indexer_null_set(void) {
    ql_index_t *indexers = NULL;
    if (ql_create_indexers(&indexers) != QL_SUCCESS) return QL_ERR_INTERNAL;
    const ql_err err = ql_set_seq_indexer(indexers, NULL, 0, false);
    ql_release_indexers(indexers);
    return err;
}

/* Passes a valid sequence for the dimension given. The cases use 4 and -1, the nearest values
   outside 0 to 3, where a missing check would write next to the indexers and not into them. */
static ql_err indexer_dim(dim_t dim) {
    ql_index_t *indexers = NULL;
    if (ql_create_indexers(&indexers) != QL_SUCCESS) return QL_ERR_INTERNAL;
    const ql_err err = ql_set_seq_param_indexer(indexers, 0, 1, 1, dim, false);
    ql_release_indexers(indexers);
    return err;
}

/* Checks the 64-bit fills with numbers that do not fit narrower types: -(2^40) is outside 32 bits,
   and 2^63 is one more than the largest signed 64-bit value. holds() is not used, because it
   compares as doubles and does not look at the type. */
static ql_err constant_integer_checked(int isUnsigned) {
    static const dim_t dims[1] = {3};
    ql_array out = NULL;
    const ql_err err = isUnsigned ? ql_constant_ulong(&out, 1ULL << 63, 1, dims)
                                  : ql_constant_long(&out, -(1LL << 40), 1, dims);
    if (err != QL_SUCCESS) return err;
    /* One buffer of signed values serves both types. The bytes of a u64 array are copied in
       unchanged and turned back to unsigned for the comparison below. */
    long long got[3] = {0, 0, 0};
    /* Starts as a type that neither call may produce, so a type query that writes nothing leads to
       WRONG_RESULT. */
    ql_dtype type = f32;
    const ql_err read = ql_get_data_ptr(got, out) == QL_SUCCESS && ql_get_type(&type, out) == 0
                            ? QL_SUCCESS
                            : WRONG_RESULT;
    ql_release_array(out);
    /* The type is checked as well as the values: the signed call must create s64 and the unsigned
       one u64, since neither takes a type argument. */
    if (read != QL_SUCCESS || type != (isUnsigned ? u64 : s64)) return WRONG_RESULT;
    for (int i = 0; i < 3; i++) {
        const int right =
            isUnsigned ? (unsigned long long)got[i] == 1ULL << 63 : got[i] == -(1LL << 40);
        if (!right) return WRONG_RESULT;
    }
    return QL_SUCCESS;
}

static ql_err constant_complex_checked(void) {
    ql_array out = NULL, part = NULL;
    /* The two parts differ in size and sign, 1.5 and -2. Extracting the imaginary part therefore
       tells whether they were stored the right way round, and it gives a real array that holds()
       can compare. */
    ql_err err = ql_constant_complex(&out, 1.5, -2, 2, DIMS_2X3, c64);
    if (err == QL_SUCCESS) err = ql_imag(&part, out);
    ql_release_array(out);
    const double want[6] = {-2, -2, -2, -2, -2, -2};
    return err != QL_SUCCESS ? err : holds(part, want, 6);
}

/* SEQ where V is non-zero, 0 elsewhere. */
static ql_err select_scalar_r_checked(void) {
    ql_array v = f64_array(V, 2, 3), seq = f64_array(SEQ, 2, 3), zero = NULL, cond = NULL;
    ql_array out = NULL;
    ql_err err = ql_constant(&zero, 0, 2, DIMS_2X3, f64);
    /* The condition must be a boolean array, since an f32 one is refused in another case.
       Comparing V with zeros makes it: true at positions 0, 4 and 5. */
    if (err == QL_SUCCESS) err = ql_neq(&cond, v, zero, false);
    /* True takes the element of seq and false takes the number, here 0. The result is SEQ at
       positions 0, 4 and 5: 1, 5 and 6. */
    if (err == QL_SUCCESS) err = ql_select_scalar_r(&out, cond, seq, 0);
    ql_release_array(v);
    ql_release_array(seq);
    ql_release_array(zero);
    ql_release_array(cond);
    const double want[6] = {1, 0, 0, 0, 5, 6};
    return err != QL_SUCCESS ? err : holds(out, want, 6);
}

static ql_err seed_checked(void) {
    /* Differs from the seed that is set, so a query that does not write its result is found out. */
    unsigned long long seed = 0;
    const ql_err err = ql_set_seed(12345);
    if (err != QL_SUCCESS) return err;
    return ql_get_seed(&seed) == QL_SUCCESS && seed == 12345 ? QL_SUCCESS : WRONG_RESULT;
}

/* ---- Geometric image transforms ---- */

/* Each entry on the 2 x 2 f64 image (1, 2, 3, 4), against what it gives. */
static ql_err geometry_checked(int which) {
    static const double image[4] = {1, 2, 3, 4};
    static const double pair[2] = {1, 3};
    /* A 3 x 2 matrix stored by columns, in f32. The first column 1, 0, 1 gives x + 1 and the
       second 0, 1, 0 gives y, so an output pixel at (x, y) reads its input one step further along
       x. */
    static const float shift[6] = {1, 0, 1, 0, 1, 0};
    static const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    static const dim_t shiftDims[2] = {3, 2};
    /* The resize needs a column of two values and the corner test needs a matrix to apply; the
       remaining cases share the 2 x 2 image. */
    ql_array in = which == 0   ? f64_array(pair, 2, 1)
                  : which == 6 ? f64_array(identity, 3, 3)
                               : f64_array(image, 2, 2);
    ql_array tf = NULL, patches = NULL, out = NULL;
    ql_err err = in ? QL_SUCCESS : WRONG_RESULT;
    /* Starts as the image itself, which is right for scaling by 1, skewing by 0, windows of one
       pixel and the way back through ql_wrap. The first four places are overwritten where a case
       expects something else. */
    double want[8] = {1, 2, 3, 4};
    dim_t n = 4;
    /* The switch runs only with a valid input, so a failed creation goes straight to the releases
       with WRONG_RESULT. */
    if (err == QL_SUCCESS) switch (which) {
            case 0: /* bilinear 2 -> 4: the last pixel extends */
                /* Going from 2 to 4 rows, output i reads position i / 2: 0 gives 1, 0.5 gives 2, 1
                   gives 3, and 1.5 lies past the last pixel, where 3 is repeated. */
                err = ql_resize(&out, in, 4, 1, QL_INTERP_BILINEAR);
                want[0] = 1, want[1] = 2, want[2] = 3, want[3] = 3;
                break;
            case 1: /* half a turn */
                /* Half a turn reverses both dimensions, which for an image stored as 1, 2, 3, 4 is
                   the reversed storage order. The angle is a rounded pi; nearest sampling absorbs
                   the small difference that this leaves in the positions. */
                err = ql_rotate(&out, in, 3.14159265f, true, QL_INTERP_NEAREST);
                want[0] = 4, want[1] = 3, want[2] = 2, want[3] = 1;
                break;
            case 2: /* (x, y) reads (x + 1, y) */
                err = ql_create_array(&tf, shift, 2, shiftDims, f32);
                if (err == QL_SUCCESS)
                    err = ql_transform(&out, in, tf, 0, 0, QL_INTERP_NEAREST, true);
                /* x runs along dimension 0, so (0, 0) reads the 2 at (1, 0) and (0, 1) reads the 4
                   at (1, 1). Row 1 would read row 2, which is outside the image, and gets 0. */
                want[0] = 2, want[1] = 0, want[2] = 4, want[3] = 0;
                break;
            case 3:
                /* The same shift by one along dimension 0 as in the matrix case above, given by an
                   offset and read with another interpolation. At whole positions the result has to
                   be the same. */
                err = ql_translate(&out, in, 1, 0, 0, 0, QL_INTERP_LOWER);
                want[0] = 2, want[1] = 0, want[2] = 4, want[3] = 0;
                break;
            case 4:
                err = ql_scale(&out, in, 1, 1, 0, 0, QL_INTERP_NEAREST);
                break;
            case 5:
                err = ql_skew(&out, in, 0, 0, 0, 0, QL_INTERP_NEAREST, true);
                break;
            case 6: /* the corners of a 2 x 3 image */
                err = ql_transform_coordinates(&out, in, 2, 3);
                /* The four corners come back as a 4 x 2 array, stored as the four x values and
                   then the four y values: (0, 0), (0, 2), (3, 2), (3, 0), in order around a
                   rectangle of 2 rows and 3 columns. The identity matrix leaves them where they
                   are. */
                want[0] = 0, want[1] = 0, want[2] = 3, want[3] = 3;
                want[4] = 0, want[5] = 2, want[6] = 2, want[7] = 0;
                n = 8;
                break;
            case 7: /* 1 x 1 windows: one row of the pixels */
                err = ql_unwrap(&out, in, 1, 1, 1, 1, 0, 0, true);
                break;
            default: /* and back */
                /* Cuts the image into windows of one pixel and puts them together again with the
                   same window, step and padding. The round trip must return the image, so the
                   layout of the patches in between does not enter the expectation. */
                err = ql_unwrap(&patches, in, 1, 1, 1, 1, 0, 0, true);
                if (err == QL_SUCCESS) err = ql_wrap(&out, patches, 2, 2, 1, 1, 1, 1, 0, 0, true);
                break;
        }
    ql_release_array(in);
    ql_release_array(tf);
    ql_release_array(patches);
    if (err != QL_SUCCESS) {
        /* holds() releases the result when it is called, but on this path it is not, so a result
           that a failing call may have left is released here. */
        ql_release_array(out);
        return err;
    }
    return holds(out, want, n);
}

static ql_err window_closed_null_out(void) { return ql_is_window_closed(NULL, 0); }

/* Receives the list in features_checked(), and is also the output slot for detector calls that are
   expected to fail, where a valid address is needed so that another argument is the invalid one. */
static ql_features FEATURES; /* a feature list */
static dim_t DIM;            /* a host extent */

/* A list of 3 and a second one sharing it: same count, own handles of
   3 x 1 x 1 x 1 arrays, both released. */
static ql_err features_checked(void) {
    /* Two lists are in play, the created one and the retained one. Each has to be usable and each
       has to be released once. */
    ql_features copy = NULL;
    ql_array x = NULL, cx = NULL;
    dim_t n = 0, cn = 0;
    ql_err err = ql_create_features(&FEATURES, 3);
    if (err == QL_SUCCESS) err = ql_retain_features(&copy, FEATURES);
    if (err == QL_SUCCESS) err = ql_get_features_num(&n, FEATURES);
    if (err == QL_SUCCESS) err = ql_get_features_num(&cn, copy);
    if (err == QL_SUCCESS) err = ql_get_features_xpos(&x, FEATURES);
    if (err == QL_SUCCESS) err = ql_get_features_xpos(&cx, copy);
    /* Each query for the x positions must give a handle of its own, so equal handles from the two
       lists count as wrong even though the lists share their content. */
    if (err == QL_SUCCESS && (n != 3 || cn != 3 || !x || !cx || x == cx)) err = WRONG_RESULT;
    if (err == QL_SUCCESS) {
        dim_t d0 = 0, d1 = 0, d2 = 0, d3 = 0;
        /* Asks the array obtained from the second list, so the extents show that sharing carries
           the arrays over and not just the count. */
        err = ql_get_dims(&d0, &d1, &d2, &d3, cx);
        if (err == QL_SUCCESS && (d0 != 3 || d1 != 1 || d2 != 1 || d3 != 1)) err = WRONG_RESULT;
    }
    /* The releases are part of the test. A failed one becomes WRONG_RESULT, but only when nothing
       failed earlier, so the first error stays the one reported. The null tests are needed here
       because, unlike with arrays, releasing a null list is an error. */
    if (copy && ql_release_features(copy) != QL_SUCCESS && err == QL_SUCCESS) err = WRONG_RESULT;
    if (FEATURES && ql_release_features(FEATURES) != QL_SUCCESS && err == QL_SUCCESS)
        err = WRONG_RESULT;
    return err;
}

/* Matching: the columns of a 2 x 3 u8 set against themselves reversed;
   query j matches training vector 2 - j at distance 0, the next nearest
   second. which 0: ql_hamming_matcher with 2 matches; 1: ql_nearest_neighbour
   SSD, 1 match. */
static ql_err matching_checked(int which) {
    /* Each column is one vector of two bytes: (1, 2), (3, 4), (7, 8). The training set below has
       the same columns in reverse order, so query 0 is found at 2, query 1 at 1 and query 2 at 0. */
    static const unsigned char q[6] = {1, 2, 3, 4, 7, 8};
    static const unsigned char t[6] = {7, 8, 3, 4, 1, 2};
    const dim_t dims[2] = {2, 3};
    ql_array hq = NULL, ht = NULL, idx = NULL, dist = NULL;
    ql_err err = ql_create_array(&hq, q, 2, dims, u8);
    if (err == QL_SUCCESS) err = ql_create_array(&ht, t, 2, dims, u8);
    /* The 0 after the two sets says that the vectors run along dimension 0, with one vector a
       column. The number of matches asked for, 2 or 1, sets the length of both results: 3 queries
       times 2 is 6, or 3. */
    if (err == QL_SUCCESS)
        err = which == 0 ? ql_hamming_matcher(&idx, &dist, hq, ht, 0, 2)
                         : ql_nearest_neighbour(&idx, &dist, hq, ht, 0, 1, QL_SSD);
    ql_release_array(hq);
    ql_release_array(ht);
    if (err != QL_SUCCESS) return err;
    /* Hamming: (1, 2) and (3, 4) differ in 1 + 2 bits, (3, 4) and (7, 8) in
       1 + 2, (1, 2) and (7, 8) in 2 + 2. */
    const double hIdx[6] = {2, 1, 1, 0, 0, 1}, hDist[6] = {0, 3, 0, 3, 0, 3};
    const double sIdx[3] = {2, 1, 0}, sDist[3] = {0, 0, 0};
    /* Both arrays go through holds() before either outcome is returned, so both are released and a
       wrong index does not hide behind an early return. */
    ql_err e1 = holds(idx, which == 0 ? hIdx : sIdx, which == 0 ? 6 : 3);
    ql_err e2 = holds(dist, which == 0 ? hDist : sDist, which == 0 ? 6 : 3);
    return e1 != QL_SUCCESS ? e1 : e2;
}

/* Eight pairs moved by (3, -2): the estimate maps (10, 10) to (13, 8);
   RANSAC counts all eight, LMedS at least the half within the median. */
static ql_err homography_checked(int which) {
    /* The four corners of a 10 x 10 square and four points inside it. A homography needs four
       pairs, no three of the points on one line, so several different samples of four are usable. */
    static const float xs[8] = {0, 10, 0, 10, 5, 2, 8, 7}, ys[8] = {0, 0, 10, 10, 3, 7, 1, 6};
    float xd[8], yd[8];
    const dim_t eight = 8;
    ql_array a = NULL, b = NULL, c = NULL, d = NULL, H = NULL, cast = NULL;
    int inliers = 0;
    double h[9];
    /* The shift uses whole numbers, so the moved points are exact in float and each pair agrees
       with the same mapping. There are no outliers to reject. */
    for (int i = 0; i < 8; i++) {
        xd[i] = xs[i] + 3;
        yd[i] = ys[i] - 2;
    }
    ql_err err = ql_create_array(&a, xs, 1, &eight, f32);
    if (err == QL_SUCCESS) err = ql_create_array(&b, ys, 1, &eight, f32);
    if (err == QL_SUCCESS) err = ql_create_array(&c, xd, 1, &eight, f32);
    if (err == QL_SUCCESS) err = ql_create_array(&d, yd, 1, &eight, f32);
    if (err == QL_SUCCESS)
        err = ql_homography(&H, &inliers, a, b, c, d,
                            which == 0 ? QL_HOMOGRAPHY_RANSAC : QL_HOMOGRAPHY_LMEDS, 1.0f, 200,
                            which == 0 ? f32 : f64);
    /* The RANSAC case asks for f32 and the LMedS case for f64. Casting both to f64 lets one buffer
       of nine doubles take either of them. */
    if (err == QL_SUCCESS) err = ql_cast(&cast, H, f64);
    if (err == QL_SUCCESS) err = ql_get_data_ptr(h, cast);
    ql_release_array(a);
    ql_release_array(b);
    ql_release_array(c);
    ql_release_array(d);
    ql_release_array(H);
    ql_release_array(cast);
    if (err != QL_SUCCESS) return err;
    /* A homography is defined up to a common factor, so the mapped point is divided by the third
       coordinate instead of expecting h[8] to be 1. The nine values are read three to a matrix
       row: h[0] to h[2] give x, h[3] to h[5] give y, h[6] to h[8] the divisor. */
    const double w = 10 * h[6] + 10 * h[7] + h[8];
    const double px = (10 * h[0] + 10 * h[1] + h[2]) / w, py = (10 * h[3] + 10 * h[4] + h[5]) / w;
    /* The point (10, 10) must land within 0.01 of (13, 8). A tolerance is used here, unlike in
       holds(), because the estimate is computed in floating point from a sample. Inliers must be
       eight for RANSAC and at least four for LMedS. */
    if ((which == 0 ? inliers != 8 : inliers < 4) || fabs(px - 13) > 0.01 || fabs(py - 8) > 0.01)
        return WRONG_RESULT;
    return QL_SUCCESS;
}

/* A well-formed cell to pass to the drawing calls, whose expected error is then about drawing and
   not about a null pointer. */
static const ql_cell CELL = {-1, -1, NULL, QL_COLORMAP_DEFAULT};
/* Begins and ends at 1. It is used by indexing cases in which another argument is wrong, such as a
   null output, a dimension count of 0 or 5, or a missing right-hand side. */
static const ql_seq SPAN = {1, 1, 0};
/* The corners of a 24 x 24 f32 image of zeros with one pixel of 50 at row 11,
   column 12 (a square of 8 x 8 for Harris): FAST finds that pixel alone,
   SUSAN and Harris at least one corner inside the image; every list
   released. */
static ql_err corners_checked(int which) {
    /* Column-major like the other images: the pixel at (row, column) is img[column * 24 + row]. */
    static float img[24 * 24];
    const dim_t dims[2] = {24, 24};
    ql_array in = NULL, x = NULL, y = NULL;
    ql_features feat = NULL;
    dim_t n = 0;
    int i, j;
    for (i = 0; i < 24 * 24; ++i) img[i] = 0.0f;
    if (which == 0) {
        /* Column 12, row 11. The value 50 exceeds the threshold of 10 against its surroundings of
           0, and the pixel is well inside the border of 3 that the detectors leave out. */
        img[12 * 24 + 11] = 50.0f;
    } else {
        /* Rows and columns 8 to 15 are set. The square has four corners away from the border, but
           which pixel next to a corner is reported depends on the detector, so the checks below
           ask for at least one feature and valid positions. */
        for (j = 8; j < 16; ++j)
            for (i = 8; i < 16; ++i) img[j * 24 + i] = 50.0f;
    }
    ql_err err = ql_create_array(&in, img, 2, dims, f32);
    if (err == QL_SUCCESS) {
        if (which == 0)
            err = ql_fast(&feat, in, 10.0f, 9, true, 1.0f, 3);
        else if (which == 1)
            err = ql_susan(&feat, in, 3, 10.0f, 18.0f, 1.0f, 3);
        else
            err = ql_harris(&feat, in, 0, 1.0f, 1.0f, 0, 0.04f);
    }
    if (err == QL_SUCCESS) err = ql_get_features_num(&n, feat);
    if (err == QL_SUCCESS) err = ql_get_features_xpos(&x, feat);
    if (err == QL_SUCCESS) err = ql_get_features_ypos(&y, feat);
    /* One bright pixel is one corner, so FAST must report exactly one feature. An empty list is
       wrong for each of the three, and it also has to be caught before the first position is read. */
    if (err == QL_SUCCESS && (n < 1 || (which == 0 && n != 1))) err = WRONG_RESULT;
    if (err == QL_SUCCESS) {
        /* Room for every pixel: the read copies the whole array, and no
           detector returns more features than the image has pixels. */
        static float xs[24 * 24], ys[24 * 24];
        /* Comes before the reads, which copy as many values as the list has features into buffers
           of fixed size. */
        if (n > 24 * 24) err = WRONG_RESULT;
        if (err == QL_SUCCESS) err = ql_get_data_ptr(xs, x);
        if (err == QL_SUCCESS) err = ql_get_data_ptr(ys, y);
        if (err == QL_SUCCESS && which == 0 && (xs[0] != 12.0f || ys[0] != 11.0f))
            err = WRONG_RESULT;
        /* Tests each reported position against the image. x is the column and y the row, as the
           exact FAST check above shows with x = 12 and y = 11; here both dimensions are 24. */
        for (i = 0; err == QL_SUCCESS && i < n; ++i)
            if (xs[i] < 0.0f || xs[i] >= 24.0f || ys[i] < 0.0f || ys[i] >= 24.0f)
                err = WRONG_RESULT;
    }
    /* As in features_checked(), a failed release counts as a wrong result unless an earlier error
       is already recorded. feat is NULL when the detector failed. */
    if (feat && ql_release_features(feat) != QL_SUCCESS && err == QL_SUCCESS) err = WRONG_RESULT;
    if (in && ql_release_array(in) != QL_SUCCESS && err == QL_SUCCESS) err = WRONG_RESULT;
    return err;
}

/* The oriented binary features of a flat 64 x 64 f32 image: no corner, so
   an empty list and an empty descriptor array, both released. */
static ql_err orb_checked(void) {
    static float pixels[64 * 64];
    const dim_t dims[2] = {64, 64};
    ql_array in = NULL, desc = NULL;
    ql_features feat = NULL;
    /* The starting values, -1 features and extents of 1, are not what an empty result looks like,
       so outputs that are left unwritten do not pass. */
    dim_t n = -1, d0 = 1, d1 = 1, d2 = 1, d3 = 1;
    ql_err err = ql_create_array(&in, pixels, 2, dims, f32);
    if (err == QL_SUCCESS) err = ql_orb(&feat, &desc, in, 20.0f, 100, 1.5f, 4, false);
    if (err == QL_SUCCESS) err = ql_get_features_num(&n, feat);
    if (err == QL_SUCCESS) err = ql_get_dims(&d0, &d1, &d2, &d3, desc);
    /* No features and a descriptor array without elements are a success and not an error. Both
       handles must exist, since they are queried above and released below. */
    if (err == QL_SUCCESS && (n != 0 || d0 != 0 || d1 != 0)) err = WRONG_RESULT;
    if (feat && ql_release_features(feat) != QL_SUCCESS && err == QL_SUCCESS) err = WRONG_RESULT;
    ql_release_array(desc);
    ql_release_array(in);
    return err;
}

/* The list of single calls, as X(name, what it must give, expression). It is expanded twice: into
   the SIMPLE table, which takes the name and the wanted result, and into run_simple(), which takes
   the expression. Both walk the list in the same order, so position i means the same case in each,
   and a new case is added here alone. Expressions run in the child after make_fixtures(), so they
   may use the fixtures and DEVICES. Names start with the function called, since probe() prints
   them as they stand. */
#define SIMPLE_CASES(X)                                                                            \
    /* Array creation */                                                                           \
    X("ql_create_array null out", WANT_ERROR, ql_create_array(NULL, HOST, 2, DIMS_2X3, f32))       \
    X("ql_create_array null data", WANT_ERROR, ql_create_array(&OUT, NULL, 2, DIMS_2X3, f32))      \
    X("ql_create_array null dims", WANT_ERROR, ql_create_array(&OUT, HOST, 2, NULL, f32))          \
    X("ql_create_array ndims 0", WANT_ERROR, ql_create_array(&OUT, HOST, 0, DIMS_2X3, f32))        \
    X("ql_create_array ndims 5", WANT_ERROR, ql_create_array(&OUT, HOST, 5, DIMS_2X3, f32))        \
    X("ql_create_array negative extent", WANT_ERROR,                                               \
      ql_create_array(&OUT, HOST, 2, DIMS_NEG, f32))                                               \
    X("ql_create_array wrapping extents", WANT_ERROR,                                              \
      ql_create_array(&OUT, HOST, 4, DIMS_WRAP, f32))                                              \
    X("ql_create_array wrapping bytes", WANT_ERROR,                                                \
      ql_create_array(&OUT, HOST, 1, DIMS_BYTES_WRAP, f32))                                        \
    X("ql_create_array huge extent", WANT_ERROR, ql_create_array(&OUT, HOST, 1, DIMS_HUGE, f32))   \
    X("ql_create_array max extent", WANT_ERROR, ql_create_array(&OUT, HOST, 1, DIMS_MAX, f64))     \
    X("ql_create_array dtype 12", WANT_ERROR,                                                      \
      ql_create_array(&OUT, HOST, 2, DIMS_2X3, (ql_dtype)12))                                      \
    X("ql_create_array dtype -1", WANT_ERROR,                                                      \
      ql_create_array(&OUT, HOST, 2, DIMS_2X3, (ql_dtype)-1))                                      \
    X("ql_create_handle null out", WANT_ERROR, ql_create_handle(NULL, 2, DIMS_2X3, f32))           \
    X("ql_create_handle null dims", WANT_ERROR, ql_create_handle(&OUT, 2, NULL, f32))              \
    X("ql_create_handle ndims 5", WANT_ERROR, ql_create_handle(&OUT, 5, DIMS_2X3, f32))            \
    X("ql_create_handle negative extent", WANT_ERROR, ql_create_handle(&OUT, 2, DIMS_NEG, f32))    \
    X("ql_create_handle wrapping extents", WANT_ERROR, ql_create_handle(&OUT, 4, DIMS_WRAP, f32))  \
    X("ql_create_handle wrapping bytes", WANT_ERROR,                                               \
      ql_create_handle(&OUT, 1, DIMS_BYTES_WRAP, f32))                                             \
    X("ql_create_handle huge extent", WANT_ERROR, ql_create_handle(&OUT, 1, DIMS_HUGE, f32))       \
    X("ql_create_handle max extent", WANT_ERROR, ql_create_handle(&OUT, 1, DIMS_MAX, c64))         \
    X("ql_create_handle dtype 12", WANT_ERROR, ql_create_handle(&OUT, 2, DIMS_2X3, (ql_dtype)12))  \
    X("ql_create_handle dtype -1", WANT_ERROR, ql_create_handle(&OUT, 2, DIMS_2X3, (ql_dtype)-1))  \
    X("ql_create_handle dtype INT_MIN", WANT_ERROR,                                                \
      ql_create_handle(&OUT, 2, DIMS_2X3, (ql_dtype)INT32_MIN))                                    \
    X("ql_create_handle empty, strides overflow", WANT_ERROR,                                      \
      ql_create_handle(&OUT, 3, DIMS_EMPTY_WIDE, f32))                                             \
    X("ql_copy_array null out", WANT_ERROR, ql_copy_array(NULL, F))                                \
    X("ql_copy_array null in", WANT_ERROR, ql_copy_array(&OUT, NULL))                              \
    X("ql_retain_array null out", WANT_ERROR, ql_retain_array(NULL, F))                            \
    X("ql_retain_array null in", WANT_ERROR, ql_retain_array(&OUT, NULL))                          \
    X("ql_release_array null", WANT_SUCCESS, release_null())                                       \
    /* Reading and writing data */                                                                 \
    X("ql_get_data_ptr null data", WANT_ERROR, ql_get_data_ptr(NULL, F))                           \
    X("ql_get_data_ptr null array", WANT_ERROR, ql_get_data_ptr(HOST, NULL))                       \
    X("ql_write_array null array", WANT_ERROR, ql_write_array(NULL, HOST, 4, qlHost))              \
    X("ql_write_array null data", WANT_ERROR, ql_write_array(F, NULL, 4, qlHost))                  \
    X("ql_write_array null device data", WANT_ERROR, ql_write_array(F, NULL, 4, qlDevice))         \
    X("ql_write_array too many bytes", WANT_ERROR, ql_write_array(F, HOST, 25, qlHost))            \
    X("ql_write_array SIZE_MAX bytes", WANT_ERROR, ql_write_array(F, HOST, SIZE_MAX, qlHost))      \
    X("ql_write_array SIZE_MAX device bytes", WANT_ERROR,                                          \
      ql_write_array(F, HOST, SIZE_MAX, qlDevice))                                                 \
    X("ql_get_data_ref_count null out", WANT_ERROR, ql_get_data_ref_count(NULL, F))                \
    X("ql_get_data_ref_count null in", WANT_ERROR,                                                 \
      ql_get_data_ref_count((int *)(void *)HOST, NULL))                                            \
    /* Descriptor queries */                                                                       \
    X("ql_get_dims null d0", WANT_ERROR,                                                           \
      ql_get_dims(NULL, (dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, F))                           \
    X("ql_get_dims null d3", WANT_ERROR,                                                           \
      ql_get_dims((dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, NULL, F))                           \
    X("ql_get_dims null array", WANT_ERROR,                                                        \
      ql_get_dims((dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, NULL))               \
    X("ql_get_elements null out", WANT_ERROR, ql_get_elements(NULL, F))                            \
    X("ql_get_elements null array", WANT_ERROR, ql_get_elements((dim_t *)HOST, NULL))              \
    X("ql_get_numdims null out", WANT_ERROR, ql_get_numdims(NULL, F))                              \
    X("ql_get_numdims null array", WANT_ERROR, ql_get_numdims((unsigned *)HOST, NULL))             \
    X("ql_get_type null out", WANT_ERROR, ql_get_type(NULL, F))                                    \
    X("ql_get_type null array", WANT_ERROR, ql_get_type((ql_dtype *)HOST, NULL))                   \
    /* Strided arrays and raw access */                                                            \
    X("ql_create_strided_array null out", WANT_ERROR,                                              \
      ql_create_strided_array(NULL, HOST, 0, 2, DIMS_2X3, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array null data", WANT_ERROR,                                             \
      ql_create_strided_array(&OUT, NULL, 0, 2, DIMS_2X3, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array null device data", WANT_ERROR,                                      \
      ql_create_strided_array(&OUT, NULL, 0, 2, DIMS_2X3, STRIDES_DENSE, f32, qlDevice))           \
    X("ql_create_strided_array negative offset", WANT_ERROR,                                       \
      ql_create_strided_array(&OUT, HOST, -1, 2, DIMS_2X3, STRIDES_DENSE, f32, qlHost))            \
    X("ql_create_strided_array ndims 0", WANT_ERROR,                                               \
      ql_create_strided_array(&OUT, HOST, 0, 0, DIMS_2X3, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array ndims 5", WANT_ERROR,                                               \
      ql_create_strided_array(&OUT, HOST, 0, 5, DIMS_2X3, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array null dims", WANT_ERROR,                                             \
      ql_create_strided_array(&OUT, HOST, 0, 2, NULL, STRIDES_DENSE, f32, qlHost))                 \
    X("ql_create_strided_array null strides", WANT_ERROR,                                          \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_2X3, NULL, f32, qlHost))                      \
    X("ql_create_strided_array first stride 2", WANT_ERROR,                                        \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_2X3, STRIDES_FIRST, f32, qlHost))             \
    X("ql_create_strided_array negative stride", WANT_ERROR,                                       \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_2X3, STRIDES_NEG, f32, qlHost))               \
    X("ql_create_strided_array negative extent", WANT_ERROR,                                       \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_NEG, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array wrapping extents", WANT_ERROR,                                      \
      ql_create_strided_array(&OUT, HOST, 0, 4, DIMS_WRAP, STRIDES_DENSE, f32, qlHost))            \
    X("ql_create_strided_array wrapping bytes", WANT_ERROR,                                        \
      ql_create_strided_array(&OUT, HOST, 0, 1, DIMS_BYTES_WRAP, STRIDES_DENSE, f32, qlHost))      \
    X("ql_create_strided_array huge extent", WANT_ERROR,                                           \
      ql_create_strided_array(&OUT, HOST, 0, 1, DIMS_HUGE, STRIDES_DENSE, f32, qlHost))            \
    X("ql_create_strided_array max extent", WANT_ERROR,                                            \
      ql_create_strided_array(&OUT, HOST, 0, 1, DIMS_MAX, STRIDES_DENSE, f32, qlHost))             \
    X("ql_create_strided_array dtype 12", WANT_ERROR,                                              \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_2X3, STRIDES_DENSE, (ql_dtype)12, qlHost))    \
    X("ql_create_strided_array dtype -1", WANT_ERROR,                                              \
      ql_create_strided_array(&OUT, HOST, 0, 2, DIMS_2X3, STRIDES_DENSE, (ql_dtype)-1, qlHost))    \
    X("ql_get_offset null out", WANT_ERROR, ql_get_offset(NULL, F))                                \
    X("ql_get_offset null array", WANT_ERROR, ql_get_offset((dim_t *)HOST, NULL))                  \
    X("ql_get_strides null s0", WANT_ERROR,                                                        \
      ql_get_strides(NULL, (dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, F))                        \
    X("ql_get_strides null s2", WANT_ERROR,                                                        \
      ql_get_strides((dim_t *)HOST, (dim_t *)HOST, NULL, (dim_t *)HOST, F))                        \
    X("ql_get_strides null array", WANT_ERROR,                                                     \
      ql_get_strides((dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, (dim_t *)HOST, NULL))            \
    X("ql_get_raw_ptr null out", WANT_ERROR, ql_get_raw_ptr(NULL, F))                              \
    X("ql_get_raw_ptr null array", WANT_ERROR, ql_get_raw_ptr((void **)HOST, NULL))                \
    X("ql_example_function null out", WANT_ERROR, ql_example_function(NULL, F, 0))                 \
    X("ql_example_function null in", WANT_ERROR, ql_example_function(&OUT, NULL, 0))               \
    X("ql_example_function four dims", WANT_ERROR, ql_example_function(&OUT, Q, 0))                \
    X("ql_example_function s64", WANT_ERROR, ql_example_function(&OUT, L, 0))                      \
    X("ql_cast null out", WANT_ERROR, ql_cast(NULL, F, f64))                                       \
    X("ql_cast null in", WANT_ERROR, ql_cast(&OUT, NULL, f64))                                     \
    X("ql_cast dtype 12", WANT_ERROR, ql_cast(&OUT, F, (ql_dtype)12))                              \
    X("ql_cast dtype -1", WANT_ERROR, ql_cast(&OUT, F, (ql_dtype)-1))                              \
    X("ql_cast complex to real", WANT_ERROR, ql_cast(&OUT, C, f32))                                \
    /* Devices and backends */                                                                     \
    X("ql_info_string null out", WANT_ERROR, ql_info_string(NULL, false))                          \
    X("ql_device_info null buffers", WANT_ERROR, ql_device_info(NULL, NULL, NULL, NULL))           \
    X("ql_device_info null name", WANT_ERROR,                                                      \
      ql_device_info(NULL, LONG_MSG, LONG_MSG + 100, LONG_MSG + 200))                              \
    X("ql_device_info null compute", WANT_ERROR,                                                   \
      ql_device_info(LONG_MSG, LONG_MSG + 100, LONG_MSG + 200, NULL))                              \
    X("ql_get_device_count null out", WANT_ERROR, ql_get_device_count(NULL))                       \
    X("ql_get_dbl_support null out", WANT_ERROR, ql_get_dbl_support(NULL, 0))                      \
    X("ql_get_dbl_support device -5", WANT_NO_CRASH, ql_get_dbl_support((bool *)(void *)HOST, -5)) \
    X("ql_get_dbl_support device count", WANT_NO_CRASH,                                            \
      ql_get_dbl_support((bool *)(void *)HOST, DEVICES))                                           \
    X("ql_set_device -1", WANT_ERROR, ql_set_device(-1))                                           \
    X("ql_set_device count", WANT_ERROR, ql_set_device(DEVICES))                                   \
    X("ql_set_device INT_MAX", WANT_ERROR, ql_set_device(0x7fffffff))                              \
    X("ql_get_device null out", WANT_ERROR, ql_get_device(NULL))                                   \
    X("ql_sync -2", WANT_ERROR, ql_sync(-2))                                                       \
    X("ql_sync count", WANT_ERROR, ql_sync(DEVICES))                                               \
    X("ql_eval null", WANT_ERROR, ql_eval(NULL))                                                   \
    X("ql_get_backend_id null out", WANT_ERROR, ql_get_backend_id(NULL, F))                        \
    X("ql_get_backend_id null array", WANT_ERROR,                                                  \
      ql_get_backend_id((ql_backend *)(void *)HOST, NULL))                                         \
    X("ql_get_device_id null out", WANT_ERROR, ql_get_device_id(NULL, F))                          \
    X("ql_get_device_id null array", WANT_ERROR, ql_get_device_id((int *)(void *)HOST, NULL))      \
    X("ql_get_active_backend null out", WANT_ERROR, ql_get_active_backend(NULL))                   \
    X("ql_get_available_backends null out", WANT_ERROR, ql_get_available_backends(NULL))           \
    X("ql_get_backend_count null out", WANT_ERROR, ql_get_backend_count(NULL))                     \
    X("ql_set_backend cpu", WANT_ERROR, ql_set_backend(QL_BACKEND_CPU))                            \
    X("ql_set_backend 99", WANT_ERROR, ql_set_backend((ql_backend)99))                             \
    X("ql_set_backend -1", WANT_ERROR, ql_set_backend((ql_backend)-1))                             \
    /* Memory */                                                                                   \
    X("ql_alloc_device null out", WANT_ERROR, ql_alloc_device(NULL, 16))                           \
    X("ql_alloc_device negative bytes", WANT_ERROR, ql_alloc_device((void **)HOST, -1))            \
    X("ql_alloc_device huge bytes", WANT_ERROR, ql_alloc_device((void **)HOST, 1LL << 62))         \
    X("ql_alloc_device max bytes", WANT_ERROR, ql_alloc_device((void **)HOST, INT64_MAX))          \
    X("ql_alloc_pinned null out", WANT_ERROR, ql_alloc_pinned(NULL, 16))                           \
    X("ql_alloc_pinned negative bytes", WANT_ERROR, ql_alloc_pinned((void **)HOST, -1))            \
    X("ql_alloc_pinned huge bytes", WANT_ERROR, ql_alloc_pinned((void **)HOST, 1LL << 62))         \
    X("ql_alloc_pinned max bytes", WANT_ERROR, ql_alloc_pinned((void **)HOST, INT64_MAX))          \
    X("ql_alloc_host null out", WANT_ERROR, ql_alloc_host(NULL, 16))                               \
    X("ql_alloc_host negative bytes", WANT_ERROR, ql_alloc_host((void **)HOST, -1))                \
    X("ql_alloc_host huge bytes", WANT_NO_CRASH, ql_alloc_host((void **)HOST, 1LL << 62))          \
    X("ql_free_device null", WANT_SUCCESS, ql_free_device(NULL))                                   \
    X("ql_free_pinned null", WANT_SUCCESS, ql_free_pinned(NULL))                                   \
    X("ql_free_host null", WANT_SUCCESS, ql_free_host(NULL))                                       \
    X("ql_device_array null out", WANT_ERROR, ql_device_array(NULL, HOST, 2, DIMS_2X3, f32))       \
    X("ql_device_array null data", WANT_ERROR, ql_device_array(&OUT, NULL, 2, DIMS_2X3, f32))      \
    X("ql_device_array null dims", WANT_ERROR, ql_device_array(&OUT, HOST, 2, NULL, f32))          \
    X("ql_device_array ndims 0", WANT_ERROR, ql_device_array(&OUT, HOST, 0, DIMS_2X3, f32))        \
    X("ql_device_array ndims 5", WANT_ERROR, ql_device_array(&OUT, HOST, 5, DIMS_2X3, f32))        \
    X("ql_device_array negative extent", WANT_ERROR,                                               \
      ql_device_array(&OUT, HOST, 2, DIMS_NEG, f32))                                               \
    X("ql_device_array wrapping extents", WANT_ERROR,                                              \
      ql_device_array(&OUT, HOST, 4, DIMS_WRAP, f32))                                              \
    X("ql_device_array wrapping bytes", WANT_ERROR,                                                \
      ql_device_array(&OUT, HOST, 1, DIMS_BYTES_WRAP, f32))                                        \
    X("ql_device_array dtype 12", WANT_ERROR,                                                      \
      ql_device_array(&OUT, HOST, 2, DIMS_2X3, (ql_dtype)12))                                      \
    X("ql_device_array dtype -1", WANT_ERROR,                                                      \
      ql_device_array(&OUT, HOST, 2, DIMS_2X3, (ql_dtype)-1))                                      \
    X("ql_get_device_ptr null out", WANT_ERROR, ql_get_device_ptr(NULL, F))                        \
    X("ql_get_device_ptr null array", WANT_ERROR, ql_get_device_ptr((void **)HOST, NULL))          \
    X("ql_lock_array null", WANT_ERROR, ql_lock_array(NULL))                                       \
    X("ql_unlock_array null", WANT_ERROR, ql_unlock_array(NULL))                                   \
    X("ql_lock_device_ptr null", WANT_ERROR, ql_lock_device_ptr(NULL))                             \
    X("ql_unlock_device_ptr null", WANT_ERROR, ql_unlock_device_ptr(NULL))                         \
    X("ql_device_gc", WANT_SUCCESS, ql_device_gc())                                                \
    X("ql_device_mem_info null pointers", WANT_SUCCESS, device_mem_info_nulls())                   \
    X("ql_get_mem_step_size null out", WANT_ERROR, ql_get_mem_step_size(NULL))                     \
    X("ql_set_mem_step_size 0 then alloc", WANT_NO_CRASH, zero_step_then_alloc())                  \
    X("ql_set_mem_step_size SIZE_MAX", WANT_NO_CRASH, ql_set_mem_step_size(SIZE_MAX))              \
    X("ql_print_mem_info null msg", WANT_SUCCESS, ql_print_mem_info(NULL, -1))                     \
    X("ql_print_mem_info long msg", WANT_ERROR, ql_print_mem_info(LONG_MSG, -1))                   \
    X("ql_print_mem_info device -2", WANT_ERROR, ql_print_mem_info("probe", -2))                   \
    X("ql_print_mem_info device count", WANT_ERROR, ql_print_mem_info("probe", DEVICES))           \
    /* Shape and data movement */                                                                  \
    X("ql_moddims null dims", WANT_ERROR, ql_moddims(&OUT, F, 2, NULL))                            \
    X("ql_moddims other count", WANT_ERROR, ql_moddims(&OUT, F, 1, DIMS_2X3))                      \
    X("ql_moddims negative extents", WANT_ERROR, ql_moddims(&OUT, F, 2, DIMS_NEG))                 \
    X("ql_moddims wrapping extents", WANT_ERROR, ql_moddims(&OUT, F, 4, DIMS_WRAP))                \
    X("ql_flat null in", WANT_ERROR, ql_flat(&OUT, NULL))                                          \
    X("ql_flip dim past the array", WANT_SUCCESS, ql_flip(&OUT, F, 4000000000u))                   \
    X("ql_join null second", WANT_ERROR, ql_join(&OUT, 0, F, NULL))                                \
    X("ql_join dim -1", WANT_ERROR, ql_join(&OUT, -1, F, F))                                       \
    X("ql_join types differ", WANT_ERROR, ql_join(&OUT, 0, F, I))                                  \
    X("ql_join extents differ", WANT_ERROR, ql_join(&OUT, 0, F, G))                                \
    X("ql_join_many null inputs", WANT_ERROR, ql_join_many(&OUT, 0, 2, NULL))                      \
    X("ql_join_many eleven inputs", WANT_ERROR, join_many_count(11))                               \
    X("ql_tile count 0", WANT_ERROR, ql_tile(&OUT, F, 2, 0, 1, 1))                                 \
    X("ql_tile wrapping counts", WANT_ERROR,                                                       \
      ql_tile(&OUT, F, 4294967295u, 4294967295u, 4294967295u, 4294967295u))                        \
    X("ql_tile huge counts", WANT_ERROR, ql_tile(&OUT, Q, 4294967295u, 4294967295u, 2, 1))         \
    X("ql_reorder repeated dim", WANT_ERROR, ql_reorder(&OUT, Q, 0, 0, 2, 3))                      \
    X("ql_reorder dim 4", WANT_ERROR, ql_reorder(&OUT, Q, 0, 1, 2, 4))                             \
    X("ql_shift extreme amounts", WANT_SUCCESS, ql_shift(&OUT, Q, INT32_MIN, INT32_MAX, -1, 7))    \
    X("ql_transpose null in", WANT_ERROR, ql_transpose(&OUT, NULL, true))                          \
    X("ql_transpose_inplace not square", WANT_ERROR, ql_transpose_inplace(F, true))                \
    X("ql_select null out", WANT_ERROR, ql_select(NULL, F, F, F))                                  \
    X("ql_select f32 cond", WANT_ERROR, ql_select(&OUT, F, F, F))                                  \
    X("ql_select types differ", WANT_ERROR, ql_select(&OUT, F, F, D))                              \
    X("ql_select_scalar_l f32 cond", WANT_ERROR, ql_select_scalar_l(&OUT, F, 1.0, F))              \
    X("ql_replace f32 cond", WANT_ERROR, ql_replace(F, F, F))                                      \
    X("ql_replace_scalar null a", WANT_ERROR, ql_replace_scalar(NULL, F, 1.0))                     \
    /* Constants, generators and derived arrays */                                                 \
    X("ql_constant wrapping extents", WANT_ERROR, ql_constant(&OUT, 1, 4, DIMS_WRAP, f32))         \
    X("ql_constant bad type", WANT_ERROR, ql_constant(&OUT, 1, 2, DIMS_2X3, (ql_dtype)12))         \
    X("ql_identity null out", WANT_ERROR, ql_identity(NULL, 2, DIMS_2X3, f32))                     \
    X("ql_identity wrapping bytes", WANT_ERROR, ql_identity(&OUT, 1, DIMS_BYTES_WRAP, f32))        \
    X("ql_range null dims", WANT_ERROR, ql_range(&OUT, 2, NULL, 0, f32))                           \
    X("ql_range dimension 4", WANT_ERROR, ql_range(&OUT, 2, DIMS_2X3, 4, f32))                     \
    X("ql_iota tiles wrap", WANT_ERROR, ql_iota(&OUT, 4, DIMS_WRAP, 4, DIMS_WRAP, s32))            \
    X("ql_iota null tiles", WANT_ERROR, ql_iota(&OUT, 2, DIMS_2X3, 2, NULL, s32))                  \
    X("ql_randu huge", WANT_ERROR, ql_randu(&OUT, 1, DIMS_MAX, f32))                               \
    X("ql_randn integer type", WANT_ERROR, ql_randn(&OUT, 2, DIMS_2X3, s32))                       \
    X("ql_get_seed null out", WANT_ERROR, ql_get_seed(NULL))                                       \
    X("ql_diag_create null array", WANT_ERROR, ql_diag_create(&OUT, NULL, 0))                      \
    X("ql_diag_create four dims", WANT_ERROR, ql_diag_create(&OUT, Q, 0))                          \
    X("ql_diag_create most negative num", WANT_NO_CRASH, ql_diag_create(&OUT, F, INT32_MIN))       \
    X("ql_diag_extract outside", WANT_ERROR, ql_diag_extract(&OUT, F, 3))                          \
    X("ql_diag_extract most negative num", WANT_ERROR, ql_diag_extract(&OUT, F, INT32_MIN))        \
    X("ql_lower null out", WANT_ERROR, ql_lower(NULL, F, true))                                    \
    X("ql_upper null array", WANT_ERROR, ql_upper(&OUT, NULL, false))                              \
    X("ql_diff1 dimension 4", WANT_ERROR, ql_diff1(&OUT, F, 4))                                    \
    X("ql_diff2 too short", WANT_ERROR, ql_diff2(&OUT, F, 0))                                      \
    X("ql_diff1 null array", WANT_ERROR, ql_diff1(&OUT, NULL, 0))                                  \
    /* Statistics */                                                                               \
    X("ql_mean null out", WANT_ERROR, ql_mean(NULL, F, 0))                                         \
    X("ql_mean null in", WANT_ERROR, ql_mean(&OUT, NULL, 0))                                       \
    X("ql_mean dim 4", WANT_ERROR, ql_mean(&OUT, F, 4))                                            \
    X("ql_mean_weighted null weights", WANT_ERROR, ql_mean_weighted(&OUT, F, NULL, 0))             \
    X("ql_mean_weighted s32 weights", WANT_ERROR, ql_mean_weighted(&OUT, F, I, 0))                 \
    X("ql_mean_weighted zero weights", WANT_ERROR, ql_mean_weighted(&OUT, F, F, 0))                \
    X("ql_mean_all null real", WANT_ERROR, ql_mean_all(NULL, NULL, F))                             \
    X("ql_mean_all c32 null imag", WANT_ERROR, ql_mean_all((double *)(void *)HOST, NULL, C))       \
    X("ql_mean_all_weighted other extents", WANT_ERROR,                                            \
      ql_mean_all_weighted((double *)(void *)HOST, NULL, F, G))                                    \
    X("ql_var dim -1", WANT_ERROR, ql_var(&OUT, F, true, -1))                                      \
    X("ql_var_all null in", WANT_ERROR, ql_var_all((double *)(void *)HOST, NULL, NULL, true))      \
    X("ql_var_weighted zero weights", WANT_ERROR, ql_var_weighted(&OUT, F, D, 1))                  \
    X("ql_var_all_weighted zero weights", WANT_ERROR,                                              \
      ql_var_all_weighted((double *)(void *)HOST, NULL, F, F))                                     \
    X("ql_stdev c32", WANT_ERROR, ql_stdev(&OUT, C, 0))                                            \
    X("ql_stdev_all c32", WANT_ERROR, ql_stdev_all((double *)(void *)HOST, NULL, C))               \
    X("ql_cov four dimensions", WANT_ERROR, ql_cov(&OUT, Q, Q, true))                              \
    X("ql_cov other shapes", WANT_ERROR, ql_cov(&OUT, F, G, true))                                 \
    X("ql_cov c32", WANT_ERROR, ql_cov(&OUT, C, C, true))                                          \
    X("ql_corrcoef other types", WANT_ERROR, ql_corrcoef((double *)(void *)HOST, NULL, F, D))      \
    X("ql_corrcoef null real", WANT_ERROR, ql_corrcoef(NULL, NULL, F, F))                          \
    X("ql_median s64", WANT_ERROR, ql_median(&OUT, L, 0))                                          \
    X("ql_median_all null in", WANT_ERROR, ql_median_all((double *)(void *)HOST, NULL, NULL))      \
    /* Signal processing */                                                                        \
    X("ql_convolve1 null out", WANT_ERROR,                                                         \
      ql_convolve1(NULL, F, F, QL_CONV_DEFAULT, QL_CONV_SPATIAL))                                  \
    X("ql_convolve1 batch extents 3 and 2", WANT_ERROR,                                            \
      ql_convolve1(&OUT, F, G, QL_CONV_DEFAULT, QL_CONV_SPATIAL))                                  \
    X("ql_convolve1 expanded", WANT_SUCCESS, convolve_checked(1))                                  \
    X("ql_convolve2 null filter", WANT_ERROR,                                                      \
      ql_convolve2(&OUT, F, NULL, QL_CONV_DEFAULT, QL_CONV_AUTO))                                  \
    X("ql_convolve2 unknown domain", WANT_NO_CRASH,                                                \
      ql_convolve2(&OUT, H, F, (ql_conv_mode)7, (ql_conv_domain)-5))                               \
    X("ql_convolve2 of ones", WANT_SUCCESS, convolve_checked(2))                                   \
    X("ql_convolve3 two-dimensional filter", WANT_ERROR,                                           \
      ql_convolve3(&OUT, Q, F, QL_CONV_DEFAULT, QL_CONV_SPATIAL))                                  \
    X("ql_convolve3 expanded", WANT_SUCCESS, convolve_checked(3))                                  \
    X("ql_approx1 integer input", WANT_ERROR, ql_approx1(&OUT, L, F, QL_INTERP_LINEAR, 0.f))       \
    X("ql_approx1 bilinear", WANT_ERROR, ql_approx1(&OUT, F, F, QL_INTERP_BILINEAR, 0.f))          \
    X("ql_approx1 linear", WANT_SUCCESS, approx_checked(0))                                        \
    X("ql_approx2 positions differ", WANT_ERROR, ql_approx2(&OUT, F, F, G, QL_INTERP_LINEAR, 0.f)) \
    X("ql_approx2 nearest", WANT_SUCCESS, approx_checked(1))                                       \
    X("ql_fir null out", WANT_ERROR, ql_fir(NULL, F, F))                                           \
    X("ql_fir of ones", WANT_SUCCESS, filter_checked(0))                                           \
    X("ql_iir types differ", WANT_ERROR, ql_iir(&OUT, F, L, F))                                    \
    X("ql_iir impulse", WANT_SUCCESS, filter_checked(1))                                           \
    X("ql_fft_convolve1 null out", WANT_ERROR, ql_fft_convolve1(NULL, F, F, QL_CONV_DEFAULT))      \
    X("ql_fft_convolve1 batch extents 3 and 2", WANT_ERROR,                                        \
      ql_fft_convolve1(&OUT, F, G, QL_CONV_DEFAULT))                                               \
    X("ql_fft_convolve1 expanded", WANT_SUCCESS, convolve_checked(5))                              \
    X("ql_fft_convolve2 null filter", WANT_ERROR,                                                  \
      ql_fft_convolve2(&OUT, F, NULL, QL_CONV_DEFAULT))                                            \
    X("ql_fft_convolve2 of ones", WANT_SUCCESS, convolve_checked(6))                               \
    X("ql_fft_convolve3 two-dimensional filter", WANT_ERROR,                                       \
      ql_fft_convolve3(&OUT, Q, F, QL_CONV_DEFAULT))                                               \
    X("ql_fft_convolve3 expanded", WANT_SUCCESS, convolve_checked(7))                              \
    X("ql_convolve2_sep matrix filter", WANT_ERROR,                                                \
      ql_convolve2_sep(&OUT, F, F, H, QL_CONV_DEFAULT))                                            \
    X("ql_convolve2_sep null signal", WANT_ERROR,                                                  \
      ql_convolve2_sep(&OUT, F, F, NULL, QL_CONV_DEFAULT))                                         \
    X("ql_convolve2_sep of ones", WANT_SUCCESS, convolve_checked(4))                               \
    X("ql_fft null out", WANT_ERROR, ql_fft(NULL, F, 1.0, 0))                                      \
    X("ql_fft s32", WANT_ERROR, ql_fft(&OUT, I, 1.0, 0))                                           \
    X("ql_fft huge length", WANT_NO_CRASH, ql_fft(&OUT, F, 1.0, 1LL << 40))                        \
    X("ql_fft2 null in", WANT_ERROR, ql_fft2(&OUT, NULL, 1.0, 0, 0))                               \
    X("ql_fft3 two dimensions", WANT_ERROR, ql_fft3(&OUT, F, 1.0, 0, 0, 0))                        \
    X("ql_ifft s64", WANT_ERROR, ql_ifft(&OUT, L, 1.0, 0))                                         \
    X("ql_ifft2 null out", WANT_ERROR, ql_ifft2(NULL, C, 1.0, 0, 0))                               \
    X("ql_ifft3 two dimensions", WANT_ERROR, ql_ifft3(&OUT, C, 1.0, 2, 3, 4))                      \
    X("ql_fft_inplace f32", WANT_ERROR, ql_fft_inplace(F, 1.0))                                    \
    X("ql_fft2_inplace null", WANT_ERROR, ql_fft2_inplace(NULL, 1.0))                              \
    X("ql_fft3_inplace two dimensions", WANT_ERROR, ql_fft3_inplace(C, 1.0))                       \
    X("ql_ifft_inplace s32", WANT_ERROR, ql_ifft_inplace(I, 1.0))                                  \
    X("ql_ifft2_inplace f64", WANT_ERROR, ql_ifft2_inplace(D, 1.0))                                \
    X("ql_ifft3_inplace four dimensions f32", WANT_ERROR, ql_ifft3_inplace(Q, 1.0))                \
    X("ql_fft_r2c c32", WANT_ERROR, ql_fft_r2c(&OUT, C, 1.0, 0))                                   \
    X("ql_fft2_r2c null out", WANT_ERROR, ql_fft2_r2c(NULL, F, 1.0, 0, 0))                         \
    X("ql_fft3_r2c two dimensions", WANT_ERROR, ql_fft3_r2c(&OUT, D, 1.0, 0, 0, 0))                \
    X("ql_fft_c2r f64", WANT_ERROR, ql_fft_c2r(&OUT, D, 1.0, false))                               \
    X("ql_fft2_c2r null in", WANT_ERROR, ql_fft2_c2r(&OUT, NULL, 1.0, true))                       \
    X("ql_fft3_c2r two dimensions", WANT_ERROR, ql_fft3_c2r(&OUT, C, 1.0, false))                  \
    /* Geometric image transforms */                                                               \
    X("ql_resize null out", WANT_ERROR, ql_resize(NULL, F, 2, 2, QL_INTERP_NEAREST))               \
    X("ql_resize linear", WANT_ERROR, ql_resize(&OUT, F, 2, 2, QL_INTERP_LINEAR))                  \
    X("ql_resize zero size", WANT_ERROR, ql_resize(&OUT, F, 0, 2, QL_INTERP_NEAREST))              \
    X("ql_resize huge size", WANT_NO_CRASH, ql_resize(&OUT, F, 1LL << 40, 1, QL_INTERP_NEAREST))   \
    X("ql_resize bilinear", WANT_SUCCESS, geometry_checked(0))                                     \
    X("ql_rotate null in", WANT_ERROR, ql_rotate(&OUT, NULL, 1.0f, false, QL_INTERP_NEAREST))      \
    X("ql_rotate method 3", WANT_ERROR, ql_rotate(&OUT, F, 1.0f, false, (ql_interp_type)3))        \
    X("ql_rotate half turn", WANT_SUCCESS, geometry_checked(1))                                    \
    X("ql_transform s32 matrix", WANT_ERROR,                                                       \
      ql_transform(&OUT, F, I, 0, 0, QL_INTERP_NEAREST, true))                                     \
    X("ql_transform 3 x 2 image as matrix", WANT_ERROR,                                            \
      ql_transform(&OUT, Q, G, 0, 0, QL_INTERP_NEAREST, true))                                     \
    X("ql_transform negative size", WANT_ERROR,                                                    \
      ql_transform(&OUT, F, G, -2, -3, QL_INTERP_NEAREST, true))                                   \
    X("ql_transform shift", WANT_SUCCESS, geometry_checked(2))                                     \
    X("ql_translate null out", WANT_ERROR, ql_translate(NULL, F, 1, 1, 0, 0, QL_INTERP_NEAREST))   \
    X("ql_translate shift", WANT_SUCCESS, geometry_checked(3))                                     \
    X("ql_scale zero factor", WANT_ERROR, ql_scale(&OUT, F, 0, 1, 0, 0, QL_INTERP_NEAREST))        \
    X("ql_scale identity", WANT_SUCCESS, geometry_checked(4))                                      \
    X("ql_skew null in", WANT_ERROR, ql_skew(&OUT, NULL, 0, 0, 0, 0, QL_INTERP_NEAREST, false))    \
    X("ql_skew identity", WANT_SUCCESS, geometry_checked(5))                                       \
    X("ql_transform_coordinates 2 x 3", WANT_ERROR, ql_transform_coordinates(&OUT, F, 1, 1))       \
    X("ql_transform_coordinates corners", WANT_SUCCESS, geometry_checked(6))                       \
    X("ql_unwrap zero stride", WANT_ERROR, ql_unwrap(&OUT, F, 1, 1, 0, 1, 0, 0, true))             \
    X("ql_unwrap pixels", WANT_SUCCESS, geometry_checked(7))                                       \
    X("ql_wrap negative padding", WANT_ERROR, ql_wrap(&OUT, F, 2, 2, 1, 1, 1, 1, -1, 0, true))     \
    X("ql_wrap negative size", WANT_ERROR, ql_wrap(&OUT, F, -2, -3, 1, 1, 1, 1, 0, 0, true))       \
    X("ql_wrap back", WANT_SUCCESS, geometry_checked(8))                                           \
    /* Image processing */                                                                         \
    X("ql_rgb2hsv two dimensions", WANT_ERROR, ql_rgb2hsv(&OUT, F))                                \
    X("ql_rgb2hsv of red", WANT_SUCCESS, color_checked(0))                                         \
    X("ql_hsv2rgb two planes", WANT_ERROR, ql_hsv2rgb(&OUT, Q))                                    \
    X("ql_hsv2rgb of hue 0", WANT_SUCCESS, color_checked(1))                                       \
    X("ql_rgb2gray two dimensions", WANT_ERROR, ql_rgb2gray(&OUT, F, 1, 1, 1))                     \
    X("ql_rgb2gray of a pixel", WANT_SUCCESS, color_checked(2))                                    \
    X("ql_gray2rgb c32", WANT_ERROR, ql_gray2rgb(&OUT, C, 1, 1, 1))                                \
    X("ql_gray2rgb of a pixel", WANT_SUCCESS, color_checked(3))                                    \
    X("ql_rgb2ycbcr s32", WANT_ERROR, ql_rgb2ycbcr(&OUT, I, QL_YCC_601))                           \
    X("ql_rgb2ycbcr of black", WANT_SUCCESS, color_checked(4))                                     \
    X("ql_ycbcr2rgb two planes", WANT_ERROR, ql_ycbcr2rgb(&OUT, Q, QL_YCC_601))                    \
    X("ql_ycbcr2rgb of black", WANT_SUCCESS, color_checked(5))                                     \
    X("ql_color_space HSV to grey", WANT_ERROR, ql_color_space(&OUT, F, QL_GRAY, QL_HSV))          \
    X("ql_color_space target 4", WANT_ERROR, ql_color_space(&OUT, F, (ql_cspace_t)4, QL_RGB))      \
    X("ql_color_space RGB to HSV", WANT_SUCCESS, color_checked(6))                                 \
    X("ql_histogram no bins", WANT_ERROR, ql_histogram(&OUT, F, 0, 0, 1))                          \
    X("ql_histogram c32", WANT_ERROR, ql_histogram(&OUT, C, 10, 0, 1))                             \
    X("ql_histogram of V", WANT_SUCCESS, histogram_checked(0))                                     \
    X("ql_hist_equal f32 histogram", WANT_ERROR, ql_hist_equal(&OUT, F, F))                        \
    X("ql_hist_equal of a ramp", WANT_SUCCESS, histogram_checked(1))                               \
    X("ql_match_template NCC", WANT_ERROR, ql_match_template(&OUT, F, F, QL_NCC))                  \
    X("ql_match_template other types", WANT_ERROR, ql_match_template(&OUT, F, D, QL_SAD))          \
    X("ql_match_template of V", WANT_SUCCESS, match_checked())                                     \
    X("ql_regions of an f32 image", WANT_ERROR, ql_regions(&OUT, F, QL_CONNECTIVITY_4, f32))       \
    X("ql_regions 4-connected", WANT_SUCCESS, regions_checked(0))                                  \
    X("ql_regions 8-connected", WANT_SUCCESS, regions_checked(1))                                  \
    X("ql_dilate one-dimensional mask", WANT_ERROR, ql_dilate(&OUT, S, P))                         \
    X("ql_dilate of V", WANT_SUCCESS, filters_checked(0))                                          \
    X("ql_erode c32", WANT_ERROR, ql_erode(&OUT, C, S))                                            \
    X("ql_erode of V", WANT_SUCCESS, filters_checked(1))                                           \
    X("ql_dilate3 two dimensions", WANT_ERROR, ql_dilate3(&OUT, S, Q))                             \
    X("ql_dilate3 of a ramp", WANT_SUCCESS, filters_checked(2))                                    \
    X("ql_erode3 four-dimensional mask", WANT_ERROR, ql_erode3(&OUT, Q, Q))                        \
    X("ql_erode3 of a ramp", WANT_SUCCESS, filters_checked(3))                                     \
    X("ql_medfilt even window", WANT_ERROR, ql_medfilt(&OUT, S, 2, 2, QL_PAD_ZERO))                \
    X("ql_medfilt of ones", WANT_SUCCESS, filters_checked(4))                                      \
    X("ql_maxfilt mirrored border", WANT_ERROR, ql_maxfilt(&OUT, S, 3, 3, QL_PAD_SYM))             \
    X("ql_maxfilt of V", WANT_SUCCESS, filters_checked(5))                                         \
    X("ql_minfilt unequal window", WANT_ERROR, ql_minfilt(&OUT, S, 3, 5, QL_PAD_ZERO))             \
    X("ql_minfilt of V", WANT_SUCCESS, filters_checked(6))                                         \
    X("ql_gradient s32", WANT_ERROR, ql_gradient(&OUT, &OUT, I))                                   \
    X("ql_gradient of a column", WANT_SUCCESS, smoothing_checked(0))                               \
    X("ql_sobel_operator kernel size 5", WANT_ERROR, ql_sobel_operator(&OUT, &OUT, S, 5))          \
    X("ql_sobel_operator of a row", WANT_SUCCESS, smoothing_checked(1))                            \
    X("ql_sat c32", WANT_ERROR, ql_sat(&OUT, C))                                                   \
    X("ql_sat of V", WANT_SUCCESS, smoothing_checked(2))                                           \
    X("ql_gaussian_kernel no rows", WANT_ERROR, ql_gaussian_kernel(&OUT, 0, 3, 0, 0))              \
    X("ql_gaussian_kernel 2 x 1", WANT_SUCCESS, smoothing_checked(3))                              \
    X("ql_dog negative radius", WANT_ERROR, ql_dog(&OUT, F, -1, 1))                                \
    X("ql_dog equal radii", WANT_SUCCESS, smoothing_checked(4))                                    \
    X("ql_sift not built", WANT_ERROR, ql_sift(NULL, NULL, F, 3, 0.04f, 10, 1.6f, true, 1, 0.05f)) \
    X("ql_gloh not built", WANT_ERROR, ql_gloh(NULL, NULL, F, 3, 0.04f, 10, 1.6f, true, 1, 0.05f)) \
    X("ql_bilateral zero sigma", WANT_ERROR, ql_bilateral(&OUT, S, 0.0f, 1.0f, false))             \
    X("ql_bilateral of ones", WANT_SUCCESS, edge_preserving_checked(0))                            \
    X("ql_mean_shift no iterations", WANT_ERROR, ql_mean_shift(&OUT, S, 1.0f, 1.0f, 0, false))     \
    X("ql_mean_shift of ones", WANT_SUCCESS, edge_preserving_checked(1))                           \
    /* Errors and version */                                                                       \
    X("ql_get_last_error null msg", WANT_SUCCESS, last_error_null_msg())                           \
    X("ql_get_last_error null msg with text", WANT_SUCCESS, last_error_after_failure_null_msg())   \
    X("ql_err_to_string unknown codes", WANT_SUCCESS, err_to_string_unknown())                     \
    X("ql_get_version null major", WANT_ERROR,                                                     \
      ql_get_version(NULL, (int *)(void *)HOST, (int *)(void *)HOST))                              \
    X("ql_get_version null patch", WANT_ERROR,                                                     \
      ql_get_version((int *)(void *)HOST, (int *)(void *)HOST, NULL))                              \
    X("ql_get_revision", WANT_SUCCESS, revision_text())                                            \
    /* Printing, array files and images */                                                         \
    X("ql_print_array_gen null name", WANT_ERROR, ql_print_array_gen(NULL, F, 4))                  \
    X("ql_array_to_string null out", WANT_ERROR, ql_array_to_string(NULL, "x", F, 4, true))        \
    X("ql_array_to_string negative precision", WANT_NO_CRASH, print_negative_precision())          \
    X("ql_save_array null key", WANT_ERROR,                                                        \
      ql_save_array((int *)(void *)HOST, NULL, F, "/nonexistent/x", false))                        \
    X("ql_save_array null out", WANT_ERROR, ql_save_array(NULL, "k", F, "/nonexistent/x", false))  \
    X("ql_read_array_index null name", WANT_ERROR, ql_read_array_index(&OUT, NULL, 0))             \
    X("ql_read_array_index missing file", WANT_ERROR,                                              \
      ql_read_array_index(&OUT, "/nonexistent/x", 0))                                              \
    X("ql_read_array_key null key", WANT_ERROR, ql_read_array_key(&OUT, "/nonexistent/x", NULL))   \
    X("ql_read_array_key_check null out", WANT_ERROR,                                              \
      ql_read_array_key_check(NULL, "/nonexistent/x", "k"))                                        \
    X("ql_load_image null out", WANT_ERROR, ql_load_image(NULL, "/nonexistent/x.png", true))       \
    X("ql_load_image missing file", WANT_ERROR, ql_load_image(&OUT, "/nonexistent/x.png", true))   \
    X("ql_save_image two channels", WANT_ERROR, save_two_channels())                               \
    X("ql_save_image_memory null out", WANT_ERROR, ql_save_image_memory(NULL, F, QL_FIF_PNG))      \
    X("ql_save_image_native complex", WANT_ERROR, ql_save_image_native("/nonexistent/x.png", C))   \
    X("ql_load_image_memory null", WANT_ERROR, ql_load_image_memory(&OUT, NULL))                   \
    X("ql_delete_image_memory null", WANT_ERROR, ql_delete_image_memory(NULL))                     \
    X("ql_is_image_io_available null out", WANT_ERROR, ql_is_image_io_available(NULL))             \
    /* Reductions, positions, scans, sorts and sets */                                             \
    X("ql_sum_nan null in", WANT_ERROR, ql_sum_nan(&OUT, NULL, 0, 1.0))                            \
    X("ql_sum_nan dim 4", WANT_ERROR, ql_sum_nan(&OUT, F, 4, 1.0))                                 \
    X("ql_sum_nan along dim 0", WANT_SUCCESS, sum_nan_checked(0))                                  \
    X("ql_product_nan null out", WANT_ERROR, ql_product_nan(NULL, F, 0, 1.0))                      \
    X("ql_product_nan along dim 0", WANT_SUCCESS, sum_nan_checked(1))                              \
    X("ql_sum_nan_all null real", WANT_ERROR, ql_sum_nan_all(NULL, NULL, F, 1.0))                  \
    X("ql_sum_nan_all of a 2x3 array", WANT_SUCCESS, sum_nan_all_checked(0))                       \
    X("ql_product_nan_all null in", WANT_ERROR,                                                    \
      ql_product_nan_all((double *)(void *)HOST, NULL, NULL, 1.0))                                 \
    X("ql_product_nan_all of a 2x3 array", WANT_SUCCESS, sum_nan_all_checked(1))                   \
    X("ql_min_all empty", WANT_ERROR, all_of_empty(ql_min_all))                                    \
    X("ql_max_all empty", WANT_ERROR, all_of_empty(ql_max_all))                                    \
    X("ql_imin null out", WANT_ERROR, ql_imin(NULL, &OUT, F, 0))                                   \
    X("ql_imin null idx", WANT_ERROR, ql_imin(&OUT, NULL, F, 0))                                   \
    X("ql_imin dim 4", WANT_ERROR, ql_imin(&OUT, &OUT, F, 4))                                      \
    X("ql_imin along dim 0", WANT_SUCCESS, ireduce_checked(0))                                     \
    X("ql_imax null in", WANT_ERROR, ql_imax(&OUT, &OUT, NULL, 0))                                 \
    X("ql_imax dim -1", WANT_ERROR, ql_imax(&OUT, &OUT, F, -1))                                    \
    X("ql_imax along dim 0", WANT_SUCCESS, ireduce_checked(1))                                     \
    X("ql_imin_all null real", WANT_ERROR, ql_imin_all(NULL, NULL, (unsigned *)(void *)HOST, F))   \
    X("ql_imin_all of a 2x3 array", WANT_SUCCESS, ireduce_all_checked(0))                          \
    X("ql_imax_all null in", WANT_ERROR,                                                           \
      ql_imax_all((double *)(void *)HOST, NULL, (unsigned *)(void *)HOST, NULL))                   \
    X("ql_imax_all empty", WANT_ERROR, ireduce_all_of_empty())                                     \
    X("ql_imax_all of a 2x3 array", WANT_SUCCESS, ireduce_all_checked(1))                          \
    X("ql_where null out", WANT_ERROR, ql_where(NULL, F))                                          \
    X("ql_where null in", WANT_ERROR, ql_where(&OUT, NULL))                                        \
    X("ql_where of a 2x3 array", WANT_SUCCESS, where_checked())                                    \
    X("ql_sort null out", WANT_ERROR, ql_sort(NULL, F, 0, true))                                   \
    X("ql_sort c32", WANT_ERROR, ql_sort(&OUT, C, 0, true))                                        \
    X("ql_sort dim 4", WANT_ERROR, ql_sort(&OUT, F, 4, true))                                      \
    X("ql_sort descending along dim 0", WANT_SUCCESS, sort_checked(0))                             \
    X("ql_sort_index null indices", WANT_ERROR, ql_sort_index(&OUT, NULL, F, 0, true))             \
    X("ql_sort_index null in", WANT_ERROR, ql_sort_index(&OUT, &OUT, NULL, 0, true))               \
    X("ql_sort_index along dim 0", WANT_SUCCESS, sort_checked(1))                                  \
    X("ql_sort_by_key c32 keys", WANT_ERROR, ql_sort_by_key(&OUT, &OUT, C, F, 0, true))            \
    X("ql_sort_by_key other shapes", WANT_ERROR, ql_sort_by_key(&OUT, &OUT, F, G, 0, true))        \
    X("ql_sort_by_key null out values", WANT_ERROR, ql_sort_by_key(&OUT, NULL, F, F, 0, true))     \
    X("ql_sort_by_key along dim 0", WANT_SUCCESS, sort_checked(2))                                 \
    X("ql_set_unique null out", WANT_ERROR, ql_set_unique(NULL, F, false))                         \
    X("ql_set_unique not a vector", WANT_ERROR, ql_set_unique(&OUT, F, false))                     \
    X("ql_set_unique of a column", WANT_SUCCESS, set_checked(0))                                   \
    X("ql_set_union null second", WANT_ERROR, ql_set_union(&OUT, F, NULL, false))                  \
    X("ql_set_union not vectors", WANT_ERROR, ql_set_union(&OUT, Q, Q, false))                     \
    X("ql_set_union of two columns", WANT_SUCCESS, set_checked(1))                                 \
    X("ql_set_intersect types differ", WANT_ERROR, ql_set_intersect(&OUT, F, D, false))            \
    X("ql_set_intersect of two columns", WANT_SUCCESS, set_checked(2))                             \
    /* Indexing */                                                                                 \
    X("ql_make_seq fields", WANT_SUCCESS, make_seq_checked())                                      \
    X("ql_index null out", WANT_ERROR, ql_index(NULL, F, 1, &SPAN))                                \
    X("ql_index ndims 0", WANT_ERROR, ql_index(&OUT, F, 0, &SPAN))                                 \
    X("ql_index ndims 5", WANT_ERROR, ql_index(&OUT, F, 5, &SPAN))                                 \
    X("ql_index null sequences", WANT_ERROR, ql_index(&OUT, F, 1, NULL))                           \
    X("ql_index row and columns", WANT_SUCCESS, index_checked())                                   \
    X("ql_lookup null indices", WANT_ERROR, ql_lookup(&OUT, F, NULL, 0))                           \
    X("ql_lookup dim 4", WANT_ERROR, ql_lookup(&OUT, F, F, 4))                                     \
    X("ql_lookup complex indices", WANT_ERROR, ql_lookup(&OUT, F, C, 0))                           \
    X("ql_lookup columns", WANT_SUCCESS, lookup_checked())                                         \
    X("ql_create_indexers null out", WANT_ERROR, ql_create_indexers(NULL))                         \
    X("ql_set_array_indexer null indexer", WANT_ERROR, ql_set_array_indexer(NULL, F, 0))           \
    X("ql_set_seq_indexer null sequence", WANT_ERROR, indexer_null_set())                          \
    X("ql_set_seq_param_indexer dim 4", WANT_ERROR, indexer_dim(4))                                \
    X("ql_set_seq_param_indexer dim -1", WANT_ERROR, indexer_dim(-1))                              \
    X("ql_release_indexers null", WANT_SUCCESS, ql_release_indexers(NULL))                         \
    X("ql_index_gen null indexers", WANT_ERROR, ql_index_gen(&OUT, F, 1, NULL))                    \
    X("ql_index_gen sequence and index array", WANT_SUCCESS, indexers_checked(0))                  \
    X("ql_assign_gen null indexers", WANT_ERROR, ql_assign_gen(&OUT, F, 1, NULL, F))               \
    X("ql_assign_gen sequence and index array", WANT_SUCCESS, indexers_checked(1))                 \
    X("ql_assign_seq ndims 0", WANT_ERROR, ql_assign_seq(&OUT, F, 0, &SPAN, F))                    \
    X("ql_assign_seq null rhs", WANT_ERROR, ql_assign_seq(&OUT, F, 1, &SPAN, NULL))                \
    X("ql_assign_seq one element", WANT_SUCCESS, assign_seq_checked())                             \
    /* More constants, selection, the seed and printing */                                         \
    X("ql_constant_complex real type", WANT_ERROR,                                                 \
      ql_constant_complex(&OUT, 1, 2, 2, DIMS_2X3, f32))                                           \
    X("ql_constant_complex null dims", WANT_ERROR, ql_constant_complex(&OUT, 1, 2, 2, NULL, c32))  \
    X("ql_constant_complex values", WANT_SUCCESS, constant_complex_checked())                      \
    X("ql_constant_long wrapping extents", WANT_ERROR, ql_constant_long(&OUT, 1, 4, DIMS_WRAP))    \
    X("ql_constant_long values", WANT_SUCCESS, constant_integer_checked(0))                        \
    X("ql_constant_ulong null out", WANT_ERROR, ql_constant_ulong(NULL, 1, 2, DIMS_2X3))           \
    X("ql_constant_ulong values", WANT_SUCCESS, constant_integer_checked(1))                       \
    X("ql_select_scalar_r f32 cond", WANT_ERROR, ql_select_scalar_r(&OUT, F, F, 1.0))              \
    X("ql_select_scalar_r values", WANT_SUCCESS, select_scalar_r_checked())                        \
    X("ql_set_seed then ql_get_seed", WANT_SUCCESS, seed_checked())                                \
    X("ql_info", WANT_SUCCESS, ql_info())                                                          \
    X("ql_print_array null", WANT_ERROR, ql_print_array(NULL))                                     \
    X("ql_print_array 2x3", WANT_SUCCESS, ql_print_array(F))                                       \
    X("ql_load_image_native null out", WANT_ERROR,                                                 \
      ql_load_image_native(NULL, "/nonexistent/x.png"))                                            \
    X("ql_load_image_native missing file", WANT_ERROR,                                             \
      ql_load_image_native(&OUT, "/nonexistent/x.png"))                                            \
    /* Windows and drawing, which this build does not have */                                      \
    X("ql_destroy_window no graphics", WANT_ERROR, ql_destroy_window(0))                           \
    X("ql_set_position no graphics", WANT_ERROR, ql_set_position(0, 1, 1))                         \
    X("ql_set_title no graphics", WANT_ERROR, ql_set_title(0, "x"))                                \
    X("ql_set_size no graphics", WANT_ERROR, ql_set_size(0, 1, 1))                                 \
    X("ql_set_visibility no graphics", WANT_ERROR, ql_set_visibility(0, true))                     \
    X("ql_grid no graphics", WANT_ERROR, ql_grid(0, 1, 1))                                         \
    X("ql_show no graphics", WANT_ERROR, ql_show(0))                                               \
    X("ql_is_window_closed null out", WANT_ERROR, window_closed_null_out())                        \
    X("ql_draw_image no graphics", WANT_ERROR, ql_draw_image(0, F, &CELL))                         \
    X("ql_draw_hist no graphics", WANT_ERROR, ql_draw_hist(0, F, 0, 1, &CELL))                     \
    X("ql_draw_scatter no graphics", WANT_ERROR, ql_draw_scatter(0, F, F, QL_MARKER_POINT, &CELL)) \
    X("ql_draw_plot3 no graphics", WANT_ERROR, ql_draw_plot3(0, F, &CELL))                         \
    X("ql_draw_scatter3 no graphics", WANT_ERROR, ql_draw_scatter3(0, F, QL_MARKER_POINT, &CELL))  \
    X("ql_draw_surface no graphics", WANT_ERROR, ql_draw_surface(0, F, F, F, &CELL))               \
    X("ql_create_window null out", WANT_ERROR, ql_create_window(NULL, 1, 1, NULL))                 \
    X("ql_draw_plot no graphics", WANT_ERROR, ql_draw_plot(0, NULL, NULL, NULL))                   \
    /* Linear algebra */                                                                           \
    X("ql_matmul null out", WANT_ERROR, ql_matmul(NULL, F, G, QL_MAT_NONE, QL_MAT_NONE))           \
    X("ql_matmul inner extents", WANT_ERROR, ql_matmul(&OUT, F, F, QL_MAT_NONE, QL_MAT_NONE))      \
    X("ql_matmul option 99", WANT_ERROR, ql_matmul(&OUT, F, G, (ql_mat_prop)99, QL_MAT_NONE))      \
    X("ql_matmul four dimensions", WANT_ERROR, ql_matmul(&OUT, Q, Q, QL_MAT_NONE, QL_MAT_NONE))    \
    X("ql_matmul integer", WANT_ERROR, ql_matmul(&OUT, I, I, QL_MAT_NONE, QL_MAT_TRANS))           \
    X("ql_dot null handle", WANT_ERROR, ql_dot(&OUT, NULL, F, QL_MAT_NONE, QL_MAT_NONE))           \
    X("ql_dot matrices", WANT_ERROR, ql_dot(&OUT, F, F, QL_MAT_NONE, QL_MAT_NONE))                 \
    X("ql_lu null outs", WANT_ERROR, ql_lu(NULL, NULL, NULL, F))                                   \
    X("ql_lu integer", WANT_ERROR, ql_lu(&OUT, &OUT, &OUT, I))                                     \
    X("ql_lu_inplace four dimensions", WANT_ERROR, ql_lu_inplace(&OUT, Q, true))                   \
    X("ql_lu_inplace null handle", WANT_ERROR, ql_lu_inplace(&OUT, NULL, true))                    \
    X("ql_is_lapack_available null out", WANT_ERROR, ql_is_lapack_available(NULL))                 \
    X("ql_cholesky null info", WANT_ERROR, ql_cholesky(&OUT, NULL, S, true))                       \
    X("ql_cholesky not square", WANT_ERROR, ql_cholesky(&OUT, &INFO, F, true))                     \
    X("ql_cholesky_inplace null info", WANT_ERROR, ql_cholesky_inplace(NULL, S, true))             \
    X("ql_cholesky_inplace integer", WANT_ERROR, ql_cholesky_inplace(&INFO, I, false))             \
    X("ql_det null outs", WANT_ERROR, ql_det(NULL, NULL, S))                                       \
    X("ql_det not square", WANT_ERROR, ql_det(&VALUE, &VALUE, F))                                  \
    X("ql_qr null outs", WANT_ERROR, ql_qr(NULL, NULL, NULL, F))                                   \
    X("ql_qr four dimensions", WANT_ERROR, ql_qr(&OUT, &OUT, &OUT, Q))                             \
    X("ql_qr_inplace integer", WANT_ERROR, ql_qr_inplace(&OUT, I))                                 \
    X("ql_rank null out", WANT_ERROR, ql_rank(NULL, F, 0))                                         \
    X("ql_rank four dimensions", WANT_ERROR, ql_rank(&COUNT, Q, 0))                                \
    X("ql_solve rows differ", WANT_ERROR, ql_solve(&OUT, F, H, QL_MAT_NONE))                       \
    X("ql_solve transposed", WANT_ERROR, ql_solve(&OUT, S, S, QL_MAT_TRANS))                       \
    X("ql_solve_lu zero pivots", WANT_ERROR, ql_solve_lu(&OUT, S, P, S, QL_MAT_NONE))              \
    X("ql_solve_lu null pivots", WANT_ERROR, ql_solve_lu(&OUT, S, NULL, S, QL_MAT_NONE))           \
    X("ql_solve_lu float pivots", WANT_ERROR, ql_solve_lu(&OUT, S, S, S, QL_MAT_NONE))             \
    X("ql_inverse not square", WANT_ERROR, ql_inverse(&OUT, F, QL_MAT_NONE))                       \
    X("ql_inverse null out", WANT_ERROR, ql_inverse(NULL, S, QL_MAT_NONE))                         \
    X("ql_svd null outs", WANT_ERROR, ql_svd(NULL, NULL, NULL, F))                                 \
    X("ql_svd four dimensions", WANT_ERROR, ql_svd(&OUT, &OUT, &OUT, Q))                           \
    X("ql_svd_inplace integer", WANT_ERROR, ql_svd_inplace(&OUT, &OUT, &OUT, I))                   \
    X("ql_norm null out", WANT_ERROR, ql_norm(NULL, F, QL_NORM_VECTOR_2, 1, 1))                    \
    X("ql_norm type 42", WANT_ERROR, ql_norm(&VALUE, F, (ql_norm_type)42, 1, 1))                   \
    /* Feature lists */                                                                            \
    X("ql_create_features null out", WANT_ERROR, ql_create_features(NULL, 3))                      \
    X("ql_retain_features null list", WANT_ERROR, ql_retain_features(&FEATURES, NULL))             \
    X("ql_release_features null list", WANT_ERROR, ql_release_features(NULL))                      \
    X("ql_get_features_num null list", WANT_ERROR, ql_get_features_num(&DIM, NULL))                \
    X("ql_get_features_xpos null list", WANT_ERROR, ql_get_features_xpos(&OUT, NULL))              \
    X("ql_get_features_ypos null list", WANT_ERROR, ql_get_features_ypos(&OUT, NULL))              \
    X("ql_get_features_score null list", WANT_ERROR, ql_get_features_score(&OUT, NULL))            \
    X("ql_get_features_orientation null list", WANT_ERROR,                                         \
      ql_get_features_orientation(&OUT, NULL))                                                     \
    X("ql_get_features_size null list", WANT_ERROR, ql_get_features_size(&OUT, NULL))              \
    X("ql_create_features of 3 shared", WANT_SUCCESS, features_checked())                          \
    /* Matching and homography */                                                                  \
    X("ql_nearest_neighbour kind ZSAD", WANT_ERROR,                                                \
      ql_nearest_neighbour(&OUT, &OUT2, F, F, 0, 1, QL_ZSAD))                                      \
    X("ql_nearest_neighbour n_dist 0", WANT_ERROR,                                                 \
      ql_nearest_neighbour(&OUT, &OUT2, F, F, 0, 0, QL_SSD))                                       \
    X("ql_nearest_neighbour complex", WANT_ERROR,                                                  \
      ql_nearest_neighbour(&OUT, &OUT2, C, C, 0, 1, QL_SAD))                                       \
    X("ql_nearest_neighbour SSD of u8", WANT_SUCCESS, matching_checked(1))                         \
    X("ql_hamming_matcher f32", WANT_ERROR, ql_hamming_matcher(&OUT, &OUT2, F, F, 0, 1))           \
    X("ql_hamming_matcher null outs", WANT_ERROR, ql_hamming_matcher(NULL, NULL, F, F, 0, 1))      \
    X("ql_hamming_matcher two matches", WANT_SUCCESS, matching_checked(0))                         \
    X("ql_homography s32 points", WANT_ERROR,                                                      \
      ql_homography(&OUT, &INFO, I, I, I, I, QL_HOMOGRAPHY_RANSAC, 1.0f, 10, f32))                 \
    X("ql_homography two by three points", WANT_ERROR,                                             \
      ql_homography(&OUT, &INFO, F, F, F, F, QL_HOMOGRAPHY_RANSAC, 1.0f, 10, f32))                 \
    X("ql_homography estimator 2", WANT_ERROR,                                                     \
      ql_homography(&OUT, &INFO, F, F, F, F, (ql_homography_type)2, 1.0f, 10, f32))                \
    X("ql_homography RANSAC shift", WANT_SUCCESS, homography_checked(0))                           \
    X("ql_homography LMedS shift", WANT_SUCCESS, homography_checked(1))                            \
    X("ql_fast null out", WANT_ERROR, ql_fast(NULL, F, 10.0f, 9, true, 1.0f, 0))                   \
    X("ql_fast of an s64 image", WANT_ERROR, ql_fast(&FEATURES, L, 10.0f, 9, true, 1.0f, 0))       \
    X("ql_fast with arc 8", WANT_ERROR, ql_fast(&FEATURES, F, 10.0f, 8, true, 1.0f, 0))            \
    X("ql_fast of one bright pixel", WANT_SUCCESS, corners_checked(0))                             \
    X("ql_susan null out", WANT_ERROR, ql_susan(NULL, F, 1, 10.0f, 18.0f, 1.0f, 1))                \
    X("ql_susan radius above edge", WANT_ERROR, ql_susan(&FEATURES, F, 3, 10.0f, 18.0f, 1.0f, 1))  \
    X("ql_susan of a square", WANT_SUCCESS, corners_checked(1))                                    \
    X("ql_harris null out", WANT_ERROR, ql_harris(NULL, F, 0, 1.0f, 1.0f, 0, 0.04f))               \
    X("ql_harris of an s32 image", WANT_ERROR, ql_harris(&FEATURES, I, 0, 1.0f, 1.0f, 3, 0.04f))   \
    X("ql_harris of a square", WANT_SUCCESS, corners_checked(2))                                   \
    X("ql_orb of a flat image", WANT_SUCCESS, orb_checked())                                       \
    X("ql_orb of a 2 x 3 image", WANT_ERROR, ql_orb(&FEATURES, &OUT, F, 20.0f, 100, 1.5f, 4, false))

/* The part of a list entry that can be stored as data. The expression cannot, as it must be
   evaluated late and in the child, so it is reached by its position through run_simple(). */
struct simple_case {
    const char *name;
    want_t want;
};

/* Evaluates the expression at the given position of SIMPLE_CASES and returns its code. An index
   beyond the list falls through to QL_ERR_INTERNAL. */
static ql_err run_simple(int index) {
    int i = 0;
/* Turns each entry into a test of a running counter. i grows by one for each entry passed over,
   and the return ends the function at the match, so exactly one expression is evaluated: with
   index 2, entries 0 and 1 are compared and skipped, and the calls in them are not made. */
#define SIMPLE_RUN(NAME, WANT, EXPR) \
    if (i++ == index) return (EXPR);
    SIMPLE_CASES(SIMPLE_RUN)
#undef SIMPLE_RUN
    return QL_ERR_INTERNAL;
}

/* The same list again, this time for the names and wanted results. Its index is what build_cases()
   stores and run_simple() counts up to; a second list written by hand could drift out of step. */
static const struct simple_case SIMPLE[] = {
#define SIMPLE_ENTRY(NAME, WANT, EXPR) {NAME, WANT},
    SIMPLE_CASES(SIMPLE_ENTRY)
#undef SIMPLE_ENTRY
};

/* ---- The case list ---- */

enum family {
    /* Says which table a case's index refers to. Each value needs a loop in build_cases() that
       creates its cases and a branch in run_case() that runs them. */
    FAMILY_SIMPLE,
    FAMILY_BINARY,
    FAMILY_UNARY,
    FAMILY_BOOL_QUERY,
    FAMILY_DIM,
    FAMILY_ALL
};

/* A flat description of one case, without pointers, from which a child can find its call again.
   The parent builds the list once, and the children see it through the memory copied by fork(). */
struct probe_case {
    /* Holds the joined name. snprintf() cuts off a longer one, which would shorten the report but
       not write past the buffer. */
    char name[128];
    want_t want;
    enum family family;
    int index;
    /* Unused by the simple cases, which store 0 here. For the boolean queries 0 and 1 stand for
       the null output and the null array. */
    int variant;
};

/* Works on true arrays in whose scope the declaration lies; a pointer would give a wrong number.
   The variable COUNT used by the ql_rank case keeps its meaning, since a macro with parameters is
   replaced only where a parenthesis follows the name. */
#define COUNT(A) (sizeof(A) / sizeof((A)[0]))

/* Appends a case named "<function> <variant>" (or just the function's name). */
enum { MAX_CASES = 2048 };

static void add_case(struct probe_case *cases, size_t *n, const char *function, const char *variant,
                     want_t want, enum family family, int index, int variantIndex) {
    /* Tested before the entry is written, so the list cannot run past its end. Exit code 2 marks a
       problem of the probe itself, distinct from the 1 that stands for failed cases. */
    if (*n >= MAX_CASES) {
        fprintf(stderr, "probe: more than %d cases; raise MAX_CASES\n", (int)MAX_CASES);
        exit(2);
    }
    struct probe_case *c = &cases[(*n)++];
    /* The space is added only when there is a variant text. The simple cases pass an empty one
       because their names are already complete, while the others become, for example, "ql_add null
       lhs". */
    snprintf(c->name, sizeof c->name, "%s%s%s", function, variant[0] ? " " : "", variant);
    c->want = want;
    c->family = family;
    c->index = index;
    c->variant = variantIndex;
}

/* Lists the cases of the six families one after the other and returns their number. The order is
   fixed by the tables, so separate runs with different PART values build the same list and between
   them cover each case once. */
static size_t build_cases(struct probe_case *cases) {
    size_t n = 0;
    for (size_t i = 0; i < COUNT(SIMPLE); i++)
        add_case(cases, &n, SIMPLE[i].name, "", SIMPLE[i].want, FAMILY_SIMPLE, (int)i, 0);
    /* Each operation is combined with each variant, leaving out the refused types where the table
       names none. That condition is what allows run_binary() to read through badLhs and badRhs
       without a test. */
    for (size_t i = 0; i < COUNT(BINARY_OPS); i++)
        for (int v = 0; v < BIN_VARIANTS; v++)
            if (v != BIN_BAD_TYPES || BINARY_OPS[i].badLhs != NULL)
                add_case(cases, &n, BINARY_OPS[i].name, BINARY_VARIANT_NAMES[v], WANT_ERROR,
                         FAMILY_BINARY, (int)i, v);
    /* The same combination for one operand: the refused-type case is created only where a fixture
       is named, which run_unary() depends on. */
    for (size_t i = 0; i < COUNT(UNARY_OPS); i++)
        for (int v = 0; v < UN_VARIANTS; v++)
            if (v != UN_BAD_TYPE || UNARY_OPS[i].bad != NULL)
                add_case(cases, &n, UNARY_OPS[i].name, UNARY_VARIANT_NAMES[v], WANT_ERROR,
                         FAMILY_UNARY, (int)i, v);
    for (size_t i = 0; i < COUNT(BOOL_QUERIES); i++)
        for (int v = 0; v < 2; v++)
            add_case(cases, &n, BOOL_QUERIES[i].name, v == 0 ? "null out" : "null array",
                     WANT_ERROR, FAMILY_BOOL_QUERY, (int)i, v);
    /* Five cases for each operation, of which the one along dimension 0 must succeed. The wanted
       result follows from the variant, so the table itself does not have to carry it. */
    for (size_t i = 0; i < COUNT(DIM_OPS); i++)
        for (int v = 0; v < DIM_VARIANTS; v++)
            add_case(cases, &n, DIM_OPS[i].name, DIM_VARIANT_NAMES[v],
                     v == DIM_CHECKED ? WANT_SUCCESS : WANT_ERROR, FAMILY_DIM, (int)i, v);
    /* Three cases for each operation. As above, the checked variant is the only one for which an
       error code is a failure. */
    for (size_t i = 0; i < COUNT(ALL_OPS); i++)
        for (int v = 0; v < ALL_VARIANTS; v++)
            add_case(cases, &n, ALL_OPS[i].name, ALL_VARIANT_NAMES[v],
                     v == ALL_CHECKED ? WANT_SUCCESS : WANT_ERROR, FAMILY_ALL, (int)i, v);
    return n;
}

/* Finds the call that belongs to a case and returns its code. It must run after make_fixtures(),
   because the tables refer to fixture variables that are NULL until then. */
static ql_err run_case(const struct probe_case *c) {
    switch (c->family) {
        case FAMILY_SIMPLE:
            return run_simple(c->index);
        case FAMILY_BINARY:
            return run_binary(&BINARY_OPS[c->index], c->variant);
        case FAMILY_UNARY:
            return run_unary(&UNARY_OPS[c->index], c->variant);
        case FAMILY_BOOL_QUERY: {
            /* Gives the null-array query a real place for its answer, so the missing array is its
               one fault. The value is not looked at, since the call is expected to fail. */
            bool answer = false;
            const struct bool_query *q = &BOOL_QUERIES[c->index];
            return c->variant == 0 ? q->fn(NULL, F) : q->fn(&answer, NULL);
        }
        case FAMILY_DIM:
            return run_dim(&DIM_OPS[c->index], c->variant);
        case FAMILY_ALL:
            return run_all(&ALL_OPS[c->index], c->variant);
    }
    return QL_ERR_INTERNAL;
}

/* ---- Running a case in a child ---- */

/* What a child reports: the code, the length of the last-error text, and
   whether the fixtures could be made. */
struct outcome {
    int code;
    /* Measured with strlen() on the text itself and not taken from the length the library reports. */
    long long textLength;
    /* Stays 0 when the setup failed, in which case no call was made and code means nothing.
       probe() therefore looks at this field before it looks at the code. */
    int fixturesMade;
};

/* Runs one case and sends its outcome to the parent. Each way out is an _exit(), so control does
   not come back into the parent's loop: 0 after a report, 3 when standard output could not be
   redirected, 4 when the report could not be written. probe() prints the last two as the exit
   status. */
static void child(const struct probe_case *c, int fd) {
    struct outcome result = {0, 0, 0};
    /* Set before the library is touched, so a hang during setup is covered too. SIGALRM ends the
       process by default, and probe() recognises that signal and prints that the case timed out. */
    alarm(CASE_TIMEOUT);
    /* Keep printed tables and information texts out of the report. */
    if (freopen("/dev/null", "w", stdout) == NULL) _exit(3);
    /* A failure here is reported through the structure and not by an exit code, so the parent can
       tell a broken setup from a child that died. */
    result.fixturesMade = make_fixtures();
    if (result.fixturesMade) {
        /* Start from an empty store so a text can only come from this call. */
        char *old = NULL;
        /* Fetching the text takes it out of the store and gives it to the caller, who frees it.
           Without this, a text left by the setup could make a case look as if it had explained its
           error. */
        ql_get_last_error(&old, NULL);
        ql_free_host(old);
        /* If the call crashes, nothing after this line happens and nothing is written to the pipe;
           the parent learns of it from the end of the pipe and the signal. */
        result.code = (int)run_case(c);
        char *text = NULL;
        dim_t len = 0;
        ql_get_last_error(&text, &len);
        /* A missing text counts as length 0, the same as an empty one, so needs_text() cases fail
           for either. The test also keeps strlen() away from NULL. */
        result.textLength = text != NULL ? (long long)strlen(text) : 0;
        ql_free_host(text);
    }
    /* The structure is far smaller than a pipe's buffer, so the write completes at once even if
       the parent is not reading yet. Anything but the full size is treated as a failure. */
    if (write(fd, &result, sizeof result) != (ssize_t)sizeof result) _exit(4);
    /* Skip the library's teardown: only the call itself is probed. */
    _exit(0);
}

/* Says whether a code must come with an explanation: the argument, size, type and device errors,
   plus the one for unsupported requests. The range test relies on these codes being numbered
   without foreign ones in between, so a new code placed inside the range would also need a text. */
static int needs_text(int code) {
    return (code >= QL_ERR_INVALID_ARRAY && code <= QL_ERR_WRONG_DEVICE) ||
           code == QL_ERR_NOT_SUPPORTED;
}

/* Runs one case; prints a line and returns 1 when it fails. */
static int probe(const struct probe_case *c) {
    int fds[2];
    /* Failing to get a pipe or a process is a fault of the environment and not of a case, so the
       whole probe stops with 2 instead of counting it as a failed case. */
    if (pipe(fds) != 0) {
        perror("pipe");
        exit(2);
    }
    /* fork() copies text still waiting in the stdio buffers. The child's freopen() would write out
       its copy of standard output, and earlier FAIL lines would then appear twice. Flushing first
       leaves nothing to copy. */
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        exit(2);
    }
    if (pid == 0) {
        /* The child only writes. It does not come back from the call below, so the lines after
           this block belong to the parent. */
        close(fds[0]);
        child(c, fds[1]);
    }
    /* Must come before the read. A pipe reports its end only when no process holds the writing
       side open; with its own copy still open, the parent would wait forever for a child that
       crashed without writing. */
    close(fds[1]);
    struct outcome result;
    /* Returns the whole structure, or 0 bytes when the child ended without a report. It does not
       wait much longer than CASE_TIMEOUT, because the alarm ends a hanging child and so closes the
       pipe. */
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    /* Collects the exit status and removes the finished child from the process table. With one
       child for each of many cases, skipping this would leave them to pile up. */
    waitpid(pid, &status, 0);

    /* Looked at first, as a crash also leaves the read without data and would otherwise be
       reported by the vaguer message below. A child that is killed after writing its result fails
       here as well. */
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        printf("FAIL %s: crashed with signal %d (%s)\n", c->name, sig,
               sig == SIGALRM ? "timed out" : strsignal(sig));
        return 1;
    }
    /* All three conditions are needed: a full structure, a normal end and exit status 0. Statuses
       3 and 4 from child() show up in this message; -1 stands for an end that was not a normal
       exit. */
    if (got != (ssize_t)sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        printf("FAIL %s: the child ended without a result (exit status %d)\n", c->name,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        return 1;
    }
    /* Comes before the checks on the code, which is 0 when no call was made. A case that wants
       QL_SUCCESS would otherwise pass without having run. */
    if (!result.fixturesMade) {
        printf("FAIL %s: the fixtures could not be made\n", c->name);
        return 1;
    }
    /* Has to be tested apart from the ordinary codes. As a non-zero number it would satisfy a case
       that wants an error or leaves the result open, and for one that wants success it would be
       printed as an unexplained -2. */
    if (result.code == (int)WRONG_RESULT) {
        printf("FAIL %s: succeeded with a wrong result\n", c->name);
        return 1;
    }
    /* Cases that leave the behaviour open match neither this test nor the next, so for them both
       success and failure get through to the text check. */
    if (c->want == WANT_ERROR && result.code == QL_SUCCESS) {
        printf("FAIL %s: returned QL_SUCCESS for invalid input\n", c->name);
        return 1;
    }
    /* Prints the code, which for a checked case is the one the library call returned, because the
       check functions pass it on unchanged. */
    if (c->want == WANT_SUCCESS && result.code != QL_SUCCESS) {
        printf("FAIL %s: returned %d for accepted input\n", c->name, result.code);
        return 1;
    }
    /* Applies whatever the case wanted. An invalid call that is correctly refused with one of
       these codes still fails when the library left no text to explain it. */
    if (needs_text(result.code) && result.textLength == 0) {
        printf("FAIL %s: returned %d with an empty last-error text\n", c->name, result.code);
        return 1;
    }
    return 0;
}

/* "probe [PART COUNT]": every case, or those whose index leaves PART when
   divided by COUNT, so that parts of the probe run side by side. */
int main(int argc, char **argv) {
    /* Makes a message of 299 characters; the last byte stays 0 because the array is static, so the
       text is terminated. It is filled in the parent, before any fork, and each child has it. The
       ql_print_mem_info case needs it for its length, and the ql_device_info cases reuse the array
       as separate buffers at 0, 100 and 200. */
    memset(LONG_MSG, 'x', sizeof LONG_MSG - 1);
    /* Static because of its size: 2048 entries with a name of 128 bytes each come to more than a
       quarter of a megabyte, which is better kept off the stack. */
    static struct probe_case cases[MAX_CASES];
    const size_t n = build_cases(cases);
    /* Only a call with exactly two arguments selects a part; otherwise part 0 of 1 is used, which
       is the full list. */
    const long part = argc == 3 ? strtol(argv[1], NULL, 10) : 0;
    const long count = argc == 3 ? strtol(argv[2], NULL, 10) : 1;
    /* Protects the remainder taken in the loop, since a count of 0 would divide by zero. A COUNT
       without digits reads as 0 and ends here too. A part outside 0 to count - 1 would match no
       case and look like a run without failures, so it is refused. */
    if (count < 1 || part < 0 || part >= count) {
        fprintf(stderr, "usage: %s [PART COUNT], 0 <= PART < COUNT\n", argv[0]);
        return 2;
    }
    int failed = 0, run = 0;
    /* Takes every count-th case, starting at part: with 10 cases and COUNT 3, part 1 runs cases 1,
       4 and 7. Spreading them this way shares the neighbouring cases of one family among the
       parts. Cases of one process run one after another, since probe() waits for its child. */
    for (size_t i = 0; i < n; i++)
        if ((long)(i % (size_t)count) == part) {
            /* probe() returns 1 for a failure and 0 otherwise, so adding the results counts the
               failures. A failed case does not stop the loop. */
            failed += probe(&cases[i]);
            run++;
        }
    /* Counts the cases of this part alone; with several parts side by side, each process prints
       its own summary and has its own exit code. */
    printf("%d passed, %d failed\n", run - failed, failed);
    return failed == 0 ? 0 : 1;
}
