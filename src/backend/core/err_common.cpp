#include "err_common.hpp"

#include <exception>
#include <new>
#include <tables/type_table.hpp>

#include <core/address_space.hpp>
#include <core/c_locale.hpp>
#include "util.hpp"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <system_error>

namespace common {

QlError::QlError(const char *const funcName, const char *const fileName, const int line,
                 const char *const message, ql_err err)
    : std::logic_error(message),
      functionName_(funcName),
      fileName_(fileName),
      line_(line),
      code_(err) {}

QlError::QlError(std::string funcName, std::string fileName, const int line, std::string message,
                 ql_err err)
    : std::logic_error(message),
      functionName_(std::move(funcName)),
      fileName_(std::move(fileName)),
      line_(line),
      code_(err) {}

ArgumentError::ArgumentError(const char *const funcName, const char *const fileName, const int line,
                             const int index, const char *const expectString, std::string detail)
    : QlError(funcName, fileName, line, "Invalid argument", QL_ERR_INVALID_ARGUMENT),
      argIndex_(index),
      expected_(expectString),
      detail_(std::move(detail)) {}

DimensionError::DimensionError(const char *const funcName, const char *const fileName,
                               const int line, const int index, const char *const expectString,
                               std::string detail)
    : QlError(funcName, fileName, line, "Invalid size", QL_ERR_INVALID_SIZE),
      argIndex_(index),
      expected_(expectString),
      detail_(std::move(detail)) {}

TypeError::TypeError(const char *const funcName, const char *const fileName, const int line,
                     const int index, const ql_dtype type, std::string accepted)
    : QlError(funcName, fileName, line, "Invalid data type", QL_ERR_UNSUPPORTED_TYPE),
      argIndex_(index),
      typeName_(dtypeName(type)),
      typeCode_(isKnownType(type) ? std::string(dtypeCode(type))
                                  : "an unknown type (" + std::to_string(type) + ")"),
      accepted_(std::move(accepted)) {}

SupportError::SupportError(const char *const funcName, const char *const fileName, const int line,
                           const char *const backendName)
    : QlError(funcName, fileName, line, "Unsupported Error", QL_ERR_NOT_SUPPORTED),
      backendName_(backendName) {}

std::string cutPathAtMarker(std::string path, std::string marker) {
    size_t pos = std::string::npos;
    const bool endsInSeparator = !marker.empty() && (marker.back() == '/' || marker.back() == '\\');
    if (!endsInSeparator) {
        pos = path.rfind(marker);
    } else {
        // Paths written on either platform count: "src/" and "src\" are one marker.
        std::string other = marker;
        other.back() = marker.back() == '/' ? '\\' : '/';
        const size_t a = path.rfind(marker);
        const size_t b = path.rfind(other);
        if (a == std::string::npos)
            pos = b;
        else if (b == std::string::npos)
            pos = a;
        else
            pos = a > b ? a : b;
    }
    if (pos == std::string::npos) return path;
    return path.substr(pos);
}

std::string &lastErrorText() {
    static auto *text = new std::string;  // never destroyed: calls at exit still store texts
    return *text;
}

void reportError(const std::string &text) {
    const std::string print = readEnvironment("QL_PRINT_ERRORS");
    if (!print.empty() && print != "0") std::fprintf(stderr, "%s\n", text.c_str());
    lastErrorText() = text;
}

namespace {

void writeLocation(std::ostream &ss, const QlError &err) {
    ss << "In function " << err.functionName() << "\n"
       << "In file " << err.fileName() << ":" << err.line() << "\n";
}

// The line of a refusal's detail, when it has one.
void writeDetail(std::ostream &ss, const std::string &detail) {
    if (!detail.empty()) ss << detail << "\n";
}

// The message of an error: a failed nested call of another entry point is
// thrown again with the message "\n" (QL_CHECK), and its reason is the one
// that call stored, still the last error: that text without the lines that
// locate it and without its final line break. A call that stored none gives
// a line naming its code.
std::string messageOf(const QlError &err) {
    if (std::strcmp(err.what(), "\n") != 0) return err.what();
    const std::string &text = lastErrorText();
    size_t start = 0;
    for (const char *lead : {"In function ", "In file "}) {
        if (text.compare(start, std::strlen(lead), lead) != 0) continue;
        const size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end + 1;
    }
    std::string reason = text.substr(start);
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    if (reason.empty()) return "A nested call failed with code " + std::to_string(err.errorCode());
    return reason;
}

}  // namespace

ql_err exceptionToCode() {
    ql_err code = QL_ERR_UNKNOWN;
    try {
        common::TextStream ss;
        try {
            throw;
        } catch (const DimensionError &err) {
            writeLocation(ss, err);
            ss << "Invalid dimension for argument " << err.argIndex() << "\n"
               << "Expected: " << err.expected() << "\n";
            writeDetail(ss, err.detail());
            code = QL_ERR_INVALID_SIZE;
        } catch (const ArgumentError &err) {
            writeLocation(ss, err);
            ss << "Invalid argument at index " << err.argIndex() << "\n"
               << "Expected: " << err.expected() << "\n";
            writeDetail(ss, err.detail());
            code = QL_ERR_INVALID_ARGUMENT;
        } catch (const SupportError &err) {
            ss << err.functionName() << " not supported for " << err.backendName() << " backend\n";
            code = QL_ERR_NOT_SUPPORTED;
        } catch (const TypeError &err) {
            writeLocation(ss, err);
            ss << "Invalid type for argument " << err.argIndex() << "\n";
            if (!err.accepted().empty())
                ss << "The argument is " << err.typeCode() << "; accepted types: " << err.accepted()
                   << "\n";
            code = QL_ERR_UNSUPPORTED_TYPE;
        } catch (const QlError &err) {
            writeLocation(ss, err);
            ss << messageOf(err) << "\n";
            code = err.errorCode();
        } catch (const std::bad_alloc &) {
            // A host allocation of the call (a text, a file's buffer, a host
            // copy of the data) that the system refused, under the process's
            // address-space limit where one is set.
            code = QL_ERR_OUT_OF_MEMORY;
            ss << "Out of host memory: the system refused an allocation the call needs"
               << addressLimitNote() << "\n";
        } catch (const std::system_error &err) {
            // A host thread, lock or descriptor of the call that the system
            // refused, such as a thread past the process's thread limit.
            code =
                err.code() == std::errc::not_enough_memory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_RUNTIME;
            ss << "The system refused a resource the call needs (a host thread, lock or file): "
               << err.code().message() << "\n";
        } catch (...) {
        }
        reportError(ss.str());
    } catch (...) {
        // The text itself could not be made or kept: the host's memory is
        // exhausted. The code still answers, and no older text stands for
        // this failure.
        if (code == QL_ERR_UNKNOWN) code = QL_ERR_OUT_OF_MEMORY;
        lastErrorText().clear();
    }
    return code;
}

}  // namespace common
