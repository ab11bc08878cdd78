// Helpers of the class-interface tests, which use only the public header.
#pragma once

#include <quelor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cpptest {

template <typename T>
std::vector<T> values(const ql::array &a) {
    std::vector<T> out(static_cast<size_t>(a.elements()));
    a.host(out.data());
    return out;
}

inline std::vector<dim_t> extents(const ql::dim4 &d) { return {d[0], d[1], d[2], d[3]}; }

inline ql::array floats(const std::vector<float> &v, dim_t d0, dim_t d1 = 1) {
    return ql::array(d0, d1, v.data());
}

inline ql::array ints(const std::vector<int> &v, dim_t d0, dim_t d1 = 1) {
    return ql::array(d0, d1, v.data());
}

// Runs f, which must throw ql::exception; returns it.
template <typename F>
ql::exception thrown(F &&f) {
    try {
        f();
    } catch (const ql::exception &e) {
        return e;
    }
    ADD_FAILURE() << "no ql::exception was thrown";
    return ql::exception();
}

inline std::string firstLine(const char *text) {
    const std::string s(text);
    return s.substr(0, s.find('\n'));
}

}  // namespace cpptest
