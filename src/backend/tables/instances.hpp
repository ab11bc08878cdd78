// The one way the backends and the shared entries instantiate their
// templates: an instance is named by its template and its template
// arguments, and a function's signature is taken from its declaration in
// scope, so an instance list never restates a signature (a changed
// declaration changes every instance with it, and an instance of a signature
// nobody declared cannot arise).
//
//   QL_INSTANCE(F, ARGS...)                F<ARGS...>
//   QL_INSTANCES(F, LIST)                  F<TypeOf<D>> for each code D of LIST
//   QL_INSTANCES_THEN(F, LIST, MORE...)    F<TypeOf<D>, MORE...> for each code D
//   QL_INSTANCES_ARGS(F, ARGS, LIST)       F<ARGS(D)> for each code D of LIST
//   QL_INSTANCES_OF(F, ARGS, CODES)        the same over a code sequence
//   QL_INSTANCES_WITH(F, ARGS, X, CODES)  F<ARGS(X, D)> for each code D
//   QL_INSTANCES_AFTER(F, A, CODES)        F<TypeOf<A>, TypeOf<D>> for each D
//   QL_INSTANCES_PAIRS(F, CODES, CODES2)   F<TypeOf<A>, TypeOf<B>> for each A, B
//   QL_CLASS_INSTANCE(C, ARGS...), QL_CLASS_INSTANCES(C, LIST),
//   QL_CLASS_INSTANCES_ARGS(C, ARGS, LIST) the same for class templates
//
// F is a function template, qualified as seen from the namespace of the
// instance (kernel::tile inside QL_BACKEND), and must not be overloaded.
// LIST is a type list macro: a family's own (QL_SHAPE_TYPES) or
// QL_TYPE_TABLE, whose items are X(code, ...). ARGS is a macro of one code
// that gives the template arguments of its instance (the scan's
// QL_SCAN_ARGS). A code sequence is `, code, code...`: QL_CODES(LIST), or a
// part of the type table chosen by category (QL_CODES_BUT_B8,
// QL_CODES_B8_AND_INTEGERS, QL_CODES_REAL, QL_CODES_COMPLEX). TypeOf is the
// backend's, found from the namespace of the instance.
//
// QL_FOR_CODES(M, DATA, CODES) calls M(DATA, D) for each code D of a
// sequence (at most 24), for the few lists that are not instances (explicit
// specialisations, declarations).
#pragma once

#include <tables/type_table.hpp>

#define QL_INSTANCE(F, ...) template decltype(F<__VA_ARGS__>) F<__VA_ARGS__>;

#define QL_INSTANCES(F, LIST) QL_INSTANCES_ARGS(F, QL_INSTANCE_TYPE_OF_, LIST)
#define QL_INSTANCES_THEN(F, LIST, ...) \
    QL_FOR_CODES(QL_INSTANCE_THEN_ITEM_, (F, (__VA_ARGS__)), QL_CODES(LIST))
#define QL_INSTANCES_ARGS(F, ARGS, LIST) QL_INSTANCES_OF(F, ARGS, QL_CODES(LIST))
#define QL_INSTANCES_OF(F, ARGS, ...) QL_FOR_CODES(QL_INSTANCE_ITEM_, (F, ARGS), __VA_ARGS__)
#define QL_INSTANCES_WITH(F, ARGS, X, ...) \
    QL_FOR_CODES(QL_INSTANCE_WITH_ITEM_, (F, ARGS, X), __VA_ARGS__)
#define QL_INSTANCES_AFTER(F, A, ...) QL_FOR_CODES(QL_INSTANCE_AFTER_ITEM_, (F, A), __VA_ARGS__)
#define QL_INSTANCES_PAIRS(F, CODES, CODES2) QL_PP_ROWS_(QL_INSTANCE_ROW_ITEM_, (F, (CODES2))CODES)

#define QL_CLASS_INSTANCE(C, ...) template class C<__VA_ARGS__>;
#define QL_CLASS_INSTANCES(C, LIST) QL_CLASS_INSTANCES_ARGS(C, QL_INSTANCE_TYPE_OF_, LIST)
#define QL_CLASS_INSTANCES_ARGS(C, ARGS, LIST) \
    QL_FOR_CODES(QL_CLASS_INSTANCE_ITEM_, (C, ARGS), QL_CODES(LIST))

#define QL_FOR_CODES(M, DATA, ...) QL_PP_EACH_(M, DATA __VA_ARGS__)

