// Ids of the element-wise operations, from the operation table. Both backends
// and the reduction, scan and JIT code use the same number for the same
// operation; JIT nodes store the id as a 32-bit integer and write it into
// kernel names.
#pragma once

#include "op_table.hpp"

#define QL_OP_ENUMERATOR_(WORD, ID, ...) ql_##WORD##_t = ID,

typedef enum { QL_OP_TABLE(QL_OP_ENUMERATOR_) QL_OP_EXTRA_IDS(QL_OP_ENUMERATOR_) } ql_op_t;

#undef QL_OP_ENUMERATOR_
