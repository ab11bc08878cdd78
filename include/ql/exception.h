/* Error reporting of the function interface. */
#ifndef QL_EXCEPTION_H
#define QL_EXCEPTION_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Fixed description of an error code; static text, not to be freed. */
QL_API const char *ql_err_to_string(const ql_err err);

/* The detailed text of the last failure, at most 1024 characters, allocated
   with ql_alloc_host (free it with ql_free_host). Clears the stored text. */
QL_API void ql_get_last_error(char **msg, dim_t *len);

#ifdef __cplusplus
}
#endif

#endif
