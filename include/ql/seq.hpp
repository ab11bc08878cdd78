// ql::seq, the class-interface sequence, the whole-dimension ql::span, the
// numeric constants and the gfor batch state.
#pragma once

#include <ql/defines.h>

#include <cstdint>
#include <type_traits>

namespace ql {

class array;

class QL_API seq {
  public:
    ql_seq sequence;
    std::uint64_t length;
    bool is_gfor;

    // Positions 0 to n - 1 (n itself when n is negative); no checks.
    seq(double n = 0);
    // begin to end by step, end included when a step lands on it (seq(1, 4)
    // is 1, 2, 3, 4; seq(0, 9, 2) is 0, 2, 4, 6, 8): a step of 0 needs
    // begin == end, and with both ends non-negative the step must point
    // from begin to end.
    seq(double begin, double end, double step = 1);
    // The record's values, unchecked.
    seq(ql_seq record);
    // The other sequence marked (or unmarked) as a gfor batch sequence.
    seq(seq other, bool is_gfor);
    ~seq();

    seq &operator=(const ql_seq &record);

    seq operator+(double x) const;
    seq operator-(double x) const;
    seq operator*(double x) const;
    seq operator-() const;

    // The same with an operand of any other arithmetic type, taken as a
    // double. Without these an integer operand would match the array
    // operators (through the conversion below) as well as the double forms,
    // and the call would be ambiguous.
    template <typename T, typename = std::enable_if_t<std::is_arithmetic<T>::value>>
    seq operator+(T x) const {
        return *this + static_cast<double>(x);
    }
    template <typename T, typename = std::enable_if_t<std::is_arithmetic<T>::value>>
    seq operator-(T x) const {
        return *this - static_cast<double>(x);
    }
    template <typename T, typename = std::enable_if_t<std::is_arithmetic<T>::value>>
    seq operator*(T x) const {
        return *this * static_cast<double>(x);
    }

    // The positions the sequence names, as an f32 column (a gfor sequence:
    // along dimension 3).
    operator array() const;

  private:
    void init(double begin, double end, double step);
};

// The whole dimension: {1, 1, 0}.
QL_API extern seq span;

QL_API extern const double NaN;
QL_API extern const double Inf;
// The number pi, to double precision.
QL_API extern const double Pi;

// The process-wide gfor flag: while it is set, two-operand operations of the
// class interface broadcast operands of extent 1. It is the process's, not
// the thread's: a program that calls the library from several threads holds
// its lock for the whole of a gfor loop.
QL_API bool gforGet();
QL_API void gforSet(bool val);
QL_API bool gforToggle();

// func(lhs, rhs) with the gfor flag set; refused inside a gfor section.
typedef array (*batchFunc_t)(const array &lhs, const array &rhs);
QL_API array batchFunc(const array &lhs, const array &rhs, batchFunc_t func);

}  // namespace ql

// Runs the loop body once, as a batch over the positions of SEQ held in VAR.
#define gfor(var, ...) for (var = ql::seq(ql::seq(__VA_ARGS__), true); ql::gforToggle();)
