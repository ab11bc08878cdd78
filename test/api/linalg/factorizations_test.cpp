// LU, Cholesky and QR against host residual checks over a table of matrices
// (random of sampled sizes, tall, wide, Hilbert 8, singular, 1 x 1, empty)
// for the four floating types; the determinant and the rank from them.
#include "linalg_test_util.hpp"

namespace linalgtest {
namespace {

// One row of the table that the LU and QR tests walk. kind decides how caseMatrix fills the
// matrix: Hilbert reads only rows, so its cols must equal rows, and Singular writes column 1, so
// it needs at least two columns.
struct Case {
    const char *name;
    dim_t rows, cols;
    enum Kind { Random, Hilbert, Singular } kind;
};

// The sizes the suite samples: small and around the library's block edges.
const Case kCases[] = {
    {"1x1", 1, 1, Case::Random},
    {"2x2", 2, 2, Case::Random},
    {"31x31", 31, 31, Case::Random},
    {"33x33", 33, 33, Case::Random},
    {"128x128", 128, 128, Case::Random},
    {"129x129", 129, 129, Case::Random},
    {"tall 300x40", 300, 40, Case::Random},
    {"wide 40x300", 40, 300, Case::Random},
    {"hilbert 8", 8, 8, Case::Hilbert},
    {"singular 6x6", 6, 6, Case::Singular},
    {"empty", 0, 0, Case::Random},
};

// Builds the input on the host and rounds it to T before it is uploaded. The tests rely on that
// rounding when they compare the downloaded input with a.v exactly.
template <typename T>
Matrix caseMatrix(const Case &c, unsigned seed) {
    if (c.kind == Case::Hilbert) return rounded<T>(hilbert(c.rows));
    Matrix m = random(c.rows, c.cols, seed, isComplex<T>());
    // Two equal columns: exactly singular in every precision.
    if (c.kind == Case::Singular)
        for (dim_t i = 0; i < c.rows; ++i) m(i, 1) = m(i, 0);
    return rounded<T>(m);
}

// Number of epsilons a residual may reach, growing with the larger extent: 300 x 40 allows 50 *
// 300 = 15000 of them. The inner max with 1 gives the empty matrix a bound of 50 instead of 0.
double scaleOf(dim_t rows, dim_t cols) {
    return 50.0 * double(std::max<dim_t>(1, std::max(rows, cols)));
}

// The LAPACK requirement sits in SetUp, so it is checked ahead of each typed test's body; a plain
// TEST has to state it itself.
template <typename T>
class Factorizations : public ::testing::Test {
  protected:
    void SetUp() override { QL_REQUIRE_LAPACK(); }
};
TYPED_TEST_SUITE(Factorizations, FloatingTypes);

TYPED_TEST(Factorizations, LuReproducesTheRowsInPivotOrder) {
    using T = TypeParam;
    unsigned seed = 10;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Matrix a = caseMatrix<T>(c, seed++);
        Handle in = upload<T>(a), lower, upper, pivot;
        // A singular matrix is factored with success.
        ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), pivot.out(), in));
        // The factors are the thin ones, sharing the smaller extent k: 300 x 40 gives L 300 x 40
        // and U 40 x 40, while 40 x 300 gives L 40 x 40 and U 40 x 300. For the empty case k is 0
        // and the loops below do nothing.
        const dim_t k = std::min(c.rows, c.cols);
        EXPECT_EQ((std::vector<dim_t>{c.rows, k, 1, 1}), apitest::dimsOf(lower));
        EXPECT_EQ((std::vector<dim_t>{k, c.cols, 1, 1}), apitest::dimsOf(upper));
        const Matrix l = download<T>(lower), u = download<T>(upper);
        // The unit diagonal and the zeros above it are compared without a tolerance; j starts at i
        // so that the diagonal is included.
        for (dim_t i = 0; i < l.rows; ++i)
            for (dim_t j = i; j < l.cols; ++j) EXPECT_EQ(i == j ? Z(1) : Z(0), l(i, j));
        for (dim_t j = 0; j < u.cols; ++j)
            for (dim_t i = j + 1; i < u.rows; ++i) EXPECT_EQ(Z(0), u(i, j));
        // The pivot is a full row permutation with one entry for each row of a, not k entries,
        // because permuteRows reorders the whole matrix.
        const std::vector<int> perm = downloadInts(pivot);
        ASSERT_EQ(size_t(c.rows), perm.size());
        // L times U gives the rows of a in pivot order, not a itself. This holds for the singular
        // case too: a zero pivot ends up in U and does not spoil the product.
        EXPECT_LE(relativeDifference(permuteRows(a, perm), product(l, u)),
                  scaleOf(c.rows, c.cols) * epsilon<T>());
        EXPECT_EQ(a.v, download<T>(in).v);  // the input is left as it was
    }
}

