// Linear algebra of the class interface: one function-interface call each.
#include <quelor.h>

#include "error.hpp"

namespace ql {

// Multiplies, factors and solves matrices by handing array handles to the function interface and
// wrapping the handles that come back; error codes become exceptions. Products of three and four
// matrices reduce to two-matrix products in an order chosen from the extents. Some factorisations
// leave their input alone and the InPlace ones work in its storage; the two-output lu and qr join
// the two by running the in-place call on a copy.
array matmul(const array &lhs, const array &rhs, const ql_mat_prop optLhs,
             const ql_mat_prop optRhs) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_matmul(&out, lhs.get(), rhs.get(), optLhs, optRhs));
    return array(out);
}

// The transposition is passed as a flag, so no transposed array is built here first.
array matmulNT(const array &lhs, const array &rhs) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_matmul(&out, lhs.get(), rhs.get(), QL_MAT_NONE, QL_MAT_TRANS));
    return array(out);
}

array matmulTN(const array &lhs, const array &rhs) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_matmul(&out, lhs.get(), rhs.get(), QL_MAT_TRANS, QL_MAT_NONE));
    return array(out);
}

array matmulTT(const array &lhs, const array &rhs) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_matmul(&out, lhs.get(), rhs.get(), QL_MAT_TRANS, QL_MAT_TRANS));
    return array(out);
}

array matmul(const array &a, const array &b, const array &c) {
    // Element counts of a b and of b c, formed in 32 bits.
    const int left = static_cast<int>(a.dims(0) * b.dims(1));
    const int right = static_cast<int>(b.dims(0) * c.dims(1));
    // The smaller intermediate is formed first, and a tie goes to b c. With a 10 by 100, b 100 by
    // 5 and c 5 by 50, left is 50 and right is 5000, so a b comes first.
    if (left < right) return matmul(matmul(a, b), c);
    return matmul(a, matmul(b, c));
}

array matmul(const array &a, const array &b, const array &c, const array &d) {
    // left counts the elements of a b c and right those of b c d; the smaller triple is built
    // first and orders itself by the three-matrix rule. With 2 by 30, 30 by 4, 4 by 5 and 5 by 6,
    // left is 10 and right 180, then 8 against 150, giving ((a b) c) d. The split (a b)(c d) is
    // not considered.
    const int left = static_cast<int>(a.dims(0) * c.dims(1));
    const int right = static_cast<int>(b.dims(0) * d.dims(1));
    if (left < right) return matmul(matmul(a, b, c), d);
    return matmul(a, matmul(b, c, d));
}

array dot(const array &lhs, const array &rhs, const ql_mat_prop optLhs, const ql_mat_prop optRhs) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_dot(&out, lhs.get(), rhs.get(), optLhs, optRhs));
    return array(out);
}

// ql_det reports a complex value as two doubles. The real specialisations drop im, and the
// single-precision ones narrow after the call.
template <>
double det<double>(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_det(&re, &im, in.get()));
    return re;
}

template <>
float det<float>(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_det(&re, &im, in.get()));
    return static_cast<float>(re);
}

template <>
ql_cdouble det<ql_cdouble>(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_det(&re, &im, in.get()));
    return ql_cdouble(re, im);
}

template <>
ql_cfloat det<ql_cfloat>(const array &in) {
    double re = 0, im = 0;
    QL_THROW_ON_ERR(ql_det(&re, &im, in.get()));
    return ql_cfloat(static_cast<float>(re), static_cast<float>(im));
}

int cholesky(array &out, const array &in, const bool is_upper) {
    ql_array h = nullptr;
    int info = 0;
    QL_THROW_ON_ERR(ql_cholesky(&h, &info, in.get(), is_upper));
    // out is replaced whatever info holds, since info is not tested here; the caller has to look
    // at the returned value before using the factor.
    out = array(h);
    return info;
}

int choleskyInPlace(array &in, const bool is_upper) {
    int info = 0;
    QL_THROW_ON_ERR(ql_cholesky_inplace(&info, in.get(), is_upper));
    return info;
}

array inverse(const array &in, const ql_mat_prop options) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_inverse(&out, in.get(), options));
    return array(out);
}

bool isLAPACKAvailable() {
    bool available = false;
    QL_THROW_ON_ERR(ql_is_lapack_available(&available));
    return available;
}

void lu(array &lower, array &upper, array &pivot, const array &in) {
    ql_array l = nullptr, u = nullptr, p = nullptr;
    QL_THROW_ON_ERR(ql_lu(&l, &u, &p, in.get()));
    lower = array(l);
    upper = array(u);
    pivot = array(p);
}

void lu(array &out, array &pivot, const array &in, const bool is_lapack_piv) {
    // The in-place call overwrites its argument, so it gets a copy and in keeps its values. If it
    // then throws, out already holds that copy.
    out = in.copy();
    ql_array p = nullptr;
    QL_THROW_ON_ERR(ql_lu_inplace(&p, out.get(), is_lapack_piv));
    pivot = array(p);
}

void luInPlace(array &pivot, array &in, const bool is_lapack_piv) {
    ql_array p = nullptr;
    QL_THROW_ON_ERR(ql_lu_inplace(&p, in.get(), is_lapack_piv));
    pivot = array(p);
}

double norm(const array &in, const ql_norm_type type, const double p, const double q) {
    double out = 0;
    QL_THROW_ON_ERR(ql_norm(&out, in.get(), type, p, q));
    return out;
}

void qr(array &q, array &r, array &tau, const array &in) {
    ql_array qh = nullptr, rh = nullptr, th = nullptr;
    QL_THROW_ON_ERR(ql_qr(&qh, &rh, &th, in.get()));
    q = array(qh);
    r = array(rh);
    tau = array(th);
}

void qr(array &out, array &tau, const array &in) {
    // Copied for the same reason as in the two-output lu, and likewise already in out should the
    // factorisation throw.
    out = in.copy();
    ql_array t = nullptr;
    QL_THROW_ON_ERR(ql_qr_inplace(&t, out.get()));
    tau = array(t);
}

void qrInPlace(array &tau, array &in) {
    ql_array t = nullptr;
    QL_THROW_ON_ERR(ql_qr_inplace(&t, in.get()));
    tau = array(t);
}

unsigned rank(const array &in, const double tol) {
    unsigned r = 0;
    QL_THROW_ON_ERR(ql_rank(&r, in.get(), tol));
    return r;
}

array solve(const array &a, const array &b, const ql_mat_prop options) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_solve(&out, a.get(), b.get(), options));
    return array(out);
}

array solveLU(const array &a, const array &piv, const array &b, const ql_mat_prop options) {
    ql_array out = nullptr;
    QL_THROW_ON_ERR(ql_solve_lu(&out, a.get(), piv.get(), b.get(), options));
    return array(out);
}

void svd(array &u, array &s, array &vt, const array &in) {
    ql_array uh = nullptr, sh = nullptr, vth = nullptr;
    QL_THROW_ON_ERR(ql_svd(&uh, &sh, &vth, in.get()));
    // Assigned in the order s, u, vt.
    s = array(sh);
    // If a caller passes one array for two results, the later assignment stands: for s and u that
    // is u.
    u = array(uh);
    vt = array(vth);
}

// in is not const because its storage is handed over to be worked in; copy it first if the values
// are still needed.
void svdInPlace(array &u, array &s, array &vt, array &in) {
    ql_array uh = nullptr, sh = nullptr, vth = nullptr;
    QL_THROW_ON_ERR(ql_svd_inplace(&uh, &sh, &vth, in.get()));
    s = array(sh);
    u = array(uh);
    vt = array(vth);
}

}  // namespace ql
