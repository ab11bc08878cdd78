// The core links into a backend library; on its own it gets this identity.
#include <ql/defines.h>

namespace common {
int backendId() { return QL_BACKEND_CUDA; }
}  // namespace common
