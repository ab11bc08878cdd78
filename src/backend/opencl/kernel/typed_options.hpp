// Typed constants in build options: the text with which a value of an
// element type enters a program (" -D ONE=(T)(1.000000)"), in the "C" locale
// whatever locale the program set: "(T)(1,000000)" would be a comma
// expression worth 0.
#pragma once

#include <core/c_locale.hpp>
#include <kernel/launch.hpp>

#include <types.hpp>

#include <string>
#include <type_traits>

namespace opencl {
namespace kernel {

// value (a small whole number) as T's option text: integers in decimal,
// reals in fixed notation with six decimals ("1.000000"), complex values as
// "real,imaginary" in the default notation ("1,0").
template <typename T>
std::string optionText(double value) {
    if constexpr (isComplexType<T>()) {
        common::TextStream text;
        text << value << "," << 0.0;
        return text.str();
    } else if constexpr (std::is_floating_point<T>::value) {
        char text[64];
        common::formatC(text, sizeof(text), "%f", value);
        return text;
    } else {
        return std::to_string(static_cast<long long>(value));
    }
}

// " -D NAME=(T)(<value>)" for a typed constant of T.
template <typename T>
BuildOptions &defineConstant(BuildOptions &opts, const std::string &name, double value) {
    return opts.define(name, "(T)(" + optionText<T>(value) + ")");
}

}  // namespace kernel
}  // namespace opencl