// The codes of a list as a code sequence.
#define QL_CODES(LIST) LIST(QL_CODE_ITEM_)
// The codes of the type table but b8, and b8 with the integer types.
#define QL_CODES_BUT_B8 QL_TYPE_TABLE(QL_CODE_BUT_B8_ITEM_)
#define QL_CODES_B8_AND_INTEGERS QL_TYPE_TABLE(QL_CODE_B8_OR_INTEGER_ITEM_)
// The codes of the ten real types (b8 included), and of the two complex ones.
#define QL_CODES_REAL QL_TYPE_TABLE(QL_CODE_REAL_ITEM_)
#define QL_CODES_COMPLEX QL_TYPE_TABLE(QL_CODE_COMPLEX_ITEM_)

// The machinery: an item of a list becomes `, code` (or nothing where its
// category is left out), and QL_PP_EACH_ applies M(data, code) to each code
// of a sequence of at most 24.
#define QL_INSTANCE_TYPE_OF_(D) TypeOf<D>
#define QL_INSTANCE_ITEM_(FA, D) QL_INSTANCE_APPLY_(QL_PP_UNPAREN_ FA, D)
#define QL_INSTANCE_APPLY_(...) QL_INSTANCE_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_APPLY2_(F, ARGS, D) QL_INSTANCE(F, ARGS(D))
#define QL_PP_UNPAREN_(...) __VA_ARGS__
#define QL_INSTANCE_THEN_ITEM_(FM, D) QL_INSTANCE_THEN_APPLY_(QL_PP_UNPAREN_ FM, D)
#define QL_INSTANCE_THEN_APPLY_(...) QL_INSTANCE_THEN_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_THEN_APPLY2_(F, MORE, D) QL_INSTANCE(F, TypeOf<D>, QL_PP_UNPAREN_ MORE)
#define QL_INSTANCE_WITH_ITEM_(FAX, D) QL_INSTANCE_WITH_APPLY_(QL_PP_UNPAREN_ FAX, D)
#define QL_INSTANCE_WITH_APPLY_(...) QL_INSTANCE_WITH_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_WITH_APPLY2_(F, ARGS, X, D) QL_INSTANCE(F, ARGS(X, D))
#define QL_INSTANCE_AFTER_ITEM_(FA, D) QL_INSTANCE_AFTER_APPLY_(QL_PP_UNPAREN_ FA, D)
#define QL_INSTANCE_AFTER_APPLY_(...) QL_INSTANCE_AFTER_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_AFTER_APPLY2_(F, A, D) QL_INSTANCE(F, TypeOf<A>, TypeOf<D>)
#define QL_INSTANCE_ROW_ITEM_(FC, A) QL_INSTANCE_ROW_APPLY_(QL_PP_UNPAREN_ FC, A)
#define QL_INSTANCE_ROW_APPLY_(...) QL_INSTANCE_ROW_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_ROW_APPLY2_(F, CODES2, A) QL_INSTANCES_AFTER(F, A, QL_PP_UNPAREN_ CODES2)
#define QL_CLASS_INSTANCE_ITEM_(CA, D) QL_CLASS_INSTANCE_APPLY_(QL_PP_UNPAREN_ CA, D)
#define QL_CLASS_INSTANCE_APPLY_(...) QL_CLASS_INSTANCE_APPLY2_(__VA_ARGS__)
#define QL_CLASS_INSTANCE_APPLY2_(C, ARGS, D) QL_CLASS_INSTANCE(C, ARGS(D))

#define QL_CODE_ITEM_(D, ...) , D
#define QL_CODE_BUT_B8_ITEM_(D, NAME, BYTES, CATEGORY, ...) \
    QL_CODE_CAT_(QL_CODE_BUT_B8_, CATEGORY)(D)
#define QL_CODE_BUT_B8_boolean(D)
#define QL_CODE_BUT_B8_signedInteger(D) , D
#define QL_CODE_BUT_B8_unsignedInteger(D) , D
#define QL_CODE_BUT_B8_real(D) , D
#define QL_CODE_BUT_B8_complex(D) , D
#define QL_CODE_B8_OR_INTEGER_ITEM_(D, NAME, BYTES, CATEGORY, ...) \
    QL_CODE_CAT_(QL_CODE_B8_OR_INTEGER_, CATEGORY)(D)
