// Solves, the inverse and the singular value decomposition against host
// residual checks; the norms against their definitions; the checks of the
// factorization and solver entry points in their order.
#include "linalg_test_util.hpp"

namespace linalgtest {
namespace {

// Each test of this suite runs once per entry of FloatingTypes. Host matrices stay complex double,
// and T decides the upload type and the epsilon used.
template <typename T>
class Solvers : public ::testing::Test {
  protected:
    // The macro expands to a GTEST_SKIP that returns from SetUp, and googletest then does not run
    // the test body, so no test of this suite calls a solver when the library reports no LAPACK.
    void SetUp() override { QL_REQUIRE_LAPACK(); }
};
TYPED_TEST_SUITE(Solvers, FloatingTypes);

// A relative bound that grows with the size n: for float and n = 33 it is 200 * 1.2e-7 * 33, about
// 7.9e-4. The lower limit of 1 keeps the bound above zero for the 0 x 0 case of the decomposition
// test.
double tolerance(double eps, dim_t n) { return 200.0 * eps * double(std::max<dim_t>(1, n)); }

// No exact solution is known for the random systems, so each shape is judged by the property that
// defines its answer: a small residual, a residual orthogonal to the columns, or a small residual
// with least norm.
TYPED_TEST(Solvers, SquareTallAndWideSystems) {
    using T = TypeParam;
    struct Shape {
        dim_t m, n, nrhs;
    };
    // Square (LU), tall (least squares), wide (minimum norm).
    for (const Shape s : {Shape{1, 1, 1}, Shape{33, 33, 3}, Shape{129, 129, 1}, Shape{300, 40, 2},
                          Shape{40, 300, 2}, Shape{4, 2, 3}, Shape{2, 4, 1}}) {
        SCOPED_TRACE(::testing::Message() << s.m << "x" << s.n << " rhs " << s.nrhs);
        // Rounding first makes the host copy equal to what is uploaded, so the residual measures
        // the solver and not the conversion from double to T.
        const Matrix a = rounded<T>(random(s.m, s.n, unsigned(s.m + s.n), isComplex<T>()));
        const Matrix b = rounded<T>(random(s.m, s.nrhs, 5, isComplex<T>()));
        Handle ha = upload<T>(a), hb = upload<T>(b), x;
        ASSERT_EQ(QL_SUCCESS, ql_solve(x.out(), ha, hb, QL_MAT_NONE));
        EXPECT_EQ((std::vector<dim_t>{s.n, s.nrhs, 1, 1}), apitest::dimsOf(x));
        const Matrix xm = download<T>(x);
        const double tol = tolerance(epsilon<T>(), std::max(s.m, s.n));
        const Matrix residual = minus(product(a, xm), b);
        // With more rows than columns a random b is in general not reachable, so the residual
        // itself stays large. Only its product with a^H must vanish, and that product brings one
        // more factor ||a|| into the bound.
        if (s.m > s.n) {
            // The normal equations: a^H (a x - b) = 0.
            EXPECT_LE(frobenius(product(adjoint(a), residual)),
                      tol * frobenius(a) * (frobenius(a) * frobenius(xm) + frobenius(b)));
        } else {
            // Scaling by ||a|| ||x|| + ||b|| rather than by ||b|| alone keeps the bound fair when
            // a is badly conditioned and x is large.
            EXPECT_LE(frobenius(residual), tol * (frobenius(a) * frobenius(xm) + frobenius(b)));
        }
        if (s.m < s.n) {
            // The least norm: x lies in the range of a^H, so the part of x
            // orthogonal to it (x - a^H (a a^H)^-1 a x) vanishes; checked
            // through a random null-space direction z = v - a^H w.
            Handle hz = upload<T>(random(s.n, 1, 9, isComplex<T>())), az, w, proj;
            // proj = a^H (a a^H)^-1 a v through the library's own minimum
            // norm solve of a y = a v.
            ASSERT_EQ(QL_SUCCESS, ql_matmul(az.out(), ha, hz, QL_MAT_NONE, QL_MAT_NONE));
            // Here the right side is a v, so the minimum norm solution is the projection of v on
            // the range of a^H. What v - proj leaves is mapped to zero by a.
            ASSERT_EQ(QL_SUCCESS, ql_solve(proj.out(), ha, az, QL_MAT_NONE));
            const Matrix v = download<T>(hz), p = download<T>(proj);
            const Matrix nullDirection = minus(v, p);
            // The conjugated inner product of the null direction with the first column of x;
            // further right sides are not checked this way. The bound has an extra factor of 10,
            // as p comes from a solve and carries its own error.
            Z inner = 0;
            for (dim_t i = 0; i < s.n; ++i) inner += std::conj(nullDirection(i, 0)) * xm(i, 0);
            EXPECT_LE(std::abs(inner), tol * frobenius(nullDirection) * frobenius(xm) * 10);
        }
        // ql_solve must leave its matrix untouched. Exact equality is fair here because a already
        // holds values that T represents.
        EXPECT_EQ(a.v, download<T>(ha).v);
    }
}

// The whole random matrix is uploaded and only the option tells the solver which part to use, so
// reading the wrong triangle shows up as a large residual.
TYPED_TEST(Solvers, TriangularSolves) {
    using T = TypeParam;
    const dim_t n = 31;
    Matrix a = rounded<T>(random(n, n, 3, isComplex<T>()));
    // The random entries lie in [-1, 1), so the real part of each diagonal element ends up between
    // 3 and 5 and no division in the substitution is by a value near zero.
    for (dim_t i = 0; i < n; ++i) a(i, i) += 4.0;
    // The sum was formed in double and may need more bits than T has, so a is rounded again to
    // match the upload.
    a = rounded<T>(a);
    const Matrix b = rounded<T>(random(n, 2, 4, isComplex<T>()));
    Handle ha = upload<T>(a), hb = upload<T>(b);
    struct Option {
        // An int, since two options joined by | no longer form a single enumerator; the value is
        // cast back for the call.
        int bits;
        bool upper, unit;
    };
    // Upper and lower together solve with the upper triangle; a unit
    // diagonal is not read.
    for (const Option o : {Option{QL_MAT_UPPER, true, false}, Option{QL_MAT_LOWER, false, false},
                           Option{QL_MAT_UPPER | QL_MAT_LOWER, true, false},
                           Option{QL_MAT_LOWER | QL_MAT_UNIT_DIAG, false, true}}) {
        SCOPED_TRACE(o.bits);
        // The triangle the solver should see, with zeros elsewhere. For the unit option the
        // diagonal is 1 while the uploaded one is near 4, so a solver that read the stored
        // diagonal would fail the check.
        Matrix t(n, n);
        for (dim_t i = 0; i < n; ++i)
            for (dim_t j = 0; j < n; ++j)
                if (i == j)
                    t(i, j) = o.unit ? Z(1) : a(i, j);
                else if (o.upper ? j > i : j < i)
                    t(i, j) = a(i, j);
        Handle x;
        ASSERT_EQ(QL_SUCCESS, ql_solve(x.out(), ha, hb, static_cast<ql_mat_prop>(o.bits)));
        const Matrix xm = download<T>(x);
        EXPECT_LE(frobenius(minus(product(t, xm), b)),
                  tolerance(epsilon<T>(), n) * (frobenius(t) * frobenius(xm) + frobenius(b)));
    }
}

// A singular matrix is reported through the values and not through the return code, so a caller
// has to look for NaN in the result.
TYPED_TEST(Solvers, ASingularSystemGivesNaNWithSuccess) {
    using T = TypeParam;
    Matrix a(2, 2);
    // The second row is twice the first. Elimination with row exchange takes 2 as pivot and leaves
    // 2 - 0.5 * 4 = 0, which is exact in both precisions, so the zero pivot does not depend on
    // rounding.
    a(0, 0) = 1, a(0, 1) = 2, a(1, 0) = 2, a(1, 1) = 4;
    Handle ha = upload<T>(a), hb = upload<T>(random(2, 1, 1, false)), x, inv;
    ASSERT_EQ(QL_SUCCESS, ql_solve(x.out(), ha, hb, QL_MAT_NONE));
    for (const Z &z : download<T>(x).v) EXPECT_TRUE(std::isnan(z.real()));
    ASSERT_EQ(QL_SUCCESS, ql_inverse(inv.out(), ha, QL_MAT_NONE));
    for (const Z &z : download<T>(inv).v) EXPECT_TRUE(std::isnan(z.real()));
    // The solve from its LU divides by the zero pivot: no element is finite.
    Handle packed = upload<T>(a), pivot, fromLu;
    // The factorization replaces packed by its factors and still returns success for the singular
    // matrix; the zero pivot only takes effect in the solve that follows.
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(pivot.out(), packed, true));
    ASSERT_EQ(QL_SUCCESS, ql_solve_lu(fromLu.out(), packed, pivot, hb, QL_MAT_NONE));
    // Dividing by zero may give an infinity or a NaN depending on the numerator, so the check asks
    // only that the real or the imaginary part is not finite.
    for (const Z &z : download<T>(fromLu).v)
        EXPECT_FALSE(std::isfinite(z.real()) && std::isfinite(z.imag())) << z;
}

TYPED_TEST(Solvers, SolveLuMatchesSolveAndChecksThePivots) {
    using T = TypeParam;
    const dim_t n = 33;
    const Matrix a = rounded<T>(random(n, n, 6, isComplex<T>()));
    const Matrix b = rounded<T>(random(n, 2, 7, isComplex<T>()));
    // The matrix is uploaded twice because ql_lu_inplace overwrites packed, while ql_solve needs
    // the original values in ha.
    Handle packed = upload<T>(a), pivot, hb = upload<T>(b), ha = upload<T>(a), x, want;
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(pivot.out(), packed, true));
    ASSERT_EQ(QL_SUCCESS, ql_solve_lu(x.out(), packed, pivot, hb, QL_MAT_NONE));
    ASSERT_EQ(QL_SUCCESS, ql_solve(want.out(), ha, hb, QL_MAT_NONE));
    EXPECT_LE(relativeDifference(download<T>(want), download<T>(x)), tolerance(epsilon<T>(), n));
    // Pivots that name no row (0 after a failed factorization, or past the
    // matrix), too few pivots, or pivots of another type are refused before
    // the solver reads them.
    std::vector<int> bad = downloadInts(pivot);
    // Pivots count rows from 1, so with n = 33 the values 0, 34 and -3 all fall outside the valid
    // range of 1 to 33.
    for (int value : {0, int(n) + 1, -3}) {
        // A fresh copy of the valid pivots each time, with one bad entry in the middle, so the
        // refusal cannot come from looking at the first or last pivot alone.
        std::vector<int> p = bad;
        p[5] = value;
        Handle hp = apitest::hostArray<int>(p, {n});
        EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_solve_lu(x.out(), packed, hp, hb, QL_MAT_NONE));
    }
    // Each of the 32 entries is 1, a valid row, so the length is the only reason for the refusal.
    // The float pivots below likewise hold valid values in full number.
    Handle shortPivot = apitest::hostArray<int>(std::vector<int>(size_t(n - 1), 1), {n - 1});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_solve_lu(x.out(), packed, shortPivot, hb, QL_MAT_NONE));
    Handle floatPivot = apitest::hostArray<float>(std::vector<float>(size_t(n), 1), {n});
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_solve_lu(x.out(), packed, floatPivot, hb, QL_MAT_NONE));
}

