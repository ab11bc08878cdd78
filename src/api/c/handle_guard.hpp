// The guard of a handle that an inner entry point wrote, so that composed
// entry points release their intermediate arrays on every path.
#pragma once

#include "err_common.hpp"

#include <ql/array.h>
#include <ql/defines.h>

// Owns the handle an inner entry point wrote, and releases it on every path.
class HandleGuard {
    ql_array handle_ = nullptr;

  public:
    HandleGuard() = default;
    explicit HandleGuard(ql_array handle) : handle_(handle) {}
    HandleGuard(const HandleGuard &) = delete;
    HandleGuard &operator=(const HandleGuard &) = delete;
    ~HandleGuard() {
        if (handle_) (void)ql_release_array(handle_);
    }

    // Where the inner call writes its result.
    ql_array *out() { return &handle_; }
    ql_array get() const { return handle_; }
    // Hands the handle over to the caller; the guard no longer owns it.
    ql_array take() {
        const ql_array handle = handle_;
        handle_ = nullptr;
        return handle;
    }
    // Releases now; a failed release throws with its code.
    void release() {
        const ql_array handle = handle_;
        handle_ = nullptr;
        if (handle) QL_CHECK(ql_release_array(handle));
    }
};
