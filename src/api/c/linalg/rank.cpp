// The numerical rank (linalg/linalg.hpp).
#include "linalg/linalg_entry.hpp"

// Batches are refused first, then non-floating types. The tolerance is handed to detail::rank as
// given, with no range check here, and the matrix need not be square.
ql_err ql_rank(unsigned *rank, const ql_array in, const double tol) {
    return answer(rank, [&] {
        const common::ArrayInfo &i_info = getInfo(in);
        linalg::refuseBatch(i_info, linalg::kSolveBatch);
        QL_ARG_ASSERT(1, i_info.isFloating());
        return dispatchType<linalg::Types>(i_info.getType(), 1, [&](auto tag) {
            using T = typename decltype(tag)::type;
            return detail::rank<T>(asArray<T>(in), tol);
        });
    });
}
