// Helpers of the interface suite, which runs against each backend library:
// host element types for the twelve ql_dtype values, owned handles, host
// reference layouts and the last-error text.
#pragma once

#include <quelor.h>

#include <contract.hpp>
#include "../api/c/handle.hpp"
#include "common/entry_util.hpp"
#include "common/host_layout.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace apitest {

// Host forms of the element types; each has the layout of the backend's.
struct CFloat {
    float re, im;
    bool operator==(const CFloat &o) const { return re == o.re && im == o.im; }
};
struct CDouble {
    double re, im;
    bool operator==(const CDouble &o) const { return re == o.re && im == o.im; }
};
struct Bool8 {
    unsigned char v;
    bool operator==(const Bool8 &o) const { return v == o.v; }
};

inline std::ostream &operator<<(std::ostream &os, const CFloat &c) {
    return os << "(" << c.re << "," << c.im << ")";
}
inline std::ostream &operator<<(std::ostream &os, const CDouble &c) {
    return os << "(" << c.re << "," << c.im << ")";
}
inline std::ostream &operator<<(std::ostream &os, const Bool8 &b) { return os << int(b.v); }

template <typename T>
struct HostType;
#define QL_TEST_HOST_TYPE(T, DTYPE, BACKEND)     \
    template <>                                  \
    struct HostType<T> {                         \
        static constexpr ql_dtype dtype = DTYPE; \
        using backend = BACKEND;                 \
    };
QL_TEST_HOST_TYPE(float, f32, float)
QL_TEST_HOST_TYPE(CFloat, c32, detail::cfloat)
QL_TEST_HOST_TYPE(double, f64, double)
QL_TEST_HOST_TYPE(CDouble, c64, detail::cdouble)
QL_TEST_HOST_TYPE(Bool8, b8, char)
QL_TEST_HOST_TYPE(int, s32, int)
QL_TEST_HOST_TYPE(unsigned, u32, unsigned)
QL_TEST_HOST_TYPE(unsigned char, u8, unsigned char)
QL_TEST_HOST_TYPE(long long, s64, long long)
QL_TEST_HOST_TYPE(unsigned long long, u64, unsigned long long)
QL_TEST_HOST_TYPE(short, s16, short)
QL_TEST_HOST_TYPE(unsigned short, u16, unsigned short)
#undef QL_TEST_HOST_TYPE

using AllHostTypes =
    ::testing::Types<float, CFloat, double, CDouble, Bool8, int, unsigned, unsigned char, long long,
                     unsigned long long, short, unsigned short>;

template <typename T>
constexpr ql_dtype dtypeOf() {
    return HostType<T>::dtype;
}

// A distinct, exactly representable value for position i (seed varies the set).
template <typename T>
T valueAt(int i, int seed = 0) {
    const int v = (i * 7 + seed * 13) % 101;
    if constexpr (std::is_same_v<T, CFloat>) {
        return CFloat{static_cast<float>(v), static_cast<float>(-i)};
    } else if constexpr (std::is_same_v<T, CDouble>) {
        return CDouble{static_cast<double>(v), static_cast<double>(-i)};
    } else if constexpr (std::is_same_v<T, Bool8>) {
        return Bool8{static_cast<unsigned char>((i + seed) % 2)};
    } else {
        return static_cast<T>(v);
    }
}

template <typename T>
std::vector<T> sequence(size_t n, int seed = 0) {
    std::vector<T> out(n);
    for (size_t i = 0; i < n; i++) out[i] = valueAt<T>(static_cast<int>(i), seed);
    return out;
}

// Owns one handle and releases it at the end of the scope.
class Handle {
    ql_array arr_ = nullptr;

  public:
    Handle() = default;
    explicit Handle(ql_array arr) : arr_(arr) {}
    Handle(Handle &&other) noexcept : arr_(other.release()) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() { reset(); }

    void reset() {
        if (arr_) {
            EXPECT_EQ(QL_SUCCESS, ql_release_array(arr_));
        }
        arr_ = nullptr;
    }
    // Hands the handle over without releasing it.
    ql_array release() {
        ql_array out = arr_;
        arr_ = nullptr;
        return out;
    }
    ql_array get() const { return arr_; }
    ql_array *out() {
        reset();
        return &arr_;
    }
    operator ql_array() const { return arr_; }
};

template <typename T>
Handle hostArray(const std::vector<T> &values, std::vector<dim_t> dims) {
    Handle h;
    EXPECT_EQ(QL_SUCCESS,
              ql_create_array(h.out(), values.data(), static_cast<unsigned>(dims.size()),
                              dims.data(), dtypeOf<T>()));
    return h;
}

// The bytes of one element of type t (0 for a value that names no type).
inline size_t bytesOfType(ql_dtype t) {
    switch (t) {
        case b8:
        case u8:
            return 1;
        case s16:
        case u16:
            return 2;
        case f32:
        case s32:
        case u32:
            return 4;
        case c32:
        case f64:
        case s64:
        case u64:
            return 8;
        case c64:
            return 16;
        default:
            return 0;
    }
}

inline dim_t elementsOf(ql_array arr) {
    dim_t n = 0;
    EXPECT_EQ(QL_SUCCESS, ql_get_elements(&n, arr));
    return n;
}

template <typename T>
std::vector<T> readBack(ql_array arr) {
    std::vector<T> out(static_cast<size_t>(elementsOf(arr)));
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(out.data(), arr));
    return out;
}

inline std::vector<dim_t> dimsOf(ql_array arr) {
    std::vector<dim_t> d(4);
    EXPECT_EQ(QL_SUCCESS, ql_get_dims(&d[0], &d[1], &d[2], &d[3], arr));
    return d;
}

inline std::vector<dim_t> stridesOf(ql_array arr) {
    std::vector<dim_t> s(4);
    EXPECT_EQ(QL_SUCCESS, ql_get_strides(&s[0], &s[1], &s[2], &s[3], arr));
    return s;
}

inline int refCount(ql_array arr) {
    int count = -1;
    EXPECT_EQ(QL_SUCCESS, ql_get_data_ref_count(&count, arr));
    return count;
}

using qltest::lastError;

// A view of the array behind arr (no copy), one sequence per dimension, as
// the indexing entry points make it.
template <typename T>
Handle viewOf(ql_array arr, const std::vector<ql_seq> &index) {
    using B = typename HostType<T>::backend;
    return Handle(makeHandle<B>(detail::subArray<B>(asArray<B>(arr), index, false)));
}

// A pending array: one scalar leaf of value, evaluated on first need.
template <typename T>
Handle pendingConstant(std::vector<dim_t> dims, T value) {
    using B = typename HostType<T>::backend;
    B backendValue;
    std::memcpy(&backendValue, &value, sizeof(B));
    const ql::dim4 d(static_cast<unsigned>(dims.size()), dims.data());
    return Handle(makeHandle<B>(detail::constantArray<B>(d, backendValue)));
}

template <typename T>
bool isEvaluated(ql_array arr) {
    using B = typename HostType<T>::backend;
    return asArray<B>(arr).isEvaluated();
}

// Element (i0, i1, i2, i3) of a strided layout over host memory.
template <typename T>
std::vector<T> gather(const std::vector<T> &buffer, dim_t offset, std::vector<dim_t> dims,
                      std::vector<dim_t> strides) {
    dims.resize(4, 1);
    strides.resize(4, 0);
    return qltest::gather(buffer, ql::dim4(dims[0], dims[1], dims[2], dims[3]), offset,
                          ql::dim4(strides[0], strides[1], strides[2], strides[3]));
}

}  // namespace apitest
