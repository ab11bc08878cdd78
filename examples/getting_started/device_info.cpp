// Prints what the linked backend library reports about itself and its devices.
#include <quelor.h>

#include <cstdio>

namespace {

int fail(ql_err err, const char *what) {
    char *msg = nullptr;
    ql_get_last_error(&msg, nullptr);
    std::printf("%s failed: %s\n%s\n", what, ql_err_to_string(err), msg ? msg : "");
    ql_free_host(msg);
    return 1;
}

}  // namespace

int main() {
    ql_err err = ql_init();
    if (err != QL_SUCCESS) return fail(err, "initialisation");

    char *info = nullptr;
    err = ql_info_string(&info, false);
    if (err != QL_SUCCESS) return fail(err, "ql_info_string");
    std::printf("%s", info);
    ql_free_host(info);
    return 0;
}
