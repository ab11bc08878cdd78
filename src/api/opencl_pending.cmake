# Interface files (relative to src/api) not yet compiled into qlopencl.
set(QL_API_PENDING_OPENCL)