TYPED_TEST(Solvers, InverseTimesTheMatrixIsTheIdentity) {
    using T = TypeParam;
    for (dim_t n : {1, 2, 33, 128}) {
        SCOPED_TRACE(n);
        const Matrix a = rounded<T>(random(n, n, unsigned(n), isComplex<T>()));
        Handle ha = upload<T>(a), inv;
        ASSERT_EQ(QL_SUCCESS, ql_inverse(inv.out(), ha, QL_MAT_NONE));
        const Matrix im = download<T>(inv);
        // The error of a computed inverse grows with the condition of a, which the product ||a||
        // ||inverse|| brings into the bound.
        EXPECT_LE(frobenius(minus(product(a, im), identity(n))),
                  tolerance(epsilon<T>(), n) * frobenius(a) * frobenius(im));
    }
    // Only the return code is checked. The 8 x 8 Hilbert matrix has a condition number of about
    // 1.5e10, more than single precision can resolve, yet it must not be reported as an error.
    Matrix hilbert8 = rounded<T>(hilbert(8));
    Handle hh = upload<T>(hilbert8), inv;
    ASSERT_EQ(QL_SUCCESS, ql_inverse(inv.out(), hh, QL_MAT_NONE));
}

// Singular vectors are not unique, so the factors are not compared with a reference. The test
// checks that they rebuild a, that they are unitary, and that the singular values are ordered.
TYPED_TEST(Solvers, SvdOfTallWideAndSquareMatrices) {
    using T = TypeParam;
    for (const auto &shape : std::vector<std::pair<dim_t, dim_t>>{
             {1, 1}, {5, 3}, {3, 5}, {1, 6}, {33, 33}, {300, 40}, {40, 300}, {0, 0}}) {
        const dim_t m = shape.first, n = shape.second, k = std::min(m, n);
        SCOPED_TRACE(::testing::Message() << m << "x" << n);
        const Matrix a = rounded<T>(random(m, n, unsigned(m * 7 + n), isComplex<T>()));
        for (bool inPlace : {false, true}) {
            // Uploaded anew for each pass, since the in-place entry may overwrite its input.
            Handle ha = upload<T>(a), u, s, vt;
            ASSERT_EQ(QL_SUCCESS, inPlace ? ql_svd_inplace(u.out(), s.out(), vt.out(), ha)
                                          : ql_svd(u.out(), s.out(), vt.out(), ha));
            // Both factors are full squares, not cut to k columns or rows: a 5 x 3 input gives a 5
            // x 5 u and a 3 x 3 vt.
            EXPECT_EQ((std::vector<dim_t>{m, m, 1, 1}), apitest::dimsOf(u));
            EXPECT_EQ((std::vector<dim_t>{n, n, 1, 1}), apitest::dimsOf(vt));
            ql_dtype sType = f32;
            ASSERT_EQ(QL_SUCCESS, ql_get_type(&sType, s));
            // Singular values are real, so a complex T yields the real type of the same precision.
            const bool doublePrecision = std::is_same_v<T, double> || std::is_same_v<T, CDouble>;
            EXPECT_EQ(doublePrecision ? f64 : f32, sType);
            const Matrix um = download<T>(u), vm = download<T>(vt);
            std::vector<double> sv;
            if (sType == f32)
                for (float v : apitest::readBack<float>(s)) sv.push_back(v);
            else
                sv = apitest::readBack<double>(s);
            // An assertion that stops the test, because the loop below indexes sv up to k - 1.
            ASSERT_EQ(size_t(k), sv.size());
            Matrix sigma(m, n);
            for (dim_t i = 0; i < k; ++i) {
                // Rebuilding a would also succeed with the values in another order or with signs
                // moved into the vectors, so sign and order are checked on their own.
                EXPECT_GE(sv[size_t(i)], 0);
                if (i > 0) {
                    EXPECT_LE(sv[size_t(i)], sv[size_t(i - 1)]);
                }
                // sigma is m x n with zeros off the diagonal, so the product with the full u and
                // vt has matching extents for tall and wide inputs.
                sigma(i, i) = sv[size_t(i)];
            }
            const double tol = tolerance(epsilon<T>(), std::max(m, n));
            EXPECT_LE(relativeDifference(a, product(product(um, sigma), vm)), tol);
            // The columns of u and, since vt is already the adjoint factor, the rows of vt must be
            // orthonormal.
            EXPECT_LE(frobenius(minus(product(adjoint(um), um), identity(m))), tol * (1 + m));
            EXPECT_LE(frobenius(minus(product(vm, adjoint(vm)), identity(n))), tol * (1 + n));
            if (!inPlace) {
                EXPECT_EQ(a.v, download<T>(ha).v);
            }
        }
    }
}

