// Instances over a list of type pairs, X(A, B) (the interpolation's value
// and position types, the matcher's element and distance types):
//
//   QL_INSTANCES_OF_PAIRS(F, PAIRS)   F<TypeOf<A>, TypeOf<B>> for each X(A, B)
//                                     of PAIRS (at most 24 pairs)
//
// F as for the forms of tables/instances.hpp.
#pragma once

#include <tables/instances.hpp>

#define QL_INSTANCES_OF_PAIRS(F, PAIRS) \
    QL_FOR_CODES(QL_INSTANCE_PAIR_ITEM_, F, PAIRS(QL_INSTANCE_PAIR_CODES_))

// Each pair becomes `, (A, B)`, one item of a code sequence.
#define QL_INSTANCE_PAIR_CODES_(A, B) , (A, B)
#define QL_INSTANCE_PAIR_ITEM_(F, AB) QL_INSTANCE_PAIR_APPLY_(F, QL_PP_UNPAREN_ AB)
#define QL_INSTANCE_PAIR_APPLY_(...) QL_INSTANCE_PAIR_APPLY2_(__VA_ARGS__)
#define QL_INSTANCE_PAIR_APPLY2_(F, A, B) QL_INSTANCE(F, TypeOf<A>, TypeOf<B>)
