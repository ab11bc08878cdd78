// The error classes thrown beneath the function interface, the conversion of
// an active exception into an error code with a stored text, and the macros
// through which every throw site records its function, file and line.
#pragma once

#include "process_exit.hpp"

#include <ql/defines.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace common {

class QlError : public std::logic_error {
    std::string functionName_;
    std::string fileName_;
    int line_;
    ql_err code_;

  public:
    QlError(const char *const funcName, const char *const fileName, const int line,
            const char *const message, ql_err err);
    QlError(std::string funcName, std::string fileName, const int line, std::string message,
            ql_err err);

    const std::string &functionName() const { return functionName_; }
    const std::string &fileName() const { return fileName_; }
    int line() const { return line_; }
    ql_err errorCode() const { return code_; }

    ~QlError() override = default;
};

// The refusals of a checked condition. Besides the condition's text, one
// may carry a detail: the values that failed it in the caller's terms (the
// shapes, the index and the extent, the limit), written on a line of its own
// after the condition.
class ArgumentError : public QlError {
    int argIndex_;
    std::string expected_;
    std::string detail_;

  public:
    ArgumentError(const char *const funcName, const char *const fileName, const int line,
                  const int index, const char *const expectString, std::string detail = {});
    int argIndex() const { return argIndex_; }
    const std::string &expected() const { return expected_; }
    const std::string &detail() const { return detail_; }
};

class DimensionError : public QlError {
    int argIndex_;
    std::string expected_;
    std::string detail_;

  public:
    DimensionError(const char *const funcName, const char *const fileName, const int line,
                   const int index, const char *const expectString, std::string detail = {});
    int argIndex() const { return argIndex_; }
    const std::string &expected() const { return expected_; }
    const std::string &detail() const { return detail_; }
};

// A refused element type. accepted, when given, lists the types that would
// do in the interface's names ("f32, f64"); the text then names them and the
// type that was given.
class TypeError : public QlError {
    int argIndex_;
    std::string typeName_;
    std::string typeCode_;
    std::string accepted_;

  public:
    TypeError(const char *const funcName, const char *const fileName, const int line,
              const int index, const ql_dtype type, std::string accepted = {});
    int argIndex() const { return argIndex_; }
    const std::string &typeName() const { return typeName_; }
    const std::string &typeCode() const { return typeCode_; }
    const std::string &accepted() const { return accepted_; }
};

class SupportError : public QlError {
    std::string backendName_;

  public:
    SupportError(const char *const funcName, const char *const fileName, const int line,
                 const char *const backendName);
    const std::string &backendName() const { return backendName_; }
};

// The part of path from the last occurrence of marker on, marker included;
// the whole path when it does not occur. A marker that ends in a path
// separator matches either separator, so "src/" also finds "src\".
std::string cutPathAtMarker(std::string path, std::string marker);

// Turns the active exception into a code and stores its text as the last
// error. Must be called from inside a catch handler.
ql_err exceptionToCode();

// Stores text as the last error and prints it when QL_PRINT_ERRORS asks.
void reportError(const std::string &text);

// The process-wide last-error text.
std::string &lastErrorText();

}  // namespace common

#define QL_FILE_ ::common::cutPathAtMarker(__FILE__, "src/").c_str()

#define QL_ERROR(MSG, ERR) \
    throw ::common::QlError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, MSG, ERR)

// Throws ERROR, built from the place of the check and the rest of the
// arguments, unless COND holds; the rest is evaluated only when it fails.
#define QL_THROW_UNLESS_(ERROR, COND, ...)                                               \
    do {                                                                                 \
        if (!(COND)) {                                                                   \
            throw ::common::ERROR(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, __VA_ARGS__); \
        }                                                                                \
    } while (0)

#define QL_ARG_ASSERT(INDEX, COND) QL_THROW_UNLESS_(ArgumentError, COND, INDEX, #COND)
#define QL_DIM_ASSERT(INDEX, COND) QL_THROW_UNLESS_(DimensionError, COND, INDEX, #COND)

// The same checks with a detail: DETAIL, an expression giving a std::string,
// is evaluated only when COND fails.
#define QL_ARG_ASSERT_SAY(INDEX, COND, DETAIL) \
    QL_THROW_UNLESS_(ArgumentError, COND, INDEX, #COND, DETAIL)
#define QL_DIM_ASSERT_SAY(INDEX, COND, DETAIL) \
    QL_THROW_UNLESS_(DimensionError, COND, INDEX, #COND, DETAIL)

#define QL_TYPE_ERROR(INDEX, TYPE) \
    throw ::common::TypeError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, INDEX, TYPE)

// A type refusal that names the accepted types (a list such as "f32, f64").
#define QL_TYPE_ERROR_ACCEPTING(INDEX, TYPE, ACCEPTED) \
    throw ::common::TypeError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, INDEX, TYPE, ACCEPTED)

#define QL_SUPPORT_ERROR(BACKEND) \
    throw ::common::SupportError(__PRETTY_FUNCTION__, QL_FILE_, __LINE__, BACKEND)

// A nested call of another entry point: a non-zero code is thrown again with
// the message "\n", so the outer entry point stores its own text.
#define QL_CHECK(CALL)                         \
    do {                                       \
        const ql_err ql_nested_code_ = (CALL); \
        if (ql_nested_code_ != QL_SUCCESS) {   \
            QL_ERROR("\n", ql_nested_code_);   \
        }                                      \
    } while (0)

namespace common {

// The one frame of every exported entry point (the function interface and the
// backends' interop functions): runs work and answers QL_SUCCESS, or the code
// work returns when it returns one. Whatever work throws becomes its code, and
// its text the last error (exceptionToCode); nothing escapes. Outputs are the
// work's to write, last, once nothing can fail any more (the answer forms of
// the function interface do that for it). Once exit has gone past the
// library's state (process_exit.hpp), every call is refused; a call of
// another thread while the process exits is kept out (LibraryCall).
template <typename Work>
ql_err frame(Work &&work) noexcept {
    try {
        const LibraryCall call;
        refuseWhenStateGone();
        if constexpr (std::is_same_v<decltype(work()), ql_err>) {
            return work();
        } else {
            work();
            return QL_SUCCESS;
        }
    } catch (...) {
        return exceptionToCode();
    }
}

}  // namespace common