// A matrix holding an infinity or a NaN (in either part of a complex
// element) is not iterated on: both entries answer at once, with NaN
// singular values and vectors of the usual shapes.
TYPED_TEST(Solvers, SvdOfNonFiniteMatricesEnds) {
    using T = TypeParam;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Matrix stuck(4, 3);
    // Filled in column-major order, so both infinities land in the first column. 1e30 still fits a
    // float, but its square does not.
    const double values[] = {-inf, -inf, -1.5, -2.5, 1e30, -0.75,
                             3.75, 1.25, 2.25, 0.25, 2.75, 1e30};
    for (size_t i = 0; i < 12; ++i) stuck.v[i] = values[i];
    Matrix wide = random(2, 5, 3, false), imaginary = random(3, 3, 4, false);
    wide(1, 3) = nan;
    // For complex types the infinity sits only in the imaginary part, so a check of real parts
    // alone would miss it. A real T drops the imaginary part on upload and therefore gets the
    // infinity as its real value.
    imaginary(2, 0) = isComplex<T>() ? Z(0.5, inf) : Z(-inf, 0);
    for (const Matrix &a : {stuck, wide, imaginary}) {
        SCOPED_TRACE(::testing::Message() << a.rows << "x" << a.cols);
        for (bool inPlace : {false, true}) {
            Handle ha = upload<T>(a), u, s, vt;
            ASSERT_EQ(QL_SUCCESS, inPlace ? ql_svd_inplace(u.out(), s.out(), vt.out(), ha)
                                          : ql_svd(u.out(), s.out(), vt.out(), ha));
            EXPECT_EQ((std::vector<dim_t>{a.rows, a.rows, 1, 1}), apitest::dimsOf(u));
            EXPECT_EQ((std::vector<dim_t>{a.cols, a.cols, 1, 1}), apitest::dimsOf(vt));
            using R = std::conditional_t<std::is_same_v<T, float> || std::is_same_v<T, CFloat>,
                                         float, double>;
            for (const R v : apitest::readBack<R>(s)) EXPECT_TRUE(std::isnan(v));
            for (const Z &z : download<T>(u).v) EXPECT_TRUE(std::isnan(z.real()));
            for (const Z &z : download<T>(vt).v) EXPECT_TRUE(std::isnan(z.real()));
        }
    }
}

