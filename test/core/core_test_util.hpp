// Helpers shared by the core tests.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, with nullopt, unsets) an environment variable for the lifetime of
// the object and restores the previous state afterwards.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string> &value) : name_(std::move(name)) {
        if (const char *old = std::getenv(name_.c_str())) old_ = std::string(old);
        if (value) setenv(name_.c_str(), value->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

// How a test case prints an optional environment value.
inline std::string envLabel(const std::optional<std::string> &value) {
    return value ? "\"" + *value + "\"" : std::string("unset");
}
