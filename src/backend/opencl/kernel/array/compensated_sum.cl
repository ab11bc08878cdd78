/*
 * Compensated running sums (Neumaier's) for the CPU line programs (the
 * reductions and the squared deviations), put in front of them.
 * ADD_COMPENSATED(T, s, e, v) adds v to the running sum s of type T and the
 * rounding error of that addition to e; COMPENSATED_RESULT(s, e) is the sum
 * with its error added. A run of any length then loses about one rounding,
 * where a plain running sum drops every value below half a unit in the last
 * place of the sum. Vector types (complex values) add part by part. Once a
 * sum is infinite or NaN its error means nothing, and the sum is the result.
 */
#define ADD_COMPENSATED(T, s, e, v)                                    \
    do {                                                               \
        const T a_ = (s), v_ = (v), t_ = a_ + v_;                      \
        (e) += fabs(a_) >= fabs(v_) ? (a_ - t_) + v_ : (v_ - t_) + a_; \
        (s) = t_;                                                      \
    } while (0)
#define COMPENSATED_RESULT(s, e) (isfinite(s) ? (s) + (e) : (s))