template <typename T>
double norm(const Matrix &m, ql_norm_type type, double p = 1, double q = 1) {
    Handle h = upload<T>(m);
    // Starts at -1, which no norm can be, so a call that succeeds without writing its result fails
    // the comparison, even where 0 is expected.
    double out = -1;
    EXPECT_EQ(QL_SUCCESS, ql_norm(&out, h, type, p, q));
    return out;
}

// Unlike the solver suite this one has no SetUp that skips, so the norms are expected to work
// without LAPACK too.
template <typename T>
class Norms : public ::testing::Test {};
TYPED_TEST_SUITE(Norms, FloatingTypes);

TYPED_TEST(Norms, EveryTypeAgainstItsDefinition) {
    using T = TypeParam;
    Matrix v(3, 1);
    // By hand: 3 + 4 = 7, the largest magnitude is 4, sqrt(9 + 16) = 5, and for p = 3 the cube
    // root of 27 + 64 = 91.
    v.v = {3, -4, 0};
    EXPECT_NEAR(7, norm<T>(v, QL_NORM_VECTOR_1), 1e-5);
    EXPECT_NEAR(4, norm<T>(v, QL_NORM_VECTOR_INF), 1e-5);
    EXPECT_NEAR(5, norm<T>(v, QL_NORM_VECTOR_2), 1e-5);
    EXPECT_NEAR(std::cbrt(91.0), norm<T>(v, QL_NORM_VECTOR_P, 3), 1e-4);
    Matrix m(2, 2);
    // The absolute column sums are 4 and 6 and the row sums 3 and 7, so the 1-norm is 6 and the
    // infinity norm 7. The vector 2-norm treats the matrix as one list: 1 + 9 + 4 + 16 = 30. L_PQ
    // with p = 2, q = 1 adds the column lengths sqrt(10) and sqrt(20).
    m.v = {1, 3, -2, 4};  // rows (1, -2) and (3, 4)
    EXPECT_NEAR(6, norm<T>(m, QL_NORM_MATRIX_1), 1e-5);
    EXPECT_NEAR(7, norm<T>(m, QL_NORM_MATRIX_INF), 1e-5);
    EXPECT_NEAR(std::sqrt(30.0), norm<T>(m, QL_NORM_VECTOR_2), 1e-5);
    EXPECT_NEAR(10, norm<T>(m, QL_NORM_MATRIX_L_PQ, 1, 1), 1e-5);
    EXPECT_NEAR(std::sqrt(10.0) + std::sqrt(20.0), norm<T>(m, QL_NORM_MATRIX_L_PQ, 2, 1), 1e-4);
    if constexpr (isComplex<T>()) {
        Matrix c(1, 1);
        c.v = {Z(3, 4)};
        EXPECT_NEAR(5, norm<T>(c, QL_NORM_VECTOR_2), 1e-5);
    }
    // An empty array has norm 0 for every supported type, in both libraries.
    for (ql_norm_type type :
         {QL_NORM_VECTOR_1, QL_NORM_VECTOR_INF, QL_NORM_VECTOR_2, QL_NORM_VECTOR_P,
          QL_NORM_MATRIX_1, QL_NORM_MATRIX_INF, QL_NORM_MATRIX_L_PQ})
        EXPECT_EQ(0, norm<T>(Matrix(0, 0), type, 2, 2));
    Handle h = upload<T>(m);
    double out = -1;
    // An unsupported type sets the output to 0 along with the error, as the start value of -1
    // shows. The refusals of batches and integer arrays leave the output alone instead.
    for (int type : {6, 8, -1}) {
        EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_norm(&out, h, static_cast<ql_norm_type>(type), 1, 1));
        EXPECT_EQ(0, out);
    }
}

