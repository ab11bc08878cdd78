/* The release version and source revision of the loaded library. */
#ifndef QL_VERSION_H
#define QL_VERSION_H

#include <ql/defines.h>

#define QL_VERSION_MAJOR 0
#define QL_VERSION_MINOR 1
#define QL_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

/* The version the library was built as. */
QL_API ql_err ql_get_version(int *major, int *minor, int *patch);

/* The short identifier of the source revision: seven lower-case hexadecimal
   digits ("unknown" for a build outside a repository). Static text. */
QL_API const char *ql_get_revision(void);

#ifdef __cplusplus
}
#endif

#endif