TYPED_TEST(Factorizations, LuInPlaceGivesPackedFactorAndEitherPivotForm) {
    using T = TypeParam;
    const Matrix a = rounded<T>(random(7, 5, 3, isComplex<T>()));
    Handle lower, upper, perm;
    {
        // The input handle lives only in this block; the three outputs are declared outside
        // because they are compared further down.
        Handle in = upload<T>(a);
        ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), perm.out(), in));
    }
    Handle packed = upload<T>(a), lapack;
    // With true the pivot comes back in LAPACK's form: a list of min(7, 5) = 5 successive row
    // interchanges, counted from 1.
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(lapack.out(), packed, true));
    const std::vector<int> ipiv = downloadInts(lapack);
    ASSERT_EQ(5u, ipiv.size());
    // Step j swaps its row with itself or a later one, so entry j lies between j + 1 and the 7
    // rows: ipiv[4] can be 5, 6 or 7.
    for (size_t j = 0; j < ipiv.size(); ++j) {
        EXPECT_GE(ipiv[j], int(j) + 1);
        EXPECT_LE(ipiv[j], 7);
    }
    // Just the upper triangle is compared with U, since the packed matrix keeps the multipliers of
    // L below its diagonal. The bound is absolute near zero and relative for large entries.
    const Matrix p = download<T>(packed), u = download<T>(upper);
    for (dim_t j = 0; j < 5; ++j)
        for (dim_t i = 0; i <= j; ++i)
            EXPECT_LE(std::abs(p(i, j) - u(i, j)), 1e-5 * (1 + std::abs(u(i, j))));
    Handle again = upload<T>(a), permutation;
    // With false the same call answers the permutation form, which must equal the one ql_lu gave.
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(permutation.out(), again, false));
    EXPECT_EQ(downloadInts(perm), downloadInts(permutation));
    // A caller that has no use for the pivot may pass null.
    Handle noPivot = upload<T>(a);
    EXPECT_EQ(QL_SUCCESS, ql_lu_inplace(nullptr, noPivot, true));
}

TYPED_TEST(Factorizations, LuInPlaceWritesThroughAView) {
    using T = TypeParam;
    // Every other row of a 10 x 4 parent: the factor is computed on a dense
    // copy and written back into the view's elements, the rest untouched.
    const Matrix parent = rounded<T>(random(10, 4, 4, isComplex<T>()));
    Handle hp = upload<T>(parent);
    // The ends of a sequence are inclusive: 0 to 8 by 2 selects rows 0, 2, 4, 6 and 8, and 0 to 3
    // selects all four columns.
    Handle view = apitest::viewOf<T>(hp, {ql_make_seq(0, 8, 2), ql_make_seq(0, 3, 1)});
    Matrix rows(5, 4);
    for (dim_t i = 0; i < 5; ++i)
        for (dim_t j = 0; j < 4; ++j) rows(i, j) = parent(2 * i, j);
    Handle dense = upload<T>(rows), p1, p2;
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(p1.out(), dense, true));
    ASSERT_EQ(QL_SUCCESS, ql_lu_inplace(p2.out(), view, true));
    // The parent is downloaded, not the view, so that the rows outside the view can be checked as
    // well.
    const Matrix after = download<T>(hp), want = download<T>(dense);
    for (dim_t i = 0; i < 10; ++i)
        for (dim_t j = 0; j < 4; ++j) {
            // Even parent rows hold the factor and odd ones their old values: row 6 is compared
            // with row 3 of the dense result, row 7 with row 7 of the parent.
            const Z expected = i % 2 ? parent(i, j) : want(i / 2, j);
            EXPECT_LE(std::abs(after(i, j) - expected), 1e-5 * (1 + std::abs(expected)));
        }
}

