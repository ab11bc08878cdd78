// ql::nearestNeighbour and ql::hammingMatcher: the matchers of the class
// interface, both over ql_nearest_neighbour.
#include <quelor.h>

#include "../error.hpp"

namespace ql {

void nearestNeighbour(array &idx, array &dist, const array &query, const array &train,
                      const dim_t dist_dim, const unsigned n_dist, const ql_match_type dist_type) {
    ql_array i = nullptr, t = nullptr;
    QL_THROW_ON_ERR(
        ql_nearest_neighbour(&i, &t, query.get(), train.get(), dist_dim, n_dist, dist_type));
    // The temporaries release i and t once idx and dist took their shares.
    idx = array(i);
    dist = array(t);
}

void hammingMatcher(array &idx, array &dist, const array &query, const array &train,
                    const dim_t dist_dim, const unsigned n_dist) {
    ql_array i = nullptr, t = nullptr;
    QL_THROW_ON_ERR(
        ql_nearest_neighbour(&i, &t, query.get(), train.get(), dist_dim, n_dist, QL_SHD));
    idx = array(i);
    dist = array(t);
}

}  // namespace ql
