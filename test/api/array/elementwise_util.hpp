// Helpers of the element-wise interface tests, which run against each
// backend library: owned handles, host data in and out, the element types
// as host types, tolerant comparison, and a batch of lazy results whose
// kernels are built together before their values are checked (each new
// OpenCL program costs about half a second on PoCL).
#pragma once

#include <quelor.h>
#include <ql/arith.h>

#include "common/entry_util.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace ewtest {

using cfloat = std::complex<float>;
using cdouble = std::complex<double>;

template <typename T>
struct HostType;
#define EWTEST_TYPE(T, CODE, NAME)                \
    template <>                                   \
    struct HostType<T> {                          \
        static constexpr ql_dtype dtype = CODE;   \
        static constexpr const char *name = NAME; \
    };
EWTEST_TYPE(float, f32, "f32")
EWTEST_TYPE(cfloat, c32, "c32")
EWTEST_TYPE(double, f64, "f64")
EWTEST_TYPE(cdouble, c64, "c64")
EWTEST_TYPE(char, b8, "b8")
EWTEST_TYPE(int, s32, "s32")
EWTEST_TYPE(unsigned, u32, "u32")
EWTEST_TYPE(unsigned char, u8, "u8")
EWTEST_TYPE(long long, s64, "s64")
EWTEST_TYPE(unsigned long long, u64, "u64")
EWTEST_TYPE(short, s16, "s16")
EWTEST_TYPE(unsigned short, u16, "u16")
#undef EWTEST_TYPE

template <typename T>
constexpr ql_dtype dtypeOf() {
    return HostType<T>::dtype;
}

template <typename T>
constexpr bool isComplex() {
    return std::is_same<T, cfloat>::value || std::is_same<T, cdouble>::value;
}

template <typename T>
constexpr bool isFloating() {
    return std::is_floating_point<T>::value || isComplex<T>();
}

const char *typeName(ql_dtype t);

// Calls f(T{}) for each listed type.
template <typename... Ts, typename F>
void forTypes(F &&f) {
    (f(Ts{}), ...);
}

#define EWTEST_INTEGER_TYPES \
    char, unsigned char, short, unsigned short, int, unsigned, long long, unsigned long long
#define EWTEST_REAL_TYPES EWTEST_INTEGER_TYPES, float, double
#define EWTEST_ALL_TYPES EWTEST_REAL_TYPES, cfloat, cdouble

const std::vector<ql_dtype> &allTypes();

// An owned handle, released when it goes.
class Handle {
    ql_array h_ = nullptr;

  public:
    Handle() = default;
    explicit Handle(ql_array h) : h_(h) {}
    Handle(Handle &&o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Handle &operator=(Handle &&o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() {
        if (h_) ql_release_array(h_);
    }
    ql_array get() const { return h_; }
    // Releases what the handle holds, so a handle can take one result after another.
    ql_array *out() {
        if (h_) ql_release_array(std::exchange(h_, nullptr));
        return &h_;
    }
    ql_array release() { return std::exchange(h_, nullptr); }
    explicit operator bool() const { return h_ != nullptr; }
};

template <typename T>
Handle upload(const std::vector<T> &values, ql::dim4 dims = ql::dim4(0, 0, 0, 0)) {
    if (dims.elements() != static_cast<dim_t>(values.size()))
        dims = ql::dim4(static_cast<dim_t>(values.size()), 1, 1, 1);
    Handle h;
    const ql_err err = ql_create_array(h.out(), values.data(), 4, dims.get(), dtypeOf<T>());
    EXPECT_EQ(QL_SUCCESS, err);
    return h;
}

template <typename T>
std::vector<T> download(ql_array h) {
    dim_t n = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_elements(&n, h));
    std::vector<T> out(static_cast<size_t>(n));
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(out.data(), h));
    return out;
}

ql_dtype typeOf(ql_array h);
std::string text(const ql::dim4 &d);
ql::dim4 dimsOf(ql_array h);
using qltest::lastError;

// Kernels the backend has launched so far (CUDA) or compiled (OpenCL).
size_t jitKernelCount();
// Whether the array behind h is still a pending expression.
bool isPending(ql_array h);
// Builds the kernels of every pending handle at once (OpenCL; a no-op on
// CUDA, whose kernels compile one by one quickly).
void prebuild(const std::vector<ql_array> &handles);

// a equals b within tol relative to max(1, |b|); NaN matches NaN, and
// integers must match exactly.
template <typename T>
bool close(T a, T b, double tol) {
    if constexpr (isComplex<T>()) {
        return close(a.real(), b.real(), tol) && close(a.imag(), b.imag(), tol);
    } else if constexpr (std::is_floating_point<T>::value) {
        if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
        if (std::isinf(a) || std::isinf(b)) return a == b;
        return std::fabs(double(a) - double(b)) <= tol * std::max(1.0, std::fabs(double(b)));
    } else {
        return a == b;
    }
}

template <typename T>
std::string show(T v) {
    std::ostringstream s;
    s.precision(17);
    if constexpr (std::is_same<T, char>::value || std::is_same<T, unsigned char>::value)
        s << int(v);
    else
        s << v;
    return s.str();
}

// Lazy results and their expected values; run() builds every kernel of the
// batch together, then reads and compares each result.
class Batch {
    struct Entry {
        std::string label;
        Handle result;
        std::function<void(const std::string &, ql_array)> check;
    };
    std::vector<Entry> entries_;

  public:
    // result's values must be expected (within tol); its type must be T.
    template <typename T>
    void expect(const std::string &label, Handle result, std::vector<T> expected, double tol = 0) {
        Entry e;
        e.label = label;
        e.result = std::move(result);
        e.check = [expected, tol](const std::string &label, ql_array h) {
            ASSERT_EQ(dtypeOf<T>(), typeOf(h)) << label;
            const std::vector<T> got = download<T>(h);
            ASSERT_EQ(got.size(), expected.size()) << label;
            for (size_t i = 0; i < got.size(); i++) {
                EXPECT_TRUE(close(got[i], expected[i], tol))
                    << label << ", element " << i << ": got " << show(got[i]) << ", expected "
                    << show(expected[i]);
            }
        };
        entries_.push_back(std::move(e));
    }

    size_t size() const { return entries_.size(); }
    void run();
};

// The k types of list that operation number i of a family is tested on: the
// operations of a family take turns, so that together they cover the list.
inline bool sampled(ql_dtype t, const std::vector<ql_dtype> &list, size_t i, size_t k) {
    for (size_t j = 0; j < k; j++)
        if (list[(i * k + j) % list.size()] == t) return true;
    return false;
}

template <typename T>
std::string label(const std::string &what) {
    return what + " on " + HostType<T>::name;
}

}  // namespace ewtest