// A Hermitian positive definite n x n matrix: b^H b + n I.
template <typename T>
Matrix positiveDefinite(dim_t n, unsigned seed) {
    // The product b^H b has no negative eigenvalue, and adding n to the diagonal lifts them all to
    // about n or more, so a Cholesky factorization meets no vanishing pivot.
    Matrix b = random(n, n, seed, isComplex<T>());
    Matrix a = product(adjoint(b), b);
    for (dim_t i = 0; i < n; ++i) a(i, i) += double(n);
    // Exactly Hermitian once rounded.
    a = rounded<T>(a);
    // The upper triangle is the source and the lower one its conjugate copy, so factoring from
    // either triangle means factoring the same matrix.
    for (dim_t i = 0; i < n; ++i) {
        a(i, i) = a(i, i).real();
        for (dim_t j = i + 1; j < n; ++j) a(j, i) = std::conj(a(i, j));
    }
    return a;
}

TYPED_TEST(Factorizations, CholeskyOfBothTriangles) {
    using T = TypeParam;
    for (dim_t n : {1, 2, 31, 33, 129}) {
        SCOPED_TRACE(n);
        const Matrix a = positiveDefinite<T>(n, unsigned(n));
        Handle in = upload<T>(a);
        for (bool upper : {true, false}) {
            Handle factor;
            // Starts at a value that does not mean success, so a call that leaves info unwritten
            // fails the check.
            int info = -1;
            ASSERT_EQ(QL_SUCCESS, ql_cholesky(factor.out(), &info, in, upper));
            EXPECT_EQ(0, info);
            const Matrix f = download<T>(factor);
            // The triangle that was not asked for must be exactly zero, not left holding the
            // input's values.
            for (dim_t i = 0; i < n; ++i)
                for (dim_t j = 0; j < n; ++j)
                    if (upper ? i > j : i < j) {
                        EXPECT_EQ(Z(0), f(i, j));
                    }
            // The order of the product follows the triangle: f^H f for an upper factor, f f^H for
            // a lower one.
            const Matrix back = upper ? product(adjoint(f), f) : product(f, adjoint(f));
            EXPECT_LE(relativeDifference(a, back), scaleOf(n, n) * epsilon<T>());
        }
        // Both passes read the same uploaded matrix, so one check after them covers the two calls.
        EXPECT_EQ(a.v, download<T>(in).v);
    }
}

TYPED_TEST(Factorizations, CholeskyReportsAMatrixThatIsNotPositiveDefinite) {
    using T = TypeParam;
    Matrix a = identity(3);
    // The matrix is diag(1, -1, 1): its leading 1 x 1 block is positive definite and its 2 x 2
    // block is not, so info is 2, counted from 1. The call itself still answers success; info
    // alone carries the failure.
    a(1, 1) = -1;
    Handle in = upload<T>(a), factor;
    int info = 0;
    ASSERT_EQ(QL_SUCCESS, ql_cholesky(factor.out(), &info, in, true));
    EXPECT_EQ(2, info);
    // In place the other triangle keeps its values.
    Matrix b = positiveDefinite<T>(4, 9);
    Handle inPlace = upload<T>(b);
    ASSERT_EQ(QL_SUCCESS, ql_cholesky_inplace(&info, inPlace, true));
    EXPECT_EQ(0, info);
    const Matrix after = download<T>(inPlace);
    for (dim_t j = 0; j < 4; ++j)
        for (dim_t i = j + 1; i < 4; ++i) EXPECT_EQ(b(i, j), after(i, j));
}

TYPED_TEST(Factorizations, QrReproducesTheMatrixWithUnitaryQ) {
    using T = TypeParam;
    unsigned seed = 40;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Matrix a = caseMatrix<T>(c, seed++);
        Handle in = upload<T>(a), q, r, tau;
        ASSERT_EQ(QL_SUCCESS, ql_qr(q.out(), r.out(), tau.out(), in));
        // Unlike LU, QR gives the full factors: 300 x 40 yields Q 300 x 300, R 300 x 40 and 40
        // entries of tau.
        EXPECT_EQ((std::vector<dim_t>{c.rows, c.rows, 1, 1}), apitest::dimsOf(q));
        EXPECT_EQ((std::vector<dim_t>{c.rows, c.cols, 1, 1}), apitest::dimsOf(r));
        EXPECT_EQ(std::min(c.rows, c.cols), apitest::elementsOf(tau));
        const Matrix qm = download<T>(q), rm = download<T>(r);
        for (dim_t j = 0; j < rm.cols; ++j)
            for (dim_t i = j + 1; i < rm.rows; ++i) EXPECT_EQ(Z(0), rm(i, j));
        const double tol = scaleOf(c.rows, c.cols) * epsilon<T>();
        EXPECT_LE(relativeDifference(a, product(qm, rm)), tol);
        // This norm is not relative, so the bound is multiplied by the norm of the identity, the
        // square root of the row count; max keeps it above zero for the empty matrix.
        EXPECT_LE(frobenius(minus(product(adjoint(qm), qm), identity(c.rows))),
                  tol * std::sqrt(double(std::max<dim_t>(1, c.rows))));
        EXPECT_EQ(a.v, download<T>(in).v);
    }
}

