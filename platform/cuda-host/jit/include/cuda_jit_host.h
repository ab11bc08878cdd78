/* Test hooks of the host JIT stand-in: a record of the kernel launches made
 * through cuLaunchKernel, counts of completed links and of kernel cache hits, and a way to make the
 * next launch fail with a chosen status. */
#ifndef QL_CUDA_JIT_HOST_H
#define QL_CUDA_JIT_HOST_H

#include "cuda.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QLJIT_KERNEL_NAME_LEN 64

typedef struct {
    char kernel[QLJIT_KERNEL_NAME_LEN]; /* entry-point name, cut to fit */
    unsigned int grid[3];
    unsigned int block[3];
} qljitLaunchRecord;

/* Launches recorded since the last clear; only the latest 1024 are kept. */
size_t qljitLaunchCount(void);
/* Record index counts back from the latest launch (0 is the latest).
 * Returns 0 when there is no such record. */
int qljitLaunchRecordAt(size_t fromLatest, qljitLaunchRecord *out);
void qljitClearLaunchLog(void);

/* Links completed by cuLinkComplete since the process started. */
size_t qljitLinkCount(void);
/* Entries (linked images and compiled code) the kernel cache on disk gave
 * since the process started. */
size_t qljitDiskCacheHits(void);

/* The next cuLaunchKernel fails with status without running the kernel. */
void qljitFailNextLaunch(CUresult status);

#ifdef __cplusplus
}
#endif

#endif
