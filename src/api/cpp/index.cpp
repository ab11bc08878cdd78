// ql::index and the indexed copy and lookup.
#include <quelor.h>

#include "dims.hpp"
#include "error.hpp"

#include <utility>

namespace ql {

namespace {

ql_index_t sequenceRecord(const ql_seq &s, bool batch) {
    ql_index_t record{};
    record.target.sequence = s;
    record.is_sequence = true;
    record.is_batch = batch;
    return record;
}

}  // namespace

index::index() : impl(sequenceRecord(ql_seq{1, 1, 0}, false)) {}

index::index(const int i) : impl(sequenceRecord(ql_make_seq(i, i, 1), false)) {}

index::index(const seq &s) : impl(sequenceRecord(s.sequence, s.is_gfor)) {}

index::index(const ql_seq &s) : impl(sequenceRecord(s, false)) {}

index::index(const array &positions) : impl{} {
    // A b8 array selects the positions where it is true.
    const array selected = positions.isbool() ? where(positions) : positions;
    ql_array held = nullptr;
    QL_THROW_ON_ERR(ql_retain_array(&held, selected.get()));
    impl.target.array = held;
    impl.is_sequence = false;
    impl.is_batch = false;
}

// The held reference of an array index; nothing for a sequence.
static ql_index_t retainedCopy(const ql_index_t &record, const char *func, unsigned line) {
    ql_index_t copy = record;
    if (!record.is_sequence) {
        copy.target.array = nullptr;
        const ql_err err = ql_retain_array(&copy.target.array, record.target.array);
        if (err != QL_SUCCESS) throwCode(err, func, __FILE__, line);
    }
    return copy;
}

index::index(const index &other) : impl(other.impl) {
    if (!impl.is_sequence) impl = retainedCopy(other.impl, __PRETTY_FUNCTION__, __LINE__);
}

// A failure to release is dropped: a destructor never throws.
index::~index() {
    if (!impl.is_sequence && impl.target.array) ql_release_array(impl.target.array);
}

// The new reference is taken before the old one is given up.
index &index::operator=(const index &other) {
    if (this == &other) return *this;
    ql_index_t fresh = retainedCopy(other.impl, __PRETTY_FUNCTION__, __LINE__);
    std::swap(impl, fresh);
    if (!fresh.is_sequence && fresh.target.array) ql_release_array(fresh.target.array);
    return *this;
}

bool index::isspan() const {
    return impl.is_sequence && impl.target.sequence.begin == 1 && impl.target.sequence.end == 1 &&
           impl.target.sequence.step == 0;
}

void copy(array &dst, const array &src, const index &idx0, const index &idx1, const index &idx2,
          const index &idx3) {
    const ql_index_t records[4] = {idx0.get(), idx1.get(), idx2.get(), idx3.get()};
    ql_array h = dst.get();
    QL_THROW_ON_ERR(ql_assign_gen(&h, h, dst.numdims(), records, src.get()));
}

array lookup(const array &in, const array &idx, const int dim) {
    const int d = firstNonSingletonDim(in.dims(), dim);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_lookup(&out, in.get(), idx.get(), static_cast<unsigned>(d)));
    return array(out);
}

}  // namespace ql
