// Enumeration arguments as the ints C callers pass. The enumerations of
// methods, modes and properties have no fixed base, so C++ may not load a
// value outside an enumeration's range as the enumeration: an entry point
// reads such an argument's bytes as an int, checks the int, and uses it as
// the enumeration only once it is one of its values.
#pragma once

#include <cstring>
#include <type_traits>

template <typename E>
int enumArg(const E &arg) {
    static_assert(std::is_enum<E>::value && sizeof(E) == sizeof(int),
                  "an enumeration passed as an int");
    int value = 0;
    std::memcpy(&value, &arg, sizeof value);
    return value;
}
