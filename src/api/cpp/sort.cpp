// Sorting: one function-interface call each; the two-result forms adopt both
// new handles before either output changes.
#include <quelor.h>

#include "error.hpp"
#include "results.hpp"

namespace ql {

array sort(const array &in, const unsigned dim, const bool isAscending) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_sort(&out, in.get(), dim, isAscending));
    return array(out);
}

void sort(array &out, array &indices, const array &in, const unsigned dim, const bool isAscending) {
    ql_array v = nullptr, i = nullptr;
    QL_THROW_ON_ERR(ql_sort_index(&v, &i, in.get(), dim, isAscending));
    assignResults(out, indices, array(v), array(i));
}

void sort(array &out_keys, array &out_values, const array &keys, const array &values,
          const unsigned dim, const bool isAscending) {
    ql_array k = nullptr, v = nullptr;
    QL_THROW_ON_ERR(ql_sort_by_key(&k, &v, keys.get(), values.get(), dim, isAscending));
    assignResults(out_keys, out_values, array(k), array(v));
}

}  // namespace ql
