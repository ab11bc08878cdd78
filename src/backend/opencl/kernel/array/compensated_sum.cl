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
/*
 * The second level of the reductions' compensated sums (reduce_tile.cl):
 * the running error e of a sum is itself compensated, with the rounding
 * errors of its own additions summed plainly in f, so that one large error
 * does not drop the small ones after it (2^25 in an f32 e swallows each
 * error of 1 or 2 that follows). ADD_ERROR2(T, e, f, v) adds an error v;
 * COMPENSATED_RESULT2(T, s, e, f, out) sets out to s + e + f, with a
 * two-sum of s and e first so that a large e cancelling s keeps f, or to s
 * once it is infinite or NaN.
 */
#define ADD_ERROR2(T, e, f, v)        \
    do {                              \
        T e2t_, e2y_;                 \
        TWO_SUM(T, e, v, e2t_, e2y_); \
        (e) = e2t_;                   \
        (f) += e2y_;                  \
    } while (0)
#define COMPENSATED_RESULT2(T, s, e, f, out)         \
    do {                                             \
        T h_, l_;                                    \
        TWO_SUM(T, s, e, h_, l_);                    \
        (out) = isfinite(s) ? h_ + (l_ + (f)) : (s); \
    } while (0)
