// Helpers shared by the core tests.
#pragma once

#include "common/scoped_env.hpp"

#include <optional>
#include <string>

using qltest::ScopedEnv;

// How a test case prints an optional environment value.
inline std::string envLabel(const std::optional<std::string> &value) {
    return value ? "\"" + *value + "\"" : std::string("unset");
}
