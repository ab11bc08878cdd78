// Helpers for tests that call the function interface of either library: the
// stored last-error text and the device cache's figures.
#pragma once

#include <ql/exception.h>
#include <ql/memory.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace qltest {

// The stored last-error text (reading it clears it).
inline std::string lastError() {
    char *msg = nullptr;
    dim_t len = 0;
    ql_get_last_error(&msg, &len);
    std::string text = msg ? std::string(msg, static_cast<size_t>(len)) : std::string();
    ql_free_host(msg);
    return text;
}

// The device cache's figures for the active device.
struct Usage {
    size_t allocBytes = 0, allocBuffers = 0, lockBytes = 0, lockBuffers = 0;
    bool operator==(const Usage &o) const {
        return allocBytes == o.allocBytes && allocBuffers == o.allocBuffers &&
               lockBytes == o.lockBytes && lockBuffers == o.lockBuffers;
    }
};

inline std::ostream &operator<<(std::ostream &os, const Usage &u) {
    return os << "{held " << u.allocBytes << " B / " << u.allocBuffers << ", in use " << u.lockBytes
              << " B / " << u.lockBuffers << "}";
}

inline Usage usage() {
    Usage u;
    EXPECT_EQ(QL_SUCCESS,
              ql_device_mem_info(&u.allocBytes, &u.allocBuffers, &u.lockBytes, &u.lockBuffers));
    return u;
}

}  // namespace qltest
