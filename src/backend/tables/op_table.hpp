// The element-wise operations, one row each. Everything else about an
// operation is derived from its row: its id (ql_op_t), the node-creator
// instances of both backends, its result type, the device function each
// backend's JIT calls and the entry points of the function interface that are
// one table line. Adding an operation is one row here, its device functions
// (cuda/jit/lib/, opencl/kernel/jit.cl) and its tests; an operation with an
// entry point of its own (entry `own`) also writes that entry.
#pragma once

// X(word, id, node, operand types, result, entry, entry name, CUDA text,
//   OpenCL name for integer, real floating, c32, c64 operands)
//
// word        the enumerator is ql_<word>_t
// id          its value; JIT nodes write it into kernel names
// node        binary or unary
// operand     the types the node creators are instantiated for:
//   types     all, real (b8, integers, f32, f64), integer (b8 and the
//             integers), floating (f32, f64), floating_or_complex, complex
// result      same (the operand type), b8, part (the real type of a complex
//             operand, the operand type otherwise), complex (the complex type
//             of the real operands' precision)
// entry       how the function interface exports it: binary (one frame over
//             the operand types), floating (binary, f32 and f64 promoted types
//             only), unary (a real operand in its floating working type),
//             check (a classification test, complex operands by parts), own
//             (an entry point written by hand)
// CUDA text   "___" and the word as the device function libraries name it
// OpenCL      an OpenCL C built-in or an entry of kernel/jit.cl; 0 where the
//             node does not exist. A node that builds a complex value from
//             real parts takes the name of its result's complex type.
//
// clang-format off
#define QL_OP_TABLE(X)                                                                                                   \
    X(add,        0, binary, all,      same,    binary,   ql_add,        "___add",       "__add",      "__add",  "__caddf", "__cadd")   \
    X(sub,        1, binary, all,      same,    binary,   ql_sub,        "___sub",       "__sub",      "__sub",  "__csubf", "__csub")   \
    X(mul,        2, binary, all,      same,    binary,   ql_mul,        "___mul",       "__mul",      "__mul",  "__cmulf", "__cmul")   \
    X(div,        3, binary, all,      same,    binary,   ql_div,        "___div",       "__idiv",     "__div",  "__cdivf", "__cdiv")   \
    X(and,        4, binary, all,      b8,      binary,   ql_and,        "___and",       "__and",      "__and",  "__candf", "__cand")   \
    X(or,         5, binary, all,      b8,      binary,   ql_or,         "___or",        "__or",       "__or",   "__corf",  "__cor")    \
    X(eq,         6, binary, all,      b8,      binary,   ql_eq,         "___eq",        "__eq",       "__eq",   "__ceqf",  "__ceq")    \
    X(neq,        7, binary, all,      b8,      binary,   ql_neq,        "___neq",       "__neq",      "__neq",  "__cneqf", "__cneq")   \
    X(lt,         8, binary, all,      b8,      binary,   ql_lt,         "___lt",        "__lt",       "__lt",   "__cltf",  "__clt")    \
    X(le,         9, binary, all,      b8,      binary,   ql_le,         "___le",        "__le",       "__le",   "__clef",  "__cle")    \
    X(gt,        10, binary, all,      b8,      binary,   ql_gt,         "___gt",        "__gt",       "__gt",   "__cgtf",  "__cgt")    \
    X(ge,        11, binary, all,      b8,      binary,   ql_ge,         "___ge",        "__ge",       "__ge",   "__cgef",  "__cge")    \
    X(bitor,     12, binary, integer,  same,    binary,   ql_bitor,      "___bitor",     "__bitor",     0,        0,         0)         \
    X(bitand,    13, binary, integer,  same,    binary,   ql_bitand,     "___bitand",    "__bitand",    0,        0,         0)         \
    X(bitxor,    14, binary, integer,  same,    binary,   ql_bitxor,     "___bitxor",    "__bitxor",    0,        0,         0)         \
    X(bitshiftl, 15, binary, integer,  same,    binary,   ql_bitshiftl,  "___bitshiftl", "__bitshiftl", 0,        0,         0)         \
    X(bitshiftr, 16, binary, integer,  same,    binary,   ql_bitshiftr,  "___bitshiftr", "__bitshiftr", 0,        0,         0)         \
    X(min,       17, binary, all,      same,    binary,   ql_minof,      "___min",       "__min",      "fmin",   "__cminf", "__cmin")   \
    X(max,       18, binary, all,      same,    binary,   ql_maxof,      "___max",       "__max",      "fmax",   "__cmaxf", "__cmax")   \
    X(cplx2,     19, binary, floating, complex, own,      ql_cplx2,      "___cplx",      0,            0,        "__cplx2f", "__cplx2") \
    X(atan2,     20, binary, floating, same,    floating, ql_atan2,      "___atan2",     0,            "atan2",  0,         0)         \
    X(pow,       21, binary, real,     same,    own,      ql_pow,        "___pow",       "__pow",      "fpow",   0,         0)         \
    X(hypot,     22, binary, floating, same,    floating, ql_hypot,      "___hypot",     0,            "hypot",  0,         0)         \
    X(sin,       23, unary,  floating, same,    unary,    ql_sin,        "___sin",       0,            "sin",    0,         0)         \
    X(cos,       24, unary,  floating, same,    unary,    ql_cos,        "___cos",       0,            "cos",    0,         0)         \
    X(tan,       25, unary,  floating, same,    unary,    ql_tan,        "___tan",       0,            "tan",    0,         0)         \
    X(asin,      26, unary,  floating, same,    unary,    ql_asin,       "___asin",      0,            "asin",   0,         0)         \
    X(acos,      27, unary,  floating, same,    unary,    ql_acos,       "___acos",      0,            "acos",   0,         0)         \
    X(atan,      28, unary,  floating, same,    unary,    ql_atan,       "___atan",      0,            "atan",   0,         0)         \
    X(sinh,      29, unary,  floating, same,    unary,    ql_sinh,       "___sinh",      0,            "__sinh", 0,         0)         \
    X(cosh,      30, unary,  floating, same,    unary,    ql_cosh,       "___cosh",      0,            "__cosh", 0,         0)         \
    X(tanh,      31, unary,  floating, same,    unary,    ql_tanh,       "___tanh",      0,            "__tanh", 0,         0)         \
    X(asinh,     32, unary,  floating, same,    unary,    ql_asinh,      "___asinh",     0,            "asinh",  0,         0)         \
    X(acosh,     33, unary,  floating, same,    unary,    ql_acosh,      "___acosh",     0,            "acosh",  0,         0)         \
    X(atanh,     34, unary,  floating, same,    unary,    ql_atanh,      "___atanh",     0,            "atanh",  0,         0)         \
    X(exp,       35, unary,  floating_or_complex, same, own, ql_exp,     "___exp",       0,            "__exp",  "__cexpf", "__cexp")   \
    X(expm1,     36, unary,  floating, same,    unary,    ql_expm1,      "___expm1",     0,            "__expm1", 0,        0)         \
    X(erf,       37, unary,  floating, same,    unary,    ql_erf,        "___erf",       0,            "erf",    0,         0)         \
    X(erfc,      38, unary,  floating, same,    unary,    ql_erfc,       "___erfc",      0,            "erfc",   0,         0)         \
    X(log,       39, unary,  floating, same,    unary,    ql_log,        "___log",       0,            "log",    0,         0)         \
    X(log10,     40, unary,  floating, same,    unary,    ql_log10,      "___log10",     0,            "log10",  0,         0)         \
    X(log1p,     41, unary,  floating, same,    unary,    ql_log1p,      "___log1p",     0,            "log1p",  0,         0)         \
    X(log2,      42, unary,  floating, same,    unary,    ql_log2,       "___log2",      0,            "log2",   0,         0)         \
    X(sqrt,      43, unary,  floating, same,    unary,    ql_sqrt,       "___sqrt",      0,            "sqrt",   0,         0)         \
    X(cbrt,      44, unary,  floating, same,    unary,    ql_cbrt,       "___cbrt",      0,            "cbrt",   0,         0)         \
    X(abs,       45, unary,  floating_or_complex, part, own, ql_abs,     "___abs",       0,            "fabs",   "__cabsf", "__cabs")   \
    X(real,      48, unary,  complex,  part,    own,      ql_real,       "___real",      0,            0,        "__creal", "__creal")  \
    X(imag,      49, unary,  complex,  part,    own,      ql_imag,       "___imag",      0,            0,        "__cimag", "__cimag")  \
    X(conj,      50, unary,  floating_or_complex, same, own, ql_conjg,   "___conj",      0,            "__noop", "__cconjf", "__cconj") \
    X(floor,     51, unary,  floating, same,    unary,    ql_floor,      "___floor",     0,            "floor",  0,         0)         \
    X(ceil,      52, unary,  floating, same,    unary,    ql_ceil,       "___ceil",      0,            "ceil",   0,         0)         \
    X(round,     53, unary,  floating, same,    unary,    ql_round,      "___round",     0,            "round",  0,         0)         \
    X(trunc,     54, unary,  floating, same,    unary,    ql_trunc,      "___trunc",     0,            "trunc",  0,         0)         \
    X(sign,      55, unary,  floating, same,    unary,    ql_sign,       "___sign",      0,            "sign",   0,         0)         \
    X(rem,       56, binary, real,     same,    binary,   ql_rem,        "___rem",       "__rem",      "frem",   0,         0)         \
    X(mod,       57, binary, real,     same,    binary,   ql_mod,        "___mod",       "__mod",      "fmod",   0,         0)         \
    X(tgamma,    58, unary,  floating, same,    unary,    ql_tgamma,     "___tgamma",    0,            "tgamma", 0,         0)         \
    X(lgamma,    59, unary,  floating, same,    unary,    ql_lgamma,     "___lgamma",    0,            "lgamma", 0,         0)         \
    X(iszero,    61, unary,  floating, b8,      check,    ql_iszero,     "___iszero",    0,            "iszero", 0,         0)         \
    X(isinf,     62, unary,  floating, b8,      check,    ql_isinf,      "___isINF",     0,            "isinf",  0,         0)         \
    X(isnan,     63, unary,  floating, b8,      check,    ql_isnan,      "___isNaN",     0,            "isnan",  0,         0)         \
    X(sigmoid,   64, unary,  floating, same,    unary,    ql_sigmoid,    "___sigmoid",   0,            "__sigmoid", 0,      0)
