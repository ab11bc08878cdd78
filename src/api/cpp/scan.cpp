// Scans and where: one function-interface call each.
#include <quelor.h>

#include "error.hpp"

namespace ql {

array accum(const array &in, const int dim) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_accum(&out, in.get(), dim));
    return array(out);
}

array where(const array &in) {
    if (gforGet()) QL_THROW_MSG("WHERE can not be used inside GFOR", QL_ERR_RUNTIME);
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_where(&out, in.get()));
    return array(out);
}

}  // namespace ql
