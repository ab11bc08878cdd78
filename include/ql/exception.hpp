// ql::exception, the one exception type of the class interface.
#pragma once

#include <ql/defines.h>

#include <exception>

namespace ql {

// A self-contained error: a text of at most 1023 characters and the error
// code. It owns no heap memory, so a copy stays valid after the texts it was
// built from are gone.
class QL_API exception : public std::exception {
  public:
    exception();
    explicit exception(const char *msg);
    exception(const char *file, unsigned line, ql_err err);
    exception(const char *msg, const char *file, unsigned line, ql_err err);
    exception(const char *msg, const char *func, const char *file, unsigned line, ql_err err);
    exception(const exception &other) noexcept;
    exception &operator=(const exception &other) noexcept;
    ~exception() noexcept override;

    const char *what() const noexcept override { return m_msg; }
    ql_err err() const noexcept { return m_err; }

  private:
    char m_msg[1024];
    ql_err m_err;
};

}  // namespace ql
