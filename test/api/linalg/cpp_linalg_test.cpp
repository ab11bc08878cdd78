// The linear algebra of the class interface: each function passes its
// arguments through and turns a failure into ql::exception; the chain
// products choose their order from the shapes.
#include "api/cpp_test_util.hpp"

#include <cmath>

namespace {

using cpptest::floats;
using cpptest::values;

bool lapack() { return ql::isLAPACKAvailable(); }

TEST(CppLinalg, ProductsAndTheirShorthands) {
    if (!lapack()) GTEST_SKIP() << "this library has no BLAS routines yet";
    const ql::array a = floats({1, 2, 3, 4, 5, 6}, 2, 3);  // 2 x 3
    const ql::array b = floats({1, 0, 0, 1, 1, 1}, 3, 2);  // 3 x 2
    EXPECT_EQ((std::vector<float>{1, 2, 9, 12}), values<float>(ql::matmul(a, b)));
    EXPECT_EQ(values<float>(ql::matmul(a, b)), values<float>(ql::matmulNT(a, b.T())));
    EXPECT_EQ(values<float>(ql::matmul(a, b)), values<float>(ql::matmulTN(a.T(), b)));
    EXPECT_EQ(values<float>(ql::matmul(a, b)), values<float>(ql::matmulTT(a.T(), b.T())));
    // 10 x 1, 1 x 10, 10 x 1: b c (1 x 1) first; the result is the same
    // either way, and both chains keep the shapes.
    const ql::array col = floats(std::vector<float>(10, 1), 10, 1);
    const ql::array row = floats(std::vector<float>(10, 2), 1, 10);
    const ql::array chain = ql::matmul(col, row, col);
    EXPECT_EQ((std::vector<dim_t>{10, 1, 1, 1}), cpptest::extents(chain.dims()));
    EXPECT_EQ(std::vector<float>(10, 20), values<float>(chain));
    const ql::array four = ql::matmul(row, col, row, col);
    EXPECT_EQ((std::vector<float>{400}), values<float>(four));
    const ql::exception e = cpptest::thrown([&] { ql::matmul(a, a, b); });
    EXPECT_EQ(QL_ERR_INVALID_SIZE, e.err());
}

TEST(CppLinalg, DotAndNormNeedNoLibrary) {
    const ql::array v = floats({3, -4, 0}, 3);
    EXPECT_EQ((std::vector<float>{25}), values<float>(ql::dot(v, v)));
    EXPECT_FLOAT_EQ(5.0f, float(ql::norm(v)));
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, cpptest::thrown([&] { ql::dot(v, v, QL_MAT_TRANS); }).err());
}

TEST(CppLinalg, FactorizationsAndSolves) {
    if (!lapack()) GTEST_SKIP() << "this library has no LAPACK routines yet";
    const ql::array a = floats({4, 1, 1, 3}, 2, 2);  // symmetric positive definite
    EXPECT_NEAR(11.0f, ql::det<float>(a), 1e-5);
    EXPECT_NEAR(11.0, ql::det<ql::ql_cdouble>(a).real, 1e-5);
    EXPECT_EQ(0.0, ql::det<ql::ql_cdouble>(a).imag);
    ql::array factor;
    EXPECT_EQ(0, ql::cholesky(factor, a, true));
    EXPECT_NEAR(2.0f, values<float>(factor)[0], 1e-6);
    // The copying forms leave the input as it was.
    ql::array packed, pivot, lower, upper, perm;
    ql::lu(packed, pivot, a, true);
    EXPECT_EQ((std::vector<float>{4, 1, 1, 3}), values<float>(a));
    ql::lu(lower, upper, perm, a);
    EXPECT_EQ((std::vector<int>{0, 1}), values<int>(perm));
    const ql::array b = floats({1, 2}, 2);
    const ql::array x = ql::solve(a, b);
    const ql::array y = ql::solveLU(packed, pivot, b);
    EXPECT_EQ(values<float>(x), values<float>(y));
    ql::array q, r, tau;
    ql::qr(q, r, tau, a);
    EXPECT_EQ(2u, ql::rank(a, 1e-3));
    ql::array u, s, vt;
    ql::svd(u, s, vt, a);
    EXPECT_EQ(2, s.elements());
    const ql::array inv = ql::inverse(a);
    EXPECT_NEAR(3.0f / 11.0f, values<float>(inv)[0], 1e-6);
    EXPECT_EQ(QL_ERR_NOT_SUPPORTED, cpptest::thrown([&] { ql::inverse(a, QL_MAT_UPPER); }).err());
}

}  // namespace
