// Text in the "C" locale. Every number the library writes for a compiler
// (kernel text, build options), a file or a person (printed arrays, error
// texts), and every number it reads, is written and read as the "C" locale
// has it, whatever locale the program set: a program that takes its locale
// from the environment (setlocale(LC_ALL, "") or std::locale::global) would
// otherwise put "1,000000" into a build option, where it is a comma
// expression, or "1.024" into kernel text.
//
// - Streams of the library's own: TextStream (or imbue(classicLocale())).
// - printf-style formatting of reals: formatC, under the thread's "C" locale.
// - Calls into libraries that write text through the process's locales
//   (their own streams and printf): ClassicLocaleCall around the call.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include <locale.h>

namespace common {

// The classic ("C") locale of the C++ library.
inline const std::locale &classicLocale() { return std::locale::classic(); }

// A string stream that writes and reads in the classic locale, whatever the
// global C++ locale was when it was made.
class TextStream : public std::stringstream {
  public:
    TextStream() { imbue(classicLocale()); }
    explicit TextStream(const std::string &text) : std::stringstream(text) {
        imbue(classicLocale());
    }
};

// std::snprintf(buffer, size, format, ...) with the calling thread in the
// "C" locale: a real's decimal point is always ".".
int formatC(char *buffer, std::size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// For its lifetime, the calling thread's C library locale is "C"
// (uselocale, which is per thread); the thread's former locale comes back
// after.
class ThreadCLocale {
  public:
    ThreadCLocale();
    ~ThreadCLocale();
    ThreadCLocale(const ThreadCLocale &) = delete;
    ThreadCLocale &operator=(const ThreadCLocale &) = delete;

  private:
    locale_t old_;
};

// Around a call into a library that writes text through the process's
// locales: clFFT and CLBlast write kernel text through C++ streams, which
// take the global C++ locale when made, and through printf-style calls.
// For the lifetime of the object the calling thread's C locale is "C" and,
// when the global C++ locale is not the classic one, the global locale is a
// copy of the classic one, without a name so that setting it leaves the
// process's C locale alone; after, the global locale and the process's C
// locale are those found, unless another thread set a global locale
// meanwhile, which then stays. The global locale is the process's, so the swap
// holds a lock that every such call takes: two of them never interleave.
// Other threads of the program that make a stream during the call get the
// classic locale too; there is no per-thread C++ global locale to use
// instead. While the global locale is the classic one no lock is taken.
class ClassicLocaleCall {
  public:
    ClassicLocaleCall();
    ~ClassicLocaleCall();
    ClassicLocaleCall(const ClassicLocaleCall &) = delete;
    ClassicLocaleCall &operator=(const ClassicLocaleCall &) = delete;

  private:
    std::unique_lock<std::recursive_mutex> hold_;
    ThreadCLocale thread_;
    std::optional<std::locale> global_;
    std::string processC_;
};

}  // namespace common
