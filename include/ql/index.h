/* Indexing, lookup and assignment of the function interface: the indexer
   records and their functions, views selected by sequences, gathers by index
   arrays and writes into regions of arrays. */
#ifndef QL_INDEX_H
#define QL_INDEX_H

#include <ql/defines.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* What selects the positions of one dimension: a sequence or an index array
   (32 bytes). A record never owns the array whose handle it holds. */
typedef struct ql_index_t {
    union {
        ql_array array;
        ql_seq sequence;
    } target;
    bool is_sequence; /* target holds a sequence, else an index array */
    bool is_batch;    /* the batch dimension of a parallel loop; not read here */
} ql_index_t;

#ifdef __cplusplus
extern "C" {
#endif

/* The sequence {begin, end, step}, unchecked. */
QL_API ql_seq ql_make_seq(double begin, double end, double step);

/* A set of four indexer records on the host heap (not initialised); freed by
   ql_release_indexers. */
QL_API ql_err ql_create_indexers(ql_index_t **indexers);

/* Record dim (0 to 3) selects by the index array idx (not retained). */
QL_API ql_err ql_set_array_indexer(ql_index_t *indexer, const ql_array idx, const dim_t dim);

/* Record dim (0 to 3) selects by the sequence *idx. */
QL_API ql_err ql_set_seq_indexer(ql_index_t *indexer, const ql_seq *idx, const dim_t dim,
                                 const bool is_batch);

/* Record dim (0 to 3) selects by the sequence {begin, end, step}. */
QL_API ql_err ql_set_seq_param_indexer(ql_index_t *indexer, const double begin, const double end,
                                       const double step, const dim_t dim, const bool is_batch);

/* Frees a set made by ql_create_indexers (null is accepted); the arrays its
   records name are not released. */
QL_API ql_err ql_release_indexers(ql_index_t *indexers);

/* The region of in selected by ndims (1 to 4) sequences, dimension i by
   index[i]; dimensions from ndims on take position 0. A view sharing in's
   buffer where the region allows it, else a dense copy. One sequence on an
   array of two or more dimensions indexes its elements in storage order. */
QL_API ql_err ql_index(ql_array *out, const ql_array in, const unsigned ndims,
                       const ql_seq *const index);

/* The slices of in along dim (0 to 3) at the positions held in the vector
   indices (any real, non-boolean type); positions outside the dimension are
   folded back into it. */
QL_API ql_err ql_lookup(ql_array *out, const ql_array in, const ql_array indices,
                        const unsigned dim);

/* The elements of in at every combination of the positions selected by
   ndims (1 to 4) indexers, indexer i for dimension i. One indexer on an
   array of two or more dimensions indexes its elements as one column in
   storage order: index {1} of the 3 x 3 array of columns {1, 4, 7},
   {2, 5, 8}, {3, 6, 9} gives 4, not a row. With more indexers, dimensions
   from ndims on are taken whole when an index array is among them, and at
   position 0 when all are sequences (as in ql_index). */
QL_API ql_err ql_index_gen(ql_array *out, const ql_array in, const dim_t ndims,
                           const ql_index_t *indexs);

/* Writes rhs into the region of lhs selected by ndims (1 to 4) sequences
   with steps of 0 or more, at most as many as lhs has dimensions (its
   extents up to the last that is not 1; more give QL_ERR_INVALID_SIZE).
   rhs is converted to lhs's type within the real types or within the
   complex ones: a complex lhs takes only a complex rhs, a real lhs only a
   real one (else QL_ERR_UNSUPPORTED_TYPE). When *out holds lhs the write
   goes into lhs's buffer; otherwise a buffer that another array shares is
   copied first. One sequence on an lhs of two or more dimensions indexes
   its elements in storage order and always writes a new array into *out,
   leaving lhs as it was. */
QL_API ql_err ql_assign_seq(ql_array *out, const ql_array lhs, const unsigned ndims,
                            const ql_seq *const index, const ql_array rhs);

/* Writes rhs into lhs at the positions selected by ndims (1 to 4)
   indexers, with the sharing rules of ql_assign_seq. When all are
   sequences this is ql_assign_seq, with its conversions and limits; with an
   index array among them rhs must have lhs's type and ndims must be 1 or
   lhs's number of dimensions (QL_ERR_INVALID_ARGUMENT otherwise). One
   indexer on an lhs of two or more dimensions indexes its elements in
   storage order, as for ql_assign_seq. Where an index array names a
   position more than once, which of the writes to it lands is unspecified
   and can change from run to run; a row written twice can hold elements of
   both source rows. rhs and the index arrays are read as they were before
   the write, also where they share lhs's buffer (lhs itself, a view of it,
   a retained or reshaped handle, a pending expression over it). */
QL_API ql_err ql_assign_gen(ql_array *out, const ql_array lhs, const dim_t ndims,
                            const ql_index_t *indexs, const ql_array rhs);

#ifdef __cplusplus
}
#endif

#endif
