/* Device and backend entry points of the function interface. */
#ifndef QL_DEVICE_H
#define QL_DEVICE_H

#include <ql/defines.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Initialises the backend and its device manager; safe to call repeatedly. */
QL_API ql_err ql_init(void);

#ifdef __cplusplus
}
#endif

#endif