#define QL_CODE_B8_OR_INTEGER_boolean(D) , D
#define QL_CODE_B8_OR_INTEGER_signedInteger(D) , D
#define QL_CODE_B8_OR_INTEGER_unsignedInteger(D) , D
#define QL_CODE_B8_OR_INTEGER_real(D)
#define QL_CODE_B8_OR_INTEGER_complex(D)
#define QL_CODE_REAL_ITEM_(D, NAME, BYTES, CATEGORY, ...) QL_CODE_CAT_(QL_CODE_REAL_, CATEGORY)(D)
#define QL_CODE_REAL_boolean(D) , D
#define QL_CODE_REAL_signedInteger(D) , D
#define QL_CODE_REAL_unsignedInteger(D) , D
#define QL_CODE_REAL_real(D) , D
#define QL_CODE_REAL_complex(D)
#define QL_CODE_COMPLEX_ITEM_(D, NAME, BYTES, CATEGORY, ...) \
    QL_CODE_CAT_(QL_CODE_COMPLEX_, CATEGORY)(D)
#define QL_CODE_COMPLEX_boolean(D)
#define QL_CODE_COMPLEX_signedInteger(D)
#define QL_CODE_COMPLEX_unsignedInteger(D)
#define QL_CODE_COMPLEX_real(D)
#define QL_CODE_COMPLEX_complex(D) , D

#define QL_CODE_CAT_(A, B) QL_CODE_CAT2_(A, B)
#define QL_CODE_CAT2_(A, B) A##B
#define QL_PP_CAT_(A, B) QL_PP_CAT2_(A, B)
#define QL_PP_CAT2_(A, B) A##B
// QL_PP_EACH_(M, DATA, code...): the sequence arrives with its leading comma
// as the codes after DATA.
#define QL_PP_EACH_(M, ...) QL_PP_EACH2_(M, __VA_ARGS__)
// The same, a second time, for the outer loop over pairs.
#define QL_PP_ROWS_(M, ...) QL_PP_ROWS2_(M, __VA_ARGS__)
#define QL_PP_ROWS2_(M, DATA, ...) \
    QL_PP_CAT_(QL_PP_ROWS_, QL_PP_COUNT_(__VA_ARGS__))(M, DATA, __VA_ARGS__)
#define QL_PP_EACH2_(M, DATA, ...) \
    QL_PP_CAT_(QL_PP_EACH_, QL_PP_COUNT_(__VA_ARGS__))(M, DATA, __VA_ARGS__)
// clang-format off
#define QL_PP_COUNT_(...) QL_PP_COUNT2_(__VA_ARGS__, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, \
    13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define QL_PP_COUNT2_(A1, A2, A3, A4, A5, A6, A7, A8, A9, A10, A11, A12, A13, A14, A15, A16, A17, \
    A18, A19, A20, A21, A22, A23, A24, N, ...) N
