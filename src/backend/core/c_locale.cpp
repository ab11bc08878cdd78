#include <core/c_locale.hpp>

#include <clocale>
#include <cstdio>

namespace common {

namespace {

// The "C" locale object of the C library; made once, never freed.
locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

std::recursive_mutex &globalLocaleLock() {
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

// The classic locale as a locale without a name: std::locale::global sets
// the C library's locale to the name of a named locale, and to nothing for
// one without.
const std::locale &unnamedClassic() {
    static const auto *loc = new std::locale(std::locale::classic(), new std::numpunct<char>());
    return *loc;
}

}  // namespace

int formatC(char *buffer, std::size_t size, const char *format, ...) {
    ThreadCLocale c;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

ThreadCLocale::ThreadCLocale() : old_(uselocale(cLocale())) {}

ThreadCLocale::~ThreadCLocale() { uselocale(old_); }

ClassicLocaleCall::ClassicLocaleCall() {
    // The usual case, a program that leaves the global locale classic, takes
    // no lock. A global locale that is the unnamed copy is another call's
    // swap: this one waits for its end (or is nested in it, on its thread).
    if (std::locale() == std::locale::classic()) return;
    hold_ = std::unique_lock<std::recursive_mutex>(globalLocaleLock());
    const std::locale current;
    if (current == std::locale::classic() || current == unnamedClassic()) return;
    const char *processC = std::setlocale(LC_ALL, nullptr);
    processC_ = processC ? processC : "";
    global_ = std::locale::global(unnamedClassic());
}

ClassicLocaleCall::~ClassicLocaleCall() {
    if (!global_) return;
    // Only the swap made here is undone: a global locale that another
    // thread of the program set meanwhile stays.
    if (!(std::locale() == unnamedClassic())) return;
    // Setting a named global locale sets the C library's locale to its
    // name; the program may have set that locale apart since.
    std::locale::global(*global_);
    const char *processC = std::setlocale(LC_ALL, nullptr);
    if (!processC_.empty() && (!processC || processC_ != processC))
        std::setlocale(LC_ALL, processC_.c_str());
}

}  // namespace common
