// Lookup instances for the index types u8, s16, u16; the nine index types are spread
// over several units so that their many kernels compile in parallel.
#include <kernel/array/lookup.hpp>
#include <tables/instances.hpp>

namespace cuda {
namespace kernel {

QL_INSTANCES_THEN(lookup, QL_TYPE_TABLE, TypeOf<u8>)
QL_INSTANCES_THEN(lookup, QL_TYPE_TABLE, TypeOf<s16>)
QL_INSTANCES_THEN(lookup, QL_TYPE_TABLE, TypeOf<u16>)

}  // namespace kernel
}  // namespace cuda
