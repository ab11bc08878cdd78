// Helpers of the OpenCL JIT tests: moving values to and from device arrays,
// host complex arithmetic, tolerant comparison, and a batch that builds the
// kernels of many lazy results in one program before checking their values
// (a program build costs about half a second on PoCL).
#pragma once

#include "Array.hpp"
#include "jit/creators.hpp"
#include "jit/jit.hpp"
#include "opencl_test_util.hpp"
#include "types.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace jittest {

using namespace opencl;

template <typename T>
constexpr bool isComplex = std::is_same_v<T, cfloat> || std::is_same_v<T, cdouble>;

using ocltest::complexOf;
using ocltest::PartOf;

template <typename T>
Array<T> upload(const std::vector<T> &values, ql::dim4 dims = ql::dim4()) {
    if (dims.elements() != static_cast<dim_t>(values.size()))
        dims = ql::dim4(static_cast<dim_t>(values.size()), 1, 1, 1);
    return arrayFromHostData<T>(dims, values.data());
}

template <typename T>
std::vector<T> download(const Array<T> &a) {
    std::vector<T> out(static_cast<size_t>(a.elements()));
    copyData(out.data(), a);
    return out;
}

template <typename T>
std::string show(const T &v) {
    std::ostringstream text;
    text.precision(17);
    if constexpr (isComplex<T>) {
        text << "(" << v.s[0] << ", " << v.s[1] << ")";
    } else if constexpr (sizeof(T) == 1) {
        text << static_cast<int>(v);
    } else {
        text << v;
    }
    return text.str();
}

// Within k units of the type's epsilon, relative to the larger of |want| and
// 1 (so absolute near zero); k = 0 asks for the exact value. NaN matches NaN.
template <typename R>
bool closeReal(R got, R want, double k) {
    if constexpr (std::is_floating_point_v<R>) {
        if (std::isnan(want)) return std::isnan(got);
        if (std::isinf(want)) return got == want;
        const double tol = k * std::numeric_limits<R>::epsilon() *
                           std::max(1.0, std::fabs(static_cast<double>(want)));
        return std::fabs(static_cast<double>(got) - static_cast<double>(want)) <= tol;
    } else {
        return got == want;
    }
}

template <typename T>
bool close(const T &got, const T &want, double k) {
    if constexpr (isComplex<T>) {
        return closeReal(got.s[0], want.s[0], k) && closeReal(got.s[1], want.s[1], k);
    } else {
        return closeReal(got, want, k);
    }
}

// Lazy results and their expected values. run() builds every kernel of the
// batch in at most two programs, then evaluates and compares each result.
class Batch {
    struct Entry {
        std::string label;
        JIT::Node_ptr root;
        dim_t dims[4];
        std::function<void(const std::string &)> check;
    };
    std::vector<Entry> entries_;

  public:
    template <typename T>
    void add(const std::string &label, const Array<T> &result, std::vector<T> expected, double k) {
        Entry e;
        e.label = label;
        e.root = result.isEvaluated() ? nullptr : result.expressionNode();
        for (int i = 0; i < 4; i++) e.dims[i] = result.dims()[i];
        e.check = [result, expected, k](const std::string &label) {
            const std::vector<T> got = download(result);
            ASSERT_EQ(got.size(), expected.size()) << label;
            for (size_t i = 0; i < got.size(); i++) {
                EXPECT_TRUE(close(got[i], expected[i], k))
                    << label << " element " << i << ": got " << show(got[i]) << ", expected "
                    << show(expected[i]) << " (tolerance " << k << " eps)";
            }
        };
        entries_.push_back(std::move(e));
    }

    size_t size() const { return entries_.size(); }

    void run() {
        std::vector<JitTree> trees;
        for (const Entry &e : entries_)
            if (e.root) trees.push_back(JitTree{e.root.get(), e.dims});
        jitPrebuild(trees);
        for (Entry &e : entries_) {
            e.root.reset();
            e.check(e.label);
        }
        entries_.clear();
    }
};

template <typename T>
std::string label(const char *op) {
    return std::string(op) + " on " + typeName<T>();
}

// Calls f(TypeTag<T>{}) for each T.
template <typename T>
struct TypeTag {
    using type = T;
};
template <typename... Ts, typename F>
void forTypes(F &&f) {
    (f(TypeTag<Ts>{}), ...);
}

#define JITTEST_INTEGER_TYPES \
    char, opencl::uchar, short, opencl::ushort, int, opencl::uint, opencl::intl, opencl::uintl
#define JITTEST_REAL_TYPES float, double
#define JITTEST_COMPLEX_TYPES opencl::cfloat, opencl::cdouble
#define JITTEST_ALL_TYPES JITTEST_INTEGER_TYPES, JITTEST_REAL_TYPES, JITTEST_COMPLEX_TYPES

}  // namespace jittest