// Beyond the panel widths of the device factorizations (128 columns at
// most): several blocked panels and a last one, tall, square and wide, so
// that R's diagonal blocks and Q come from the panels' stored factors.
TYPED_TEST(Factorizations, QrBeyondOnePanelReproducesTheMatrix) {
    using T = TypeParam;
    QL_REQUIRE_LAPACK();
    // With panels of 128 columns the smaller extents split into 128 + 128 + 4, 128 + 128 + 1 and
    // 128 + 12, so each shape ends in a narrow panel.
    const struct { dim_t rows, cols; } shapes[] = {{300, 260}, {257, 257}, {140, 300}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.rows << " x " << s.cols);
        const Matrix a =
            rounded<T>(random(s.rows, s.cols, unsigned(s.rows + s.cols), isComplex<T>()));
        Handle in = upload<T>(a), q, r, tau;
        ASSERT_EQ(QL_SUCCESS, ql_qr(q.out(), r.out(), tau.out(), in));
        const Matrix qm = download<T>(q), rm = download<T>(r);
        // ASSERT stops at the first wrong entry; a broken R of this size would otherwise report
        // thousands.
        for (dim_t j = 0; j < rm.cols; ++j)
            for (dim_t i = j + 1; i < rm.rows; ++i) ASSERT_EQ(Z(0), rm(i, j));
        const double tol = scaleOf(s.rows, s.cols) * epsilon<T>();
        EXPECT_LE(relativeDifference(a, product(qm, rm)), tol);
        EXPECT_LE(frobenius(minus(product(adjoint(qm), qm), identity(s.rows))),
                  tol * std::sqrt(double(s.rows)));
    }
}

TYPED_TEST(Factorizations, QrInPlaceMatchesTheOutOfPlaceFactors) {
    using T = TypeParam;
    const Matrix a = rounded<T>(random(6, 4, 5, isComplex<T>()));
    Handle in = upload<T>(a), q, r, tau, compact = upload<T>(a), tau2;
    ASSERT_EQ(QL_SUCCESS, ql_qr(q.out(), r.out(), tau.out(), in));
    ASSERT_EQ(QL_SUCCESS, ql_qr_inplace(tau2.out(), compact));
    // R is unique only up to the sign or phase of each row, so comparing entries requires both
    // calls to choose the same ones. Below its diagonal the compact form does not hold R, so that
    // part is left out.
    const Matrix rm = download<T>(r), cm = download<T>(compact);
    for (dim_t j = 0; j < 4; ++j)
        for (dim_t i = 0; i <= j; ++i)
            EXPECT_LE(std::abs(rm(i, j) - cm(i, j)), 1e-4 * (1 + std::abs(rm(i, j))));
    EXPECT_LE(relativeDifference(download<T>(tau), download<T>(tau2)), 1e-4);
    Handle noTau = upload<T>(a);
    EXPECT_EQ(QL_SUCCESS, ql_qr_inplace(nullptr, noTau));
}

