// Sequences, the whole-dimension span, the numeric constants and the gfor
// batch state of the class interface.
#include <ql/array.hpp>
#include <ql/seq.hpp>

#include "error.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace ql {

// Step 0 makes init store length 0, which sets the span apart: an ordinary sequence with a nonzero
// step has a length of at least 1.
seq span(ql_seq{1, 1, 0});
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
const double Pi = 3.14159265358979323846;

// The end is inclusive and the length is cut to a whole number: 0 to 9 by 2 gives 4.5 + 1 = 5.5,
// so 5 elements, 0 to 8. Step 0 is handled apart to avoid the division.
void seq::init(double begin, double end, double step) {
    sequence.begin = begin;
    sequence.end = end;
    sequence.step = step;
    length = step != 0 ? static_cast<std::uint64_t>(std::fabs((end - begin) / step) + 1) : 0;
}

seq::seq(double n) : is_gfor(false) {
    if (n < 0)
        init(0, n, 1);
    else
        init(0, n - 1, 1);
}

seq::seq(double begin, double end, double step) : is_gfor(false) {
    if (step == 0 && begin != end) QL_THROW_MSG("Invalid step size", QL_ERR_INVALID_ARGUMENT);
    // The direction is checked only when neither end is negative: (5, 1, 1) throws, but (0, -1, 1)
    // is accepted, as a negative end skips the test.
    if (begin >= 0 && end >= 0 && ((step < 0) != (end - begin < 0)))
        QL_THROW_MSG("Sequence is invalid", QL_ERR_INVALID_ARGUMENT);
    init(begin, end, step);
}

// Takes the record as it stands, without the checks of the three-number constructor.
seq::seq(ql_seq record) : is_gfor(false) { init(record.begin, record.end, record.step); }

seq::seq(seq other, bool gfor) : sequence(other.sequence), length(other.length), is_gfor(gfor) {}

seq::~seq() = default;

// Recomputes the length but leaves is_gfor as it was.
seq &seq::operator=(const ql_seq &record) {
    init(record.begin, record.end, record.step);
    return *this;
}

// The result is built by the checking constructor, so a shift that makes both ends non-negative
// can bring the direction test into play. Its is_gfor is false, whatever this sequence had.
seq seq::operator+(double x) const {
    return seq(sequence.begin + x, sequence.end + x, sequence.step);
}
seq seq::operator-(double x) const {
    return seq(sequence.begin - x, sequence.end - x, sequence.step);
}
seq seq::operator*(double x) const {
    return seq(sequence.begin * x, sequence.end * x, sequence.step * x);
}
seq seq::operator-() const { return seq(-sequence.begin, -sequence.end, -sequence.step); }

namespace {
// Process-wide, false at load, not guarded.
bool gforFlag = false;
}  // namespace

bool gforGet() { return gforFlag; }
void gforSet(bool val) { gforFlag = val; }
bool gforToggle() {
    gforFlag = !gforFlag;
    return gforFlag;
}

// func runs with the flag set, so a nested batchFunc, or a where() inside it, throws. The flag
// must be off on entry.
array batchFunc(const array &lhs, const array &rhs, batchFunc_t func) {
    if (gforFlag) QL_THROW_MSG("batchFunc can not be used inside GFOR", QL_ERR_INVALID_ARGUMENT);
    gforFlag = true;
    array result = func(lhs, rhs);
    gforFlag = false;
    return result;
}

}  // namespace ql