TEST(Norms, SinglePrecisionOverflowsToInfinity) {
    Matrix v(1, 1);
    // 1e20 fits a float, but its square 1e40 is beyond the float maximum of about 3.4e38. The
    // expected infinity pins down that the sum of squares is formed in single precision without
    // scaling.
    v.v = {1e20};
    EXPECT_TRUE(std::isinf(norm<float>(v, QL_NORM_VECTOR_2)));
}

// There is no LAPACK requirement here, so the codes must be the same when the routines are
// unavailable. Where order matters, the operands break two rules at once and the code returned
// shows which is tested first.
TEST(LinalgChecks, CodesInTheirOrder) {
    Handle square = upload<float>(random(3, 3, 1, false));
    Handle wide = upload<float>(random(3, 4, 2, false));
    Handle batch = apitest::hostArray<float>(std::vector<float>(18), {3, 3, 2});
    Handle batch4 = apitest::hostArray<float>(std::vector<float>(36), {3, 3, 2, 2});
    Handle ints = apitest::hostArray<int>(std::vector<int>(9, 1), {3, 3});
    Handle intsWide = apitest::hostArray<int>(std::vector<int>(12, 1), {3, 4});
    Handle doubles = upload<double>(random(3, 1, 3, false));
    Handle rhs = upload<float>(random(3, 1, 4, false)),
           rhs4 = upload<float>(random(4, 1, 5, false));
    Handle o1, o2, o3;
    int info = 0;
    double re = 0, im = 0;
    unsigned r = 0;
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_lu(o1.out(), o2.out(), o3.out(), batch));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_lu(o1.out(), o2.out(), o3.out(), ints));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_lu_inplace(o1.out(), batch, true));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_cholesky(o1.out(), &info, batch, true));
    // The type before the shape.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_cholesky(o1.out(), &info, intsWide, true));
    // A float matrix passes the type check, so the 3 x 4 shape is what gets refused.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_cholesky_inplace(&info, wide, true));
    // The determinant: the shape before the type.
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_det(&re, &im, batch));
    // The same integer 3 x 4 matrix that ql_cholesky refuses for its type is refused here for its
    // shape.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_det(&re, &im, intsWide));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_det(&re, &im, ints));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_qr(o1.out(), o2.out(), o3.out(), batch));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_qr_inplace(o1.out(), ints));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_rank(&r, batch, 0));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_rank(&r, ints, 0));
    // The inverse: the options before the shape, the shape before the type.
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_inverse(o1.out(), batch, QL_MAT_UPPER));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_inverse(o1.out(), wide, QL_MAT_UPPER));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_inverse(o1.out(), intsWide, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_inverse(o1.out(), ints, QL_MAT_NONE));
    // Solves.
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_solve(o1.out(), batch, ints, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, ql_solve(o1.out(), square, doubles, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_solve(o1.out(), square, rhs4, QL_MAT_NONE));
    // The three rows match the right side, so the refusal comes from the triangular option, which
    // needs a square matrix.
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_solve(o1.out(), wide, rhs, QL_MAT_LOWER));
    EXPECT_EQ(
        QL_ERR_NOT_SUPPORTED,
        ql_solve(o1.out(), square, rhs, static_cast<ql_mat_prop>(QL_MAT_UPPER | QL_MAT_TRANS)));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_solve(o1.out(), square, rhs, QL_MAT_TRANS));
    // A unit diagonal is accepted only together with a triangle, as in the triangular solves
    // above; alone it is refused.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_solve(o1.out(), square, rhs, QL_MAT_UNIT_DIAG));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_solve_lu(o1.out(), square, ints, rhs, QL_MAT_UPPER));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_solve_lu(o1.out(), square, ints, ints, QL_MAT_NONE));
    // The singular value decomposition: four dimensions 202, three 207.
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_svd(o1.out(), o2.out(), o3.out(), batch4));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_svd(o1.out(), o2.out(), o3.out(), batch));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_svd_inplace(o1.out(), o2.out(), o3.out(), batch));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_svd(o1.out(), o2.out(), o3.out(), ints));
    // A marker value: both refused calls below must leave it as it is.
    double n = 5;
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_norm(&n, batch, QL_NORM_VECTOR_2, 1, 1));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_norm(&n, ints, QL_NORM_VECTOR_2, 1, 1));
    EXPECT_EQ(5, n);
    bool available = false;
    // Only the success of the query is checked, as either answer is valid; a null output pointer
    // is refused.
    EXPECT_EQ(QL_SUCCESS, ql_is_lapack_available(&available));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_is_lapack_available(nullptr));
    EXPECT_EQ(QL_ERR_INVALID_ARGUMENT, ql_lu(nullptr, o2.out(), o3.out(), square));
}

}  // namespace
}  // namespace linalgtest
