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
/*
 * TWO_SUM(T, x, y, t, err): t = x + y and err its exact rounding error
 * (Knuth's two-sum: no comparison of magnitudes, whatever order x and y
 * come in). ADD_FOUR_COMPENSATED(T, s, e, a, b, c, d) adds four values to
 * the running sum s in one step, pairwise ((a + b) + (c + d), then s) with
 * the rounding error of each of the four additions added to e: values that
 * cancel within the group keep the others' low bits, and s and e are read
 * and written once for the four values.
 */
#define TWO_SUM(T, x, y, t, err)                  \
    do {                                          \
        const T x_ = (x), y_ = (y), t_ = x_ + y_; \
        const T z_ = t_ - x_;                     \
        (err) = (x_ - (t_ - z_)) + (y_ - z_);     \
        (t) = t_;                                 \
    } while (0)
#define ADD_FOUR_COMPENSATED(T, s, e, a, b, c, d)     \
    do {                                              \
        T ab_, cd_, g_, s_, ab_e_, cd_e_, g_e_, s_e_; \
        TWO_SUM(T, a, b, ab_, ab_e_);                 \
        TWO_SUM(T, c, d, cd_, cd_e_);                 \
        TWO_SUM(T, ab_, cd_, g_, g_e_);               \
        TWO_SUM(T, s, g_, s_, s_e_);                  \
        (e) += (ab_e_ + cd_e_) + (g_e_ + s_e_);       \
        (s) = s_;                                     \
    } while (0)
