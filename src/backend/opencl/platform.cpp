// Identity of the OpenCL backend.
#include "ArrayInfo.hpp"

#include <ql/defines.h>

namespace common {
int backendId() { return QL_BACKEND_OPENCL; }
}  // namespace common

extern "C" QL_API ql_err ql_init() { return QL_SUCCESS; }
