// A locale compiled for a test with localedef into a folder of its own and
// made the process's locale while the object lives: the system need not
// have it installed. The process's locale, and LOCPATH, are restored at the
// end.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace localetest {

class MadeLocale {
    std::filesystem::path dir_;
    std::string oldLocale_, oldLocpath_;
    bool hadLocpath_ = false, active_ = false;

  public:
    // Compiles the locale name (as "tr_TR.UTF-8": the source tr_TR with the
    // UTF-8 character map) into a folder under dir, then sets every category
    // to it. ready() tells whether that worked; missing() whether localedef
    // is not on this system at all (the only reason to skip).
    MadeLocale(const std::filesystem::path &dir, const std::string &source,
               const std::string &charmap) {
        dir_ = dir / "locales";
        std::filesystem::create_directories(dir_);
        const std::string name = source + "." + charmap;
        const std::string command = "localedef -i " + source + " -f " + charmap + " " +
                                    (dir_ / name).string() + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        if (const char *old = std::getenv("LOCPATH")) hadLocpath_ = true, oldLocpath_ = old;
        oldLocale_ = std::setlocale(LC_ALL, nullptr);
        setenv("LOCPATH", dir_.c_str(), 1);
        active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
        if (!active_) restoreLocpath();
    }
    MadeLocale(const MadeLocale &) = delete;
    MadeLocale &operator=(const MadeLocale &) = delete;
    ~MadeLocale() {
        if (!active_) return;
        std::setlocale(LC_ALL, oldLocale_.c_str());
        restoreLocpath();
    }

    bool ready() const { return active_; }
    static bool missing() { return std::system("command -v localedef > /dev/null 2>&1") != 0; }

  private:
    void restoreLocpath() {
        if (hadLocpath_)
            setenv("LOCPATH", oldLocpath_.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
};

}  // namespace localetest
