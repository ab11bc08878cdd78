// ql::exception and the throw pattern of the class interface.
#include "error.hpp"

#include <ql/exception.h>
#include <ql/memory.h>

#include <core/err_common.hpp>

#include <cstdio>
#include <cstring>
#include <string>

namespace ql {

namespace {

// Taking dst as an array reference keeps sizeof at 1024. Longer text is cut to 1023 characters
// plus the terminator, and the "%s" format keeps percent signs in src from being interpreted.
void copyText(char (&dst)[1024], const char *src) {
    std::snprintf(dst, sizeof(dst), "%s", src ? src : "");
}

// Passing a null pointer to "%s" is undefined, so the formatting constructors route their text
// through here.
const char *orEmpty(const char *text) { return text ? text : ""; }

}  // namespace

exception::exception() : m_err(QL_ERR_UNKNOWN) { copyText(m_msg, "unknown exception"); }

exception::exception(const char *msg) : m_err(QL_ERR_UNKNOWN) { copyText(m_msg, msg); }

exception::exception(const char *file, unsigned line, ql_err err) : m_err(err) {
    std::snprintf(m_msg, sizeof(m_msg), "Quelor Exception (%s:%d):\nIn %s:%u",
                  ql_err_to_string(err), static_cast<int>(err), orEmpty(file), line);
}

exception::exception(const char *msg, const char *file, unsigned line, ql_err err) : m_err(err) {
    std::snprintf(m_msg, sizeof(m_msg), "Quelor Exception (%s:%d):\n%s\nIn %s:%u",
                  ql_err_to_string(err), static_cast<int>(err), orEmpty(msg), orEmpty(file), line);
}

exception::exception(const char *msg, const char *func, const char *file, unsigned line, ql_err err)
    : m_err(err) {
    // Function, file and line come last, so they are the first to be lost when a long message
    // fills the buffer.
    std::snprintf(m_msg, sizeof(m_msg),
                  "Quelor Exception (%s:%d):\n%s\nIn function %s\nIn file %s:%u",
                  ql_err_to_string(err), static_cast<int>(err), orEmpty(msg), orEmpty(func),
                  orEmpty(file), line);
}

// The text sits in a fixed array inside the object, so copying allocates nothing and can be
// noexcept.
exception::exception(const exception &other) noexcept : std::exception(other), m_err(other.m_err) {
    std::memcpy(m_msg, other.m_msg, sizeof(m_msg));
}

exception &exception::operator=(const exception &other) noexcept {
    std::exception::operator=(other);
    std::memcpy(m_msg, other.m_msg, sizeof(m_msg));
    m_err = other.m_err;
    return *this;
}

exception::~exception() noexcept = default;

void throwCode(ql_err err, const char *func, const char *file, unsigned line) {
    char *msg = nullptr;
    ql_get_last_error(&msg, nullptr);
    const std::string path = common::cutPathAtMarker(file, "src/");
    // The constructor copies the text into the exception, so msg may be freed only after this
    // line. A msg left null becomes an empty line in the text.
    const exception ex(msg, func, path.c_str(), line, err);
    ql_free_host(msg);
    throw ex;
}

void throwMessage(const char *msg, ql_err err, const char *func, const char *file, unsigned line) {
    // The stored last-error text is neither read nor cleared here. The local path can go out of
    // scope because the exception holds formatted text, not the pointer.
    const std::string path = common::cutPathAtMarker(file, "src/");
    throw exception(msg, func, path.c_str(), line, err);
}

}  // namespace ql
