// The hybrid QR of the OpenCL library: the factorization on two queues at
// the panel boundaries, tall, wide and from an offset, against the host
// library; the application of its Q from the left in both directions; the
// block reflector's refused arguments.
#include "magma_test_util.hpp"

#include <Array.hpp>
#include <linalg/host_lapack.hpp>
#include <linalg/magma/geqrf.hpp>
#include <linalg/magma/larfb.hpp>
#include <platform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace opencl;
using namespace magmatest;

namespace {

// The two queues of the factorization: the active one and one of its own.
struct Queues {
    // Only q[1] is owned here. q[0] is the library's active queue, borrowed, so the destructor
    // must not release it. A copy of this struct would release q[1] twice, which is why the tests
    // pass queues.q and keep the object in place.
    cl_command_queue q[2];
    Queues() {
        cl_int status = CL_SUCCESS;
        q[0] = activeQueue()();
        // A failed creation is recorded by the EXPECT below but does not stop the test that builds
        // the object.
        q[1] = clCreateCommandQueue(activeContext()(), deviceAt(-1)(), 0, &status);
        EXPECT_EQ(CL_SUCCESS, status);
    }
    ~Queues() { clReleaseCommandQueue(q[1]); }
};

TEST(MagmaGeqrf, BlockWidthsAndRefusedArguments) {
    // The pairs 2048 and 2049 for double, and 4032 and 4033 for cfloat, pin the switch to the
    // wider panel: the lower number still gets 64, the next one 128.
    EXPECT_EQ(128, magma_geqrf_block_size<float>(100000));
    EXPECT_EQ(64, magma_geqrf_block_size<double>(2048));
    EXPECT_EQ(128, magma_geqrf_block_size<double>(2049));
    EXPECT_EQ(32, magma_geqrf_block_size<cdouble>(2048));
    EXPECT_EQ(64, magma_geqrf_block_size<cfloat>(4032));
    EXPECT_EQ(128, magma_geqrf_block_size<cfloat>(4033));

    const std::vector<float> host = ocltest::sequence<float>(16);
    Array<float> a = deviceOf(host);
    Queues queues;
    float tau[4] = {-5, -5, -5, -5};
    const struct {
        int m, n, ldda, info;
    } cases[] = {{-1, 2, 1, -1}, {2, -1, 2, -2}, {3, 3, 2, -4}, {0, 3, 0, -4}, {0, 3, 1, 0}};
    for (const auto &c : cases) {
        // Preset to a value no case expects, so a call that leaves info unwritten is caught.
        int info = 9;
        EXPECT_EQ(c.info,
                  magma_geqrf2_gpu<float>(c.m, c.n, memOf(a), 0, c.ldda, tau, queues.q, &info));
        EXPECT_EQ(c.info, info);
    }
    const struct {
        int trans, m, n, k, ldda, lddc, info;
    } applies[] = {{110, 2, 2, 1, 2, 2, -1}, {111, -1, 2, 1, 2, 2, -2}, {113, 2, -1, 1, 2, 2, -3},
                   {112, 2, 2, 3, 2, 2, -4}, {111, 3, 2, 1, 2, 3, -6},  {111, 3, 2, 1, 3, 2, -9}};
    for (const auto &c : applies) {
        int info = 9;
        EXPECT_EQ(c.info, magma_unmqr2_gpu<float>(static_cast<magma_trans_t>(c.trans), c.m, c.n,
                                                  c.k, memOf(a), 0, c.ldda, tau, memOf(a), 0,
                                                  c.lddc, activeQueue()(), &info));
        EXPECT_EQ(c.info, info);
    }
    const struct {
        int side, storev, m, n, k, lddv, lddt, lddc, ldw, result;
    } blocks[] = {{141, 401, -1, 2, 1, 2, 1, 2, 2, -5}, {141, 401, 2, -1, 1, 2, 1, 2, 2, -6},
                  {141, 401, 2, 2, -1, 2, 1, 2, 2, -7}, {141, 401, 3, 2, 1, 2, 1, 3, 2, -9},
                  {142, 401, 2, 3, 1, 2, 1, 2, 2, -9},  {141, 402, 2, 2, 2, 1, 2, 2, 2, -9},
                  {141, 401, 2, 2, 2, 2, 1, 2, 2, -11}, {141, 401, 3, 2, 1, 3, 1, 2, 2, -13},
                  {141, 401, 2, 3, 1, 2, 1, 2, 2, -15}, {142, 401, 3, 2, 1, 2, 1, 3, 2, -15}};
    for (const auto &c : blocks)
        EXPECT_EQ(c.result,
                  magma_larfb_gpu<float>(static_cast<magma_side_t>(c.side), MagmaNoTrans,
                                         MagmaForward, static_cast<magma_storev_t>(c.storev), c.m,
                                         c.n, c.k, memOf(a), 0, c.lddv, memOf(a), 0, c.lddt,
                                         memOf(a), 0, c.lddc, memOf(a), 0, c.ldw, activeQueue()()));
    EXPECT_EQ(-5, tau[0]);
    // The same buffer stood in for every matrix, factor and work argument above, so this one
    // comparison covers them all.
    EXPECT_EQ(host, hostOf(a));
}

template <typename T>
class MagmaQrTyped : public ::testing::Test {};
using MagmaQrTypes = ::testing::Types<float, double, cdouble, cfloat>;
TYPED_TEST_SUITE(MagmaQrTyped, MagmaQrTypes);

// The device factorization equals the host library's, R, reflectors and
// tau, at the panel boundaries, tall and wide, from an offset with a
// leading dimension of its own; the rest of the buffer keeps its values.
// Q^H A is then R and Q (Q^H C) is C.
TYPED_TEST(MagmaQrTyped, MatchesTheHostFactorizationAndAppliesQ) {
    using T = TypeParam;
    // The shapes sit on panel boundaries only while the width answered for a size of 1 also holds
    // for their own sizes, up to 3 * nb + 7.
    const int nb = magma_geqrf_block_size<T>(1);
    const struct {
        int m, n;
    } shapes[] = {{nb - 1, nb - 1},         {nb, nb},
                  {nb + 1, nb + 1},         {2 * nb, 2 * nb},
                  {2 * nb + 1, 2 * nb + 1}, {3 * nb + 7, 2 * nb + 3},
                  {nb + 5, 2 * nb + 9}};
    Queues queues;
    for (const auto &s : shapes) {
        SCOPED_TRACE(::testing::Message() << s.m << " x " << s.n);
        // Three padding rows per column, two elements ahead of the matrix and one extra at the end
        // make stray writes visible.
        const int ld = s.m + 3, offset = 2, k = std::min(s.m, s.n);
        const std::vector<T> host =
            randomValues<T>(size_t(offset + ld * s.n + 1), unsigned(s.m * 7 + s.n));
        Array<T> a = deviceOf(host);
        std::vector<T> tau(static_cast<size_t>(k)), wantTau(static_cast<size_t>(k));
        int info = -9;
        ASSERT_EQ(0,
                  magma_geqrf2_gpu<T>(s.m, s.n, memOf(a), offset, ld, tau.data(), queues.q, &info));
        std::vector<T> ref = host;
        std::vector<T> work(size_t(cpu::geqrfWorkSize<T>(s.m, s.n)));
        ASSERT_EQ(0, cpu::geqrfHost<T>(s.m, s.n, ref.data() + offset, ld, wantTau.data(),
                                       work.data(), int(work.size())));
        const std::vector<T> got = hostOf(a);
        // The rounding allowance grows with the precision's epsilon and the larger dimension.
        const double tol = 100.0 * eps<T>() * double(std::max(s.m, s.n));
        double worst = 0;
        for (size_t e = 0; e < got.size(); ++e) {
            // Signed, so that the elements before the offset come out negative instead of
            // wrapping.
            const long rel = long(e) - offset;
            // With m = 63, ld = 66 and offset 2, element 65 has rel 63 and is padding, while
            // element 68 has rel 66 and is row 0 of column 1. The upper bound is needed for the
            // last element: its rel is ld * n, whose remainder 0 would pass for a matrix row.
            if (rel >= 0 && rel < long(ld) * s.n && rel % ld < s.m)
                worst = std::max(worst, absDiff(got[e], ref[e]));
            else
                ASSERT_TRUE(ocltest::sameValue(host[e], got[e])) << "element " << e;
        }
        EXPECT_LE(worst, tol);
        for (int i = 0; i < k; ++i) EXPECT_LE(absDiff(tau[size_t(i)], wantTau[size_t(i)]), tol);

        // Q^H A gives R, and Q brings it back to A.
        Array<T> c = deviceOf(host);
        ASSERT_EQ(0, magma_unmqr2_gpu<T>(MagmaConjTrans, s.m, s.n, k, memOf(a), offset, ld,
                                         tau.data(), memOf(c), offset, ld, activeQueue()(), &info));
        const std::vector<T> r = hostOf(c);
        double rWorst = 0, below = 0;
        for (int j = 0; j < s.n; ++j)
            for (int i = 0; i < s.m; ++i) {
                const size_t e = size_t(offset + i + j * ld);
                // On and above the diagonal the factored matrix holds R. Below it holds the
                // reflectors, so there the product is held against zero instead.
                if (i <= j)
                    rWorst = std::max(rWorst, absDiff(r[e], got[e]));
                else
                    below = std::max(below, absOf(r[e]));
            }
        EXPECT_LE(rWorst, tol);
        EXPECT_LE(below, tol);
        // Works on c as the first application left it, so the two calls must keep this order.
        ASSERT_EQ(0, magma_unmqr2_gpu<T>(MagmaNoTrans, s.m, s.n, k, memOf(a), offset, ld,
                                         tau.data(), memOf(c), offset, ld, activeQueue()(), &info));
        const std::vector<T> back = hostOf(c);
        double backWorst = 0;
        // Runs over the whole buffer, so padding changed by either application shows up too.
        for (size_t e = 0; e < back.size(); ++e)
            backWorst = std::max(backWorst, absDiff(back[e], host[e]));
        EXPECT_LE(backWorst, tol);
    }
}

// A wide matrix no taller than the panel is factored on the host in one
// piece, with the work its workspace query asks for.
TEST(MagmaGeqrf, WideMatrixOfOnePanelGetsTheWorkItNeeds) {
    // One panel exactly, and very wide: m = 32 would give n = 2088. Two m x m blocks of work, 2048
    // elements, would then be shorter than the n elements the host QR needs at the least.
    const int m = magma_geqrf_block_size<cdouble>(1), n = 2 * m * m + 40;
    const std::vector<cdouble> host = randomValues<cdouble>(size_t(m) * n, 9u);
    Array<cdouble> a = deviceOf(host);
    Queues queues;
    std::vector<cdouble> tau(static_cast<size_t>(m)), wantTau(static_cast<size_t>(m));
    int info = -9;
    ASSERT_EQ(0, magma_geqrf2_gpu<cdouble>(m, n, memOf(a), 0, m, tau.data(), queues.q, &info));
    std::vector<cdouble> ref = host, work(size_t(cpu::geqrfWorkSize<cdouble>(m, n)));
    ASSERT_EQ(0, cpu::geqrfHost<cdouble>(m, n, ref.data(), m, wantTau.data(), work.data(),
                                         int(work.size())));
    const std::vector<cdouble> got = hostOf(a);
    // With no offset and ldda equal to m there is no padding, so every element belongs to the
    // matrix.
    for (size_t e = 0; e < got.size(); ++e) ASSERT_LE(absDiff(got[e], ref[e]), 1e-12) << e;
}

}  // namespace
