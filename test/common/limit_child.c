/* A program linked with a backend library that ends without calling it
 * (test/api/address_limit_solve_test.cpp runs it under an address-space
 * limit in force as it is loaded). Given "report", it prints the address
 * space it maps first. */
#include <ql/device.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "report") == 0) {
        unsigned long pages = 0;
        FILE *statm = fopen("/proc/self/statm", "r");
        if (statm == NULL || fscanf(statm, "%lu", &pages) != 1) return 2;
        fclose(statm);
        printf("address space pages: %lu\n", pages);
    }
    /* Never true: keeps the library linked without calling it. */
    if (argc > 1000) {
        ql_backend backend;
        ql_get_active_backend(&backend);
    }
    return 0;
}
