// ql_print_array, ql_print_array_gen and ql_array_to_string: the text of an
// array, written from one host copy of its elements. The transposed layout is
// made on the device (a reorder), not by walking the host copy out of order.
// The text is written in the classic locale, whatever locale the program set,
// and reaches standard output (where std::cout goes) as written: both give
// the same text.
#include <ql/io.h>

#include "file_write.hpp"
#include "handle.hpp"

#include <core/c_locale.hpp>

#include <ql/array.h>
#include <ql/memory.h>
#include <ql/shape.h>

#include <cstring>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// One value: complex values as "(re,im)" (the field width goes to the "("),
// 8-bit types as numbers, never as characters.
template <typename T>
void writeValue(std::ostream &os, const T &value) {
    constexpr ql_dtype code = detail::dtype_traits<T>::ql_type;
    if constexpr (common::dtypeCategory(code) == common::TypeCategory::complex) {
        using Part = std::conditional_t<common::isDoubleType(code), double, float>;
        Part parts[2];
        std::memcpy(parts, &value, sizeof(parts));
        os << "(" << parts[0] << "," << parts[1] << ")";
    } else if constexpr (sizeof(T) == 1) {
        os << static_cast<int>(value);
    } else {
        os << value;
    }
}

// The packed host copy of an array of extents dims.
template <typename T>
struct HostCopy {
    const T *data;
    ql::dim4 dims;
    dim_t strides[4];
};

// Writes the block of dimension k that starts at element first: every run
// along dimension 0 is one line, and each finished block of a higher
// dimension adds one empty line.
template <typename T>
void printElements(std::ostream &os, const HostCopy<T> &copy, dim_t first, int k, int precision) {
    if (k > 0) {
        for (dim_t i = 0; i < copy.dims[k]; i++)
            printElements(os, copy, first + i * copy.strides[k], k - 1, precision);
        os << std::endl;
        return;
    }
    for (dim_t i = 0; i < copy.dims[0]; i++) {
        os << std::fixed;
        os.width(precision + 6);
        os.precision(precision);
        writeValue(os, copy.data[first + i]);
        os << " ";
    }
    os << std::endl;
}

template <typename T>
void print(const char *exp, const ql_array arr, const int precision, std::ostream &os,
           bool transpose) {
    os << (exp ? exp : "No Name Array") << std::endl;
    const common::ArrayInfo &info = getInfo(arr);
    const std::ios_base::fmtflags old = os.flags();
    const ql::dim4 dims = info.dims();
    os << "[" << dims[0] << " " << dims[1] << " " << dims[2] << " " << dims[3] << "]\n";
    if (info.elements() == 0) {
        os << "<empty>" << std::endl;
        os.flags(old);
        return;
    }

    std::vector<T> host(static_cast<size_t>(info.elements()));
    HandleGuard transposed;
    if (transpose) QL_CHECK(ql_reorder(transposed.out(), arr, 1, 0, 2, 3));
    const ql_array shown = transpose ? transposed.get() : arr;
    QL_CHECK(ql_get_data_ptr(host.data(), shown));
    const ql::dim4 p = getInfo(shown).dims();
    transposed.release();

    HostCopy<T> copy{host.data(), p, {1, p[0], p[0] * p[1], p[0] * p[1] * p[2]}};
    int top = 0;
    for (int i = 0; i < 4; i++)
        if (p[i] != 1) top = i;
    printElements(os, copy, 0, top, precision);
    os.flags(old);
}

// The most decimals a text shows: every f64 value is exact in 1074 decimals,
// and the formatting takes stack space in proportion to the precision (a
// precision of millions overflows the stack).
constexpr int kMaxPrintPrecision = 1074;

// Refuses a precision beyond kMaxPrintPrecision (argument index).
void checkPrecision(const int precision, const int index) {
    QL_ARG_ASSERT_SAY(index, precision <= kMaxPrintPrecision,
                      "The precision " + std::to_string(precision) + " is more than the " +
                          std::to_string(kMaxPrintPrecision) + " decimals a text can show");
}

// The text of arr.
std::string textOf(const char *exp, const ql_array arr, const int precision, bool transpose,
                   int typeArgIndex) {
    common::TextStream os;
    const common::ArrayInfo &info = getInfo(arr);
    dispatchType(info.getType(), typeArgIndex, [&](auto tag) {
        using T = typename decltype(tag)::type;
        print<T>(exp, arr, precision, os, transpose);
    });
    return os.str();
}

// Prints the text of arr where std::cout goes (standard output, unless the
// program redirected it); a text that cannot be written there is refused
// with the system's reason, or the stream's failure when it gave none.
void printOut(const char *exp, const ql_array arr, const int precision, int typeArgIndex) {
    if (!writeToStandardOutput(textOf(exp, arr, precision, true, typeArgIndex))) {
        const int error = errno;
        const std::string message =
            "The text could not be written to standard output: " +
            (error != 0 ? systemReason(error) : std::string("std::cout failed"));
        QL_ERROR(message.c_str(), QL_ERR_RUNTIME);
    }
}

}  // namespace

ql_err ql_print_array(ql_array arr) {
    return frame([&] { printOut(nullptr, arr, 4, 0); });
}

ql_err ql_print_array_gen(const char *exp, const ql_array arr, const int precision) {
    return frame([&] {
        QL_ARG_ASSERT(0, exp != NULL);
        checkPrecision(precision, 2);
        printOut(exp, arr, precision, 1);
    });
}

ql_err ql_array_to_string(char **output, const char *exp, const ql_array arr, const int precision,
                          const bool transpose) {
    return frame([&] {
        QL_ARG_ASSERT(0, exp != NULL);
        QL_ARG_ASSERT(0, output != NULL);
        checkPrecision(precision, 3);
        const std::string text = textOf(exp, arr, precision, transpose, 1);
        void *buffer = nullptr;
        QL_CHECK(ql_alloc_host(&buffer, static_cast<dim_t>(text.size() + 1)));
        if (buffer == nullptr) QL_ERROR("Failed to allocate the text", QL_ERR_OUT_OF_MEMORY);
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        *output = static_cast<char *>(buffer);
    });
}