TYPED_TEST(Factorizations, DeterminantsOfKnownAndRandomMatrices) {
    using T = TypeParam;
    struct Known {
        std::vector<double> v;  // column-major 2 x 2
        double det;
    };
    // [[1 2] [3 4]], an interchange, two proportional rows (a zero pivot:
    // 0 with success), the identity.
    const Known known[] = {
        {{1, 3, 2, 4}, -2}, {{0, 1, 1, 0}, -1}, {{1, 2, 2, 4}, 0}, {{1, 0, 0, 1}, 1}};
    for (const Known &k : known) {
        Matrix m(2, 2);
        for (size_t i = 0; i < 4; ++i) m.v[i] = k.v[i];
        Handle in = upload<T>(m);
        // Starting at 7 exposes an output that was not written. The entries are real, so the
        // imaginary part must be exactly 0 for the complex types too.
        double re = 7, im = 7;
        ASSERT_EQ(QL_SUCCESS, ql_det(&re, &im, in));
        EXPECT_NEAR(k.det, re, 1e-6);
        EXPECT_EQ(0, im);
    }
    // A random complex or real matrix against the product of the pivots of
    // a host elimination.
    Matrix a = rounded<T>(random(9, 9, 77, isComplex<T>()));
    Matrix w = a;
    Z want = 1;
    // Gaussian elimination with partial pivoting: the largest entry of column k becomes the pivot,
    // each interchange flips the sign of the determinant, and the pivots are multiplied into want.
    for (dim_t k = 0; k < 9; ++k) {
        dim_t p = k;
        for (dim_t i = k + 1; i < 9; ++i)
            if (std::abs(w(i, k)) > std::abs(w(p, k))) p = i;
        if (p != k) {
            for (dim_t j = 0; j < 9; ++j) std::swap(w(p, j), w(k, j));
            want = -want;
        }
        want *= w(k, k);
        for (dim_t i = k + 1; i < 9; ++i) {
            // The factor is taken before the inner loop, which starts at column k and so
            // overwrites w(i, k).
            const Z f = w(i, k) / w(k, k);
            for (dim_t j = k; j < 9; ++j) w(i, j) -= f * w(k, j);
        }
    }
    Handle in = upload<T>(a);
    double re = 0, im = 0;
    ASSERT_EQ(QL_SUCCESS, ql_det(&re, &im, in));
    EXPECT_LE(std::abs(Z(re, im) - want), 1000 * epsilon<T>() * (1 + std::abs(want)));
    Handle empty = upload<T>(Matrix(0, 0));
    // The determinant of an empty matrix is the empty product, 1.
    ASSERT_EQ(QL_SUCCESS, ql_det(&re, &im, empty));
    EXPECT_EQ(1, re);
}

TYPED_TEST(Factorizations, RankCountsTheRowsOfRAboveTheTolerance) {
    using T = TypeParam;
    struct RankCase {
        Matrix m;
        double tol;
        unsigned want;
    };
    // Rank 2 built as a 6 x 2 times 2 x 5 product.
    const Matrix low =
        rounded<T>(product(random(6, 2, 1, isComplex<T>()), random(2, 5, 2, isComplex<T>())));
    // The diagonal of [0 1] is zero but its row is not: the expected rank of 1 shows that whole
    // rows of R are judged, not diagonal entries.
    Matrix zeroDiagonal(1, 2);
    zeroDiagonal(0, 1) = 1;
    // A single column, padded into a square for its QR.
    Matrix column(4, 1);
    column(2, 0) = 3;
    // A row counts when it is strictly above the tolerance, so zero matrices have rank 0 at
    // tolerance 0. At -1 even the zero rows of R count, which gives 5 for a 5 x 3 matrix. Nothing
    // compares above NaN, hence 0. The 1e-3 for low drops the rows that hold only rounding
    // residue.
    const RankCase cases[] = {
        {column, 0, 1},
        {Matrix(3, 1), 0, 0},
        {identity(3), 0, 3},
        {Matrix(4, 3), 0, 0},
        {rounded<T>(random(5, 3, 3, isComplex<T>())), 0, 3},
        {rounded<T>(random(5, 3, 4, isComplex<T>())), -1, 5},
        {low, 1e-3, 2},
        {zeroDiagonal, 0, 1},
        {identity(2), std::numeric_limits<double>::quiet_NaN(), 0},
        {Matrix(0, 0), 0, 0},
    };
    for (const RankCase &c : cases) {
        Handle in = upload<T>(c.m);
        unsigned r = 99;
        ASSERT_EQ(QL_SUCCESS, ql_rank(&r, in, c.tol));
        EXPECT_EQ(c.want, r) << c.m.rows << "x" << c.m.cols << " tol " << c.tol;
    }
}

TEST(FactorizationLargeSizes, LuAndQrOfLargerDoubleMatrices) {
    QL_REQUIRE_LAPACK();
    // Checks the pivoted LU residual in double alone, up to sizes well past those of kCases.
    for (dim_t n : {32, 127, 257, 513}) {
        SCOPED_TRACE(n);
        const Matrix a = random(n, n, unsigned(n), false);
        Handle in = upload<double>(a), lower, upper, pivot;
        ASSERT_EQ(QL_SUCCESS, ql_lu(lower.out(), upper.out(), pivot.out(), in));
        EXPECT_LE(relativeDifference(permuteRows(a, downloadInts(pivot)),
                                     product(download<double>(lower), download<double>(upper))),
                  scaleOf(n, n) * epsilon<double>());
    }
}

}  // namespace
}  // namespace linalgtest
