// Numbers read from the environment.
#pragma once

#include <string>

namespace common {

// The int that text, the value of the environment variable name, holds,
// read as std::stoi reads it (base 10, leading white space and a sign
// allowed, the rest ignored). A text without digits, or beyond the range
// of int, throws QlError 999 whose text names the variable and its value.
int environmentInt(const std::string &name, const std::string &text);

}  // namespace common