#define QL_PP_EACH_1(M, D, A) M(D, A)
#define QL_PP_EACH_2(M, D, A, ...) M(D, A) QL_PP_EACH_1(M, D, __VA_ARGS__)
#define QL_PP_EACH_3(M, D, A, ...) M(D, A) QL_PP_EACH_2(M, D, __VA_ARGS__)
#define QL_PP_EACH_4(M, D, A, ...) M(D, A) QL_PP_EACH_3(M, D, __VA_ARGS__)
#define QL_PP_EACH_5(M, D, A, ...) M(D, A) QL_PP_EACH_4(M, D, __VA_ARGS__)
#define QL_PP_EACH_6(M, D, A, ...) M(D, A) QL_PP_EACH_5(M, D, __VA_ARGS__)
#define QL_PP_EACH_7(M, D, A, ...) M(D, A) QL_PP_EACH_6(M, D, __VA_ARGS__)
#define QL_PP_EACH_8(M, D, A, ...) M(D, A) QL_PP_EACH_7(M, D, __VA_ARGS__)
#define QL_PP_EACH_9(M, D, A, ...) M(D, A) QL_PP_EACH_8(M, D, __VA_ARGS__)
#define QL_PP_EACH_10(M, D, A, ...) M(D, A) QL_PP_EACH_9(M, D, __VA_ARGS__)
#define QL_PP_EACH_11(M, D, A, ...) M(D, A) QL_PP_EACH_10(M, D, __VA_ARGS__)
#define QL_PP_EACH_12(M, D, A, ...) M(D, A) QL_PP_EACH_11(M, D, __VA_ARGS__)
#define QL_PP_EACH_13(M, D, A, ...) M(D, A) QL_PP_EACH_12(M, D, __VA_ARGS__)
#define QL_PP_EACH_14(M, D, A, ...) M(D, A) QL_PP_EACH_13(M, D, __VA_ARGS__)
#define QL_PP_EACH_15(M, D, A, ...) M(D, A) QL_PP_EACH_14(M, D, __VA_ARGS__)
#define QL_PP_EACH_16(M, D, A, ...) M(D, A) QL_PP_EACH_15(M, D, __VA_ARGS__)
#define QL_PP_EACH_17(M, D, A, ...) M(D, A) QL_PP_EACH_16(M, D, __VA_ARGS__)
#define QL_PP_EACH_18(M, D, A, ...) M(D, A) QL_PP_EACH_17(M, D, __VA_ARGS__)
#define QL_PP_EACH_19(M, D, A, ...) M(D, A) QL_PP_EACH_18(M, D, __VA_ARGS__)
#define QL_PP_EACH_20(M, D, A, ...) M(D, A) QL_PP_EACH_19(M, D, __VA_ARGS__)
#define QL_PP_EACH_21(M, D, A, ...) M(D, A) QL_PP_EACH_20(M, D, __VA_ARGS__)
#define QL_PP_EACH_22(M, D, A, ...) M(D, A) QL_PP_EACH_21(M, D, __VA_ARGS__)
#define QL_PP_EACH_23(M, D, A, ...) M(D, A) QL_PP_EACH_22(M, D, __VA_ARGS__)
#define QL_PP_EACH_24(M, D, A, ...) M(D, A) QL_PP_EACH_23(M, D, __VA_ARGS__)
#define QL_PP_ROWS_1(M, D, A) M(D, A)
#define QL_PP_ROWS_2(M, D, A, ...) M(D, A) QL_PP_ROWS_1(M, D, __VA_ARGS__)
#define QL_PP_ROWS_3(M, D, A, ...) M(D, A) QL_PP_ROWS_2(M, D, __VA_ARGS__)
#define QL_PP_ROWS_4(M, D, A, ...) M(D, A) QL_PP_ROWS_3(M, D, __VA_ARGS__)
#define QL_PP_ROWS_5(M, D, A, ...) M(D, A) QL_PP_ROWS_4(M, D, __VA_ARGS__)
#define QL_PP_ROWS_6(M, D, A, ...) M(D, A) QL_PP_ROWS_5(M, D, __VA_ARGS__)
#define QL_PP_ROWS_7(M, D, A, ...) M(D, A) QL_PP_ROWS_6(M, D, __VA_ARGS__)
#define QL_PP_ROWS_8(M, D, A, ...) M(D, A) QL_PP_ROWS_7(M, D, __VA_ARGS__)
#define QL_PP_ROWS_9(M, D, A, ...) M(D, A) QL_PP_ROWS_8(M, D, __VA_ARGS__)
#define QL_PP_ROWS_10(M, D, A, ...) M(D, A) QL_PP_ROWS_9(M, D, __VA_ARGS__)
#define QL_PP_ROWS_11(M, D, A, ...) M(D, A) QL_PP_ROWS_10(M, D, __VA_ARGS__)
#define QL_PP_ROWS_12(M, D, A, ...) M(D, A) QL_PP_ROWS_11(M, D, __VA_ARGS__)
#define QL_PP_ROWS_13(M, D, A, ...) M(D, A) QL_PP_ROWS_12(M, D, __VA_ARGS__)
#define QL_PP_ROWS_14(M, D, A, ...) M(D, A) QL_PP_ROWS_13(M, D, __VA_ARGS__)
#define QL_PP_ROWS_15(M, D, A, ...) M(D, A) QL_PP_ROWS_14(M, D, __VA_ARGS__)
#define QL_PP_ROWS_16(M, D, A, ...) M(D, A) QL_PP_ROWS_15(M, D, __VA_ARGS__)
#define QL_PP_ROWS_17(M, D, A, ...) M(D, A) QL_PP_ROWS_16(M, D, __VA_ARGS__)
#define QL_PP_ROWS_18(M, D, A, ...) M(D, A) QL_PP_ROWS_17(M, D, __VA_ARGS__)
#define QL_PP_ROWS_19(M, D, A, ...) M(D, A) QL_PP_ROWS_18(M, D, __VA_ARGS__)
#define QL_PP_ROWS_20(M, D, A, ...) M(D, A) QL_PP_ROWS_19(M, D, __VA_ARGS__)
#define QL_PP_ROWS_21(M, D, A, ...) M(D, A) QL_PP_ROWS_20(M, D, __VA_ARGS__)
#define QL_PP_ROWS_22(M, D, A, ...) M(D, A) QL_PP_ROWS_21(M, D, __VA_ARGS__)
#define QL_PP_ROWS_23(M, D, A, ...) M(D, A) QL_PP_ROWS_22(M, D, __VA_ARGS__)
#define QL_PP_ROWS_24(M, D, A, ...) M(D, A) QL_PP_ROWS_23(M, D, __VA_ARGS__)
// clang-format on
