/* The bytes the calling process maps (/proc/self/statm's first figure), 0
 * where it cannot be read: what an address-space limit counts. For the C
 * helper programs and shims of the tests; C++ tests have
 * qltest::addressSpace in child_process.hpp. */
#ifndef QL_TEST_ADDRESS_SPACE_H
#define QL_TEST_ADDRESS_SPACE_H

#include <stddef.h>
#include <stdio.h>
#include <unistd.h>

static inline size_t addressSpace(void) {
    unsigned long pages = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == NULL) return 0;
    if (fscanf(statm, "%lu", &pages) != 1) pages = 0;
    fclose(statm);
    return (size_t)pages * (size_t)sysconf(_SC_PAGESIZE);
}

#endif
