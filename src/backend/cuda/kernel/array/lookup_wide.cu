// Lookup instances for the index types s64, u64; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/array/lookup.hpp>
#include <tables/instances.hpp>

namespace cuda {
namespace kernel {

QL_INSTANCES_THEN(lookup, QL_TYPE_TABLE, TypeOf<s64>)
QL_INSTANCES_THEN(lookup, QL_TYPE_TABLE, TypeOf<u64>)

}  // namespace kernel
}  // namespace cuda
