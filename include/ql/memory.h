/* Memory entry points of the function interface. */
#ifndef QL_MEMORY_H
#define QL_MEMORY_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Host memory from the C heap; texts handed out by the library use it too. */
QL_API ql_err ql_alloc_host(void **ptr, const dim_t bytes);
QL_API ql_err ql_free_host(void *ptr);

#ifdef __cplusplus
}
#endif

#endif
