// Prints what the linked backend library reports about itself and its devices.
#include <quelor.h>

#include <cstdio>

int main() {
    const ql_err err = ql_init();
    if (err != QL_SUCCESS) {
        char *msg = nullptr;
        ql_get_last_error(&msg, nullptr);
        std::printf("initialisation failed: %s\n%s\n", ql_err_to_string(err), msg ? msg : "");
        ql_free_host(msg);
        return 1;
    }
    std::printf("backend initialised\n");
    return 0;
}
