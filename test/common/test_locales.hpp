// Locales that a test can put a process in, as a program that sets its locale
// from the environment is: compiled with localedef into a folder of the build
// tree (locales/ beside the test executable) on first use and found through
// LOCPATH, so that nothing is installed on the machine. The locale sources and character maps
// come from the system's locale package (scripts/setup.sh installs it).
#pragma once

#include "common/scoped_env.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace qltest {

// The folder the test locales are compiled into: locales/ beside the
// running executable, in the build tree.
inline std::string testLocaleDir() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe = n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(".");
    const std::string::size_type slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/locales";
}

// The folder under which name ("de_DE.UTF-8") is compiled, made on first use;
// an empty text when localedef could not compile it. Processes that compile
// the same locale at once each compile their own copy and rename it into
// place, so none ever sees a half-written one.
inline std::string compiledLocaleDir(const std::string &name) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    const std::string dir = testLocaleDir();
    const std::string target = dir + "/" + name;
    struct stat st;
    if (stat((target + "/LC_NUMERIC").c_str(), &st) == 0) return dir;
    mkdir(dir.c_str(), 0755);
    const std::string::size_type dot = name.find('.');
    const std::string source = name.substr(0, dot);
    const std::string charmap = dot == std::string::npos ? "UTF-8" : name.substr(dot + 1);
    const std::string temp = target + ".tmp" + std::to_string(getpid());
    // -c writes the locale despite the warnings some sources give.
    const std::string command =
        "localedef -c -i " + source + " -f " + charmap + " '" + temp + "' > /dev/null 2>&1";
    (void)std::system(command.c_str());
    if (stat((temp + "/LC_NUMERIC").c_str(), &st) != 0) return std::string();
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        (void)std::system(("rm -rf '" + temp + "'").c_str());
    return stat((target + "/LC_NUMERIC").c_str(), &st) == 0 ? dir : std::string();
}

// How a program takes a locale: the C library's numeric category alone
// (setlocale(LC_NUMERIC, name)), or the C++ global locale
// (std::locale::global, which sets the C library's whole locale too).
enum class LocaleScope { cNumeric, cxxGlobal };

inline const char *scopeName(LocaleScope scope) {
    return scope == LocaleScope::cNumeric ? "numeric" : "global";
}

// Puts the process in locale name for the lifetime of the object, as scope
// says, and restores the C and C++ global locales it found. ok() tells
// whether the locale could be made; why() says why not.
class ScopedLocale {
  public:
    ScopedLocale(const std::string &name, LocaleScope scope)
        : oldC_(std::setlocale(LC_ALL, nullptr)), oldGlobal_(std::locale()) {
        const std::string dir = compiledLocaleDir(name);
        if (dir.empty()) {
            why_ = "localedef could not compile " + name + " into " + testLocaleDir();
            return;
        }
        path_.emplace("LOCPATH", dir.c_str());
        if (scope == LocaleScope::cNumeric) {
            ok_ = std::setlocale(LC_NUMERIC, name.c_str()) != nullptr;
        } else {
            try {
                std::locale::global(std::locale(name.c_str()));
                ok_ = true;
            } catch (const std::runtime_error &) {
            }
        }
        if (!ok_) why_ = "the locale " + name + " compiled into " + dir + " could not be set";
    }
    // LOCPATH stays set until the locales are restored: a locale that is set
    // again by its name (as std::locale::global does) is looked up anew.
    ~ScopedLocale() {
        std::locale::global(oldGlobal_);
        std::setlocale(LC_ALL, oldC_.c_str());
    }
    ScopedLocale(const ScopedLocale &) = delete;
    ScopedLocale &operator=(const ScopedLocale &) = delete;

    bool ok() const { return ok_; }
    const std::string &why() const { return why_; }

  private:
    std::string oldC_;
    std::locale oldGlobal_;
    std::optional<ScopedEnv> path_;
    bool ok_ = false;
    std::string why_;
};

}  // namespace qltest
