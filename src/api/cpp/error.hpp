// The throw pattern of the class interface: a non-zero code of the function
// interface becomes a ql::exception carrying the stored last-error text, the
// calling function's signature, its source file and line, and the code.
#pragma once

#include <ql/defines.h>
#include <ql/exception.hpp>

namespace ql {

// Takes (and clears) the last-error text and throws it with the code.
[[noreturn]] void throwCode(ql_err err, const char *func, const char *file, unsigned line);

// Throws a check of the class interface itself, with a literal message.
[[noreturn]] void throwMessage(const char *msg, ql_err err, const char *func, const char *file,
                               unsigned line);

}  // namespace ql

// Calls the function interface and throws its failure as the caller's own.
#define QL_THROW_ON_ERR(call)                                                       \
    do {                                                                            \
        const ql_err ql_err_code_ = (call);                                         \
        if (ql_err_code_ != QL_SUCCESS)                                             \
            ::ql::throwCode(ql_err_code_, __PRETTY_FUNCTION__, __FILE__, __LINE__); \
    } while (0)

#define QL_THROW_MSG(msg, err) ::ql::throwMessage(msg, err, __PRETTY_FUNCTION__, __FILE__, __LINE__)