// clang-format on

// The ids that name no element-wise node: conversions (their nodes are named
// by their types), the identity, and the non-zero test of reductions and
// scans.
#define QL_OP_EXTRA_IDS(X) \
    X(cast, 46)            \
    X(noop, 47)            \
    X(notzero, 60)

// The operand types of each group as ql_dtype codes, X(A, code) for each.
#define QL_OP_TYPES_integer(X, A) \
    X(A, b8) X(A, u8) X(A, s16) X(A, u16) X(A, s32) X(A, u32) X(A, s64) X(A, u64)
#define QL_OP_TYPES_floating(X, A) X(A, f32) X(A, f64)
#define QL_OP_TYPES_complex(X, A) X(A, c32) X(A, c64)
#define QL_OP_TYPES_real(X, A) QL_OP_TYPES_integer(X, A) QL_OP_TYPES_floating(X, A)
#define QL_OP_TYPES_floating_or_complex(X, A) QL_OP_TYPES_floating(X, A) QL_OP_TYPES_complex(X, A)
#define QL_OP_TYPES_all(X, A) QL_OP_TYPES_real(X, A) QL_OP_TYPES_complex(X, A)

// Rows of one node kind: QL_OP_IF_<node>_<kind>(text) keeps text for a row of
// that kind and drops it for the other.
#define QL_OP_IF_binary_binary(...) __VA_ARGS__
#define QL_OP_IF_binary_unary(...)
#define QL_OP_IF_unary_binary(...)
#define QL_OP_IF_unary_unary(...) __VA_ARGS__
