// Error texts of the function interface.
#include <ql/exception.h>
#include <ql/memory.h>

#include <core/err_common.hpp>

#include <algorithm>
#include <cstring>

const char *ql_err_to_string(const ql_err err) {
    // A C caller may pass any int: read the code as an int, never as a ql_err
    // value outside the enumeration, whose load C++ leaves undefined.
    static_assert(sizeof(ql_err) == sizeof(int), "ql_err is an int");
    int code;
    std::memcpy(&code, &err, sizeof code);
    switch (code) {
        case QL_SUCCESS:
            return "Success";
        case QL_ERR_OUT_OF_MEMORY:
            return "Device out of memory";
        case QL_ERR_DRIVER_UNAVAILABLE:
            return "Driver not available or incompatible";
        case QL_ERR_RUNTIME:
            return "Runtime error ";
        case QL_ERR_INVALID_ARRAY:
            return "Invalid array";
        case QL_ERR_INVALID_ARGUMENT:
            return "Invalid input argument";
        case QL_ERR_INVALID_SIZE:
            return "Invalid input size";
        case QL_ERR_UNSUPPORTED_TYPE:
            return "Function does not support this data type";
        case QL_ERR_TYPE_MISMATCH:
            return "Input types are not the same";
        case QL_ERR_INVALID_BATCH:
            return "Invalid batch configuration";
        // Every handle the library cannot use: released, never made by this
        // library (another library's too) or of another device.
        case QL_ERR_WRONG_DEVICE:
            return "Handle not usable here: released, not made by this library, or of another "
                   "device";
        case QL_ERR_NOT_SUPPORTED:
            return "Function not supported";
        case QL_ERR_NOT_CONFIGURED:
            return "Function not configured to build";
        case QL_ERR_NONFREE_UNAVAILABLE:
            return "Function unavailable. Quelor compiled without Non-Free algorithms support";
        case QL_ERR_NO_DOUBLE:
            return "Double precision not supported for this device";
        case QL_ERR_NO_GRAPHICS:
            return "Graphics functionality unavailable. Quelor compiled without Graphics support";
        case QL_ERR_LOAD_LIBRARY:
            return "Failed to load dynamic library. ";
        case QL_ERR_LOAD_SYMBOL:
            return "Failed to load symbol";
        case QL_ERR_BACKEND_MISMATCH:
            return "There was a mismatch between an array and the current backend";
        case QL_ERR_INTERNAL:
            return "Internal error";
        default:
            return "Unknown error";
    }
}

void ql_get_last_error(char **msg, dim_t *len) {
    // Without a place for the text there is nothing to hand over; the stored
    // text stays for a later call.
    if (msg == nullptr) {
        if (len != nullptr) *len = 0;
        return;
    }
    std::string &stored = common::lastErrorText();
    const size_t n = std::min<size_t>(stored.size(), 1024);
    if (len != nullptr && n == 0) {
        *len = 0;
        *msg = nullptr;
        return;
    }
    // Take the text out of the store first: a failed allocation reports
    // itself through the store, and the caller's text must survive that.
    std::string text;
    text.swap(stored);
    void *buffer = nullptr;
    if (ql_alloc_host(&buffer, static_cast<dim_t>(n + 1)) != QL_SUCCESS) {
        // Without room for the copy the caller gets no text and the stored
        // one is kept for a later attempt.
        stored.swap(text);
        *msg = nullptr;
        if (len != nullptr) *len = 0;
        return;
    }
    char *out = static_cast<char *>(buffer);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    *msg = out;
    if (len != nullptr) *len = static_cast<dim_t>(n);
}
