// Matrix and dot products against host references: every option pair on
// both sides, the matrix-vector forms, views and pending expressions as
// operands, and the checks of the two entry points in their order.
#include "linalg_test_util.hpp"

namespace linalgtest {
namespace {

// op(a) for a QL_MAT_* option.
Matrix applied(const Matrix &a, ql_mat_prop opt) {
    if (opt == QL_MAT_TRANS) return transposed(a);
    if (opt == QL_MAT_CTRANS) return adjoint(a);
    return a;
}

// The stored shape of an operand that becomes rows x cols under opt.
Matrix operand(dim_t rows, dim_t cols, ql_mat_prop opt, unsigned seed, bool complexValues) {
    return opt == QL_MAT_NONE ? random(rows, cols, seed, complexValues)
                              : random(cols, rows, seed, complexValues);
}

template <typename T>
class Products : public ::testing::Test {};
TYPED_TEST_SUITE(Products, FloatingTypes);

TYPED_TEST(Products, EveryOptionPairAndTheVectorForms) {
    using T = TypeParam;
    QL_REQUIRE_LAPACK();
    const ql_mat_prop opts[] = {QL_MAT_NONE, QL_MAT_TRANS, QL_MAT_CTRANS};
    // (M, K, N): a product, a matrix times a vector (the gemv path), a row
    // times a matrix, a 1 x 1 result.
    const dim_t shapes[][3] = {{5, 7, 3}, {6, 4, 1}, {1, 4, 5}, {1, 9, 1}};
    unsigned seed = 1;
    for (const auto &s : shapes)
        for (ql_mat_prop optL : opts)
            for (ql_mat_prop optR : opts) {
                SCOPED_TRACE(::testing::Message() << s[0] << "x" << s[1] << "x" << s[2] << " opts "
                                                  << optL << "," << optR);
                const Matrix a = rounded<T>(operand(s[0], s[1], optL, seed++, isComplex<T>()));
                const Matrix b = rounded<T>(operand(s[1], s[2], optR, seed++, isComplex<T>()));
                Handle ha = upload<T>(a), hb = upload<T>(b), out;
                ASSERT_EQ(QL_SUCCESS, ql_matmul(out.out(), ha, hb, optL, optR));
                EXPECT_EQ((std::vector<dim_t>{s[0], s[2], 1, 1}), apitest::dimsOf(out));
                const Matrix want = product(applied(a, optL), applied(b, optR));
                EXPECT_LE(relativeDifference(want, download<T>(out)), 50 * epsilon<T>() * s[1]);
            }
}

TYPED_TEST(Products, ViewsAndPendingOperands) {
    using T = TypeParam;
    QL_REQUIRE_LAPACK();
    // A 6 x 8 parent: a view of every other row (a step along dimension 0,
    // which the library cannot read as it is) and a view of one row, taken
    // as a column by the transpose.
    const Matrix parent = rounded<T>(random(6, 8, 7, isComplex<T>()));
    Handle hp = upload<T>(parent);
    Handle stepped = apitest::viewOf<T>(hp, {ql_make_seq(0, 4, 2), ql_make_seq(0, 7, 1)});
    Handle row = apitest::viewOf<T>(hp, {ql_make_seq(1, 1, 1), ql_make_seq(0, 7, 1)});
    Matrix steppedHost(3, 8), rowHost(1, 8);
    for (dim_t j = 0; j < 8; ++j) {
        for (dim_t i = 0; i < 3; ++i) steppedHost(i, j) = parent(2 * i, j);
        rowHost(0, j) = parent(1, j);
    }
    const Matrix m = rounded<T>(random(3, 8, 8, isComplex<T>()));
    Handle hm = upload<T>(m), out;
    for (ql_mat_prop optR : {QL_MAT_TRANS, QL_MAT_CTRANS}) {
        // m (3 x 8) times the row as a column: the row's elements lie a
        // column stride apart, and the conjugate transpose conjugates them.
        ASSERT_EQ(QL_SUCCESS, ql_matmul(out.out(), hm, row, QL_MAT_NONE, optR));
        EXPECT_LE(relativeDifference(product(m, applied(rowHost, optR)), download<T>(out)),
                  400 * epsilon<T>());
    }
    ASSERT_EQ(QL_SUCCESS, ql_matmul(out.out(), stepped, hm, QL_MAT_NONE, QL_MAT_CTRANS));
    EXPECT_LE(relativeDifference(product(steppedHost, adjoint(m)), download<T>(out)),
              400 * epsilon<T>());
    // A pending operand (a constant) is evaluated for the product.
    T two{};
    if constexpr (isComplex<T>())
        two.re = 2;
    else
        two = 2;
    Handle pending = apitest::pendingConstant<T>({8, 2}, two);
    ASSERT_EQ(QL_SUCCESS, ql_matmul(out.out(), hm, pending, QL_MAT_NONE, QL_MAT_NONE));
    Matrix twos(8, 2);
    for (Z &z : twos.v) z = 2;
    EXPECT_LE(relativeDifference(product(m, twos), download<T>(out)), 400 * epsilon<T>());
}

TYPED_TEST(Products, EmptyInnerExtentGivesZeros) {
    using T = TypeParam;
    Handle a = upload<T>(Matrix(3, 0)), b = upload<T>(Matrix(0, 2)), out;
    ASSERT_EQ(QL_SUCCESS, ql_matmul(out.out(), a, b, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ((std::vector<dim_t>{3, 2, 1, 1}), apitest::dimsOf(out));
    EXPECT_EQ(0, frobenius(download<T>(out)));
}

TYPED_TEST(Products, DotConjugatesOnRequest) {
    using T = TypeParam;
    const Matrix a = rounded<T>(random(5, 1, 3, isComplex<T>()));
    const Matrix b = rounded<T>(random(5, 1, 4, isComplex<T>()));
    Handle ha = upload<T>(a), hb = upload<T>(b), out;
    for (ql_mat_prop optL : {QL_MAT_NONE, QL_MAT_CONJ})
        for (ql_mat_prop optR : {QL_MAT_NONE, QL_MAT_CONJ}) {
            ASSERT_EQ(QL_SUCCESS, ql_dot(out.out(), ha, hb, optL, optR));
            Z want = 0;
            for (dim_t i = 0; i < 5; ++i)
                want +=
                    (optL ? std::conj(a(i, 0)) : a(i, 0)) * (optR ? std::conj(b(i, 0)) : b(i, 0));
            const Matrix got = download<T>(out);
            ASSERT_EQ(1u, got.v.size());
            EXPECT_LE(std::abs(got.v[0] - want), 20 * epsilon<T>() * (1 + std::abs(want)));
        }
}

TEST(ProductChecks, CodesInTheirOrder) {
    Handle f23 = upload<float>(random(2, 3, 1, false)), f34 = upload<float>(random(3, 4, 2, false));
    Handle f45 = upload<float>(random(4, 5, 3, false)),
           d34 = upload<double>(random(3, 4, 4, false));
    Handle s34 = apitest::hostArray<int>(std::vector<int>(12, 1), {3, 4});
    Handle s23 = apitest::hostArray<int>(std::vector<int>(6, 1), {2, 3});
    Handle batch = apitest::hostArray<float>(std::vector<float>(12), {2, 3, 2});
    Handle v5 = upload<float>(random(5, 1, 5, false)), v4 = upload<float>(random(4, 1, 6, false));
    Handle v5d = upload<double>(random(5, 1, 7, false)),
           row = upload<float>(random(1, 5, 8, false));
    Handle out;
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_matmul(out.out(), f23, f34, QL_MAT_CONJ, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_matmul(out.out(), f23, f34, QL_MAT_NONE, QL_MAT_UPPER));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED,
              ql_matmul(out.out(), f23, f34, static_cast<ql_mat_prop>(-1), QL_MAT_NONE));
    // The batch rule before the types, the types before the extents.
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_matmul(out.out(), batch, d34, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, ql_matmul(out.out(), f23, d34, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_matmul(out.out(), f23, f45, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_NE(std::string::npos,
              apitest::lastError().find("lhsInfo.dims()[aColDim] == rhsInfo.dims()[bRowDim]"));
    EXPECT_EQ(QL_ERR_UNSUPPORTED_TYPE, ql_matmul(out.out(), s23, s34, QL_MAT_NONE, QL_MAT_NONE));
    // dot: the lengths before the batch rule and the types.
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, ql_dot(out.out(), v5, v5, QL_MAT_TRANS, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_dot(out.out(), v5, v4, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_INVALID_BATCH, ql_dot(out.out(), row, row, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ(QL_ERR_TYPE_MISMATCH, ql_dot(out.out(), v5, v5d, QL_MAT_NONE, QL_MAT_NONE));
    EXPECT_EQ(nullptr, out.get());
}

}  // namespace
}  // namespace linalgtest
