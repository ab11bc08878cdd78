// The hybrid bidiagonal reduction. Each panel is reduced on the host (the
// host library's panel step), with the two matrix-vector products per
// column that touch the whole trailing matrix on the device; the trailing
// matrix is then updated on the device by two products with the panel's
// reflectors and its X and Y. The last 128 or so rows and columns are
// reduced on the host.
#include <linalg/magma/gebrd.hpp>

#include <linalg/host_lapack.hpp>

#include <algorithm>

namespace opencl {
namespace {

// Runs a panel loop over two copies of one matrix, host and device. magma_gebrd_hybrid checks its
// arguments, splits work and dwork into X and Y, and for panels after the first downloads the
// columns and rows that the last trailing update changed. magma_labrd_gpu reduces these strips,
// leaving the reflectors with explicit leading ones in both copies and the finished X and Y on the
// host. The lower parts of X and Y are then uploaded for the two trailing products. The complete
// result is gathered in the host array only, since the device panels keep the ones.
template <typename T>
RealOf<T> realPart(const T &v) {
    if constexpr (magma_is_real<T>())
        return v;
    else
        return v.s[0];
}

// y = op(A) x on the device, op no transpose or the conjugate transpose.
template <typename T>
void gpu_gemv(clblasTranspose trans, int m, int n, cl_mem dA, size_t offA, int lda, cl_mem dx,
              size_t offx, int incx, cl_mem dy, size_t offy, cl_command_queue queue) {
    // Returns without writing y, so its old contents stay. The test also keeps a negative count
    // from becoming a huge size_t.
    if (m <= 0 || n <= 0) return;
    ClblasEvent event;
    QL_CLBLAS_CHECK(ClblasRoutines<T>::gemv(
        clblasColumnMajor, trans, size_t(m), size_t(n), magma_one<T>(), dA, offA, size_t(lda), dx,
        offx, incx, magma_scalar<T>(0.0), dy, offy, 1, 1, &queue, 0, nullptr, event.slot()));
}

}  // namespace

// Needs nb <= min(m, n), because the loops run to nb without a clamp. The trailing matrix keeps
// its entry values throughout: each new row or column is corrected on the host from the earlier
// reflectors, X and Y just before its own reflector is generated, and each device product gets a
// similar correction after it is read back.
template <typename T>
int magma_labrd_gpu(int m, int n, int nb, T *a, int lda, cl_mem dA, size_t dA_offset, int ldda,
                    RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *x, int ldx, cl_mem dX,
                    size_t dX_offset, int lddx, T *y, int ldy, cl_mem dY, size_t dY_offset,
                    int lddy, cl_command_queue queue) {
    if (m <= 0 || n <= 0) return 0;
    // The reads of each column's products go into y and x while the host
    // works: an exception must not leave them queued.
    const FinishOnThrow finish(queue);
    (void)lddx;
    (void)lddy;
    const T one = magma_one<T>(), zero = magma_scalar<T>(0.0), negOne = magma_neg_one<T>();
    const clblasTranspose conjTrans = clblasConjTrans;
    // f holds the part of a correction that the host can compute before the device result arrives.
    // It serves lengths up to m - 1 and n - 1, hence the larger of the two. A failed allocation
    // throws here instead of returning a code.
    MagmaHostBuffer<T> fBuffer;
    if (fBuffer.allocate(std::max(m, n)) != 0) throw std::bad_alloc();
    T *const f = fBuffer.get();
    // 1-based elements of the panel.
    auto A = [&](int r, int c) { return a + (r - 1) + size_t(c - 1) * size_t(lda); };
    auto X = [&](int r, int c) { return x + (r - 1) + size_t(c - 1) * size_t(ldx); };
    auto Y = [&](int r, int c) { return y + (r - 1) + size_t(c - 1) * size_t(ldy); };
    auto dAt = [&](int r, int c) {
        return dA_offset + size_t(r - 1) + size_t(c - 1) * size_t(ldda);
    };
    // The device X and Y are laid out with the host strides ldx and ldy; lddx and lddy are not
    // read. A caller must therefore size dX and dY for ldx and ldy.
    auto dXt = [&](int r, int c) {
        return dX_offset + size_t(r - 1) + size_t(c - 1) * size_t(ldx);
    };
    auto dYt = [&](int r, int c) {
        return dY_offset + size_t(r - 1) + size_t(c - 1) * size_t(ldy);
    };
    // Rows are conjugated in place around a product and conjugated back afterwards, because gemv
    // has no option to conjugate its vector. The calls on Y, X and the first columns of A
    // therefore come in pairs.
    auto cgv = [&](int len, T *v, int inc) {
        magma_lapacke_checked(cpu::lacgvHost<T>(len, v, inc));
    };
    auto gemv = [&](char t, int rows, int cols, T alpha, const T *mat, int ld, const T *vec,
                    int inc, T beta, T *out, int incOut) {
        cpu::gemvHost<T>(t, rows, cols, alpha, mat, ld, vec, inc, beta, out, incOut);
    };
    // Replaces *alpha by the resulting bidiagonal entry and vec by the reflector's tail. The entry
    // has to be copied to d or e before the leading one is stored over it.
    auto larfg = [&](int len, T *alpha, T *vec, int inc, T *tau) {
        magma_lapacke_checked(cpu::larfgHost<T>(len, alpha, vec, inc, tau));
    };
    // A row of the host matrix to the same row of the device copy.
    auto sendRow = [&](int r, int c, int len) {
        magma_setmatrix<T>(1, len, A(r, c), lda, dA, dAt(r, c), ldda, queue);
    };
    auto sendColumn = [&](int r, int c, int len) {
        magma_setmatrix<T>(len, 1, A(r, c), lda, dA, dAt(r, c), ldda, queue);
    };

    // Upper bidiagonal: step i makes the column reflector first, then the row reflector to the
    // right of the diagonal. The other branch swaps the two, so its off-diagonal entry lies below
    // the diagonal.
    if (m >= n) {
        for (int i = 1; i <= nb; ++i) {
            cgv(i - 1, Y(i, 1), ldy);
            gemv('N', m - i + 1, i - 1, negOne, A(i, 1), lda, Y(i, 1), ldy, one, A(i, i), 1);
            cgv(i - 1, Y(i, 1), ldy);
            gemv('N', m - i + 1, i - 1, negOne, X(i, 1), ldx, A(1, i), 1, one, A(i, i), 1);
            // The min keeps the tail pointer inside the column when the reflector has length 1.
            // With m = n = i = 4 it points at row 4 instead of row 5, and there is no tail to
            // read.
            larfg(m - i + 1, A(i, i), A(std::min(i + 1, m), i), 1, tauq + (i - 1));
            d[i - 1] = realPart(*A(i, i));
            if (i < n) {
                *A(i, i) = one;
                sendColumn(i, i, m - i + 1);
                // Reads rows i to m and columns i + 1 to n, which this panel has not yet
                // overwritten on the device, so the product uses the matrix as it was on entry.
                // Row i must not be sent before this product is queued.
                gpu_gemv<T>(conjTrans, m - i + 1, n - i, dA, dAt(i, i + 1), ldda, dA, dAt(i, i), 1,
                            dY, dYt(i + 1, i), queue);
                MagmaEvent read;
                magma_getmatrix_async<T>(n - i, 1, dY, dYt(i + 1, i), ldy, Y(i + 1, i), ldy, queue,
                                         read.slot());
                // While the read is pending, the host writes just f and the first i - 1 entries of
                // Y's column i, above the part being filled. Those entries are scratch: they first
                // hold V^H v, used for f, and then X^H v, used after the read.
                gemv('C', m - i + 1, i - 1, one, A(i, 1), lda, A(i, i), 1, zero, Y(1, i), 1);
                gemv('N', n - i, i - 1, negOne, Y(i + 1, 1), ldy, Y(1, i), 1, zero, f, 1);
                gemv('C', m - i + 1, i - 1, one, X(i, 1), ldx, A(i, i), 1, zero, Y(1, i), 1);
                read.sync();
                // At i = 1 the product that should fill f has no columns, and BLAS then returns
                // without writing its output, so f must not be added.
                if (i > 1) cpu::axpyHost<T>(n - i, one, f, 1, Y(i + 1, i), 1);
                gemv('C', i - 1, n - i, negOne, A(1, i + 1), lda, Y(1, i), 1, one, Y(i + 1, i), 1);
                cpu::scalHost<T>(n - i, tauq[i - 1], Y(i + 1, i), 1);

                cgv(n - i, A(i, i + 1), lda);
                cgv(i, A(i, 1), lda);
                // Takes i columns, not i - 1: the reflector just made and its new column of Y take
                // part, and the one stored at A(i, i) serves as that reflector's leading entry.
                gemv('N', n - i, i, negOne, Y(i + 1, 1), ldy, A(i, 1), lda, one, A(i, i + 1), lda);
                cgv(i, A(i, 1), lda);
                cgv(i - 1, X(i, 1), ldx);
                gemv('C', i - 1, n - i, negOne, A(1, i + 1), lda, X(i, 1), ldx, one, A(i, i + 1),
                     lda);
                cgv(i - 1, X(i, 1), ldx);
                larfg(n - i, A(i, i + 1), A(i, std::min(i + 2, n)), lda, taup + (i - 1));
                e[i - 1] = realPart(*A(i, i + 1));
                *A(i, i + 1) = one;
                sendRow(i, i + 1, n - i);
                gpu_gemv<T>(clblasNoTrans, m - i, n - i, dA, dAt(i + 1, i + 1), ldda, dA,
                            dAt(i, i + 1), ldda, dX, dXt(i + 1, i), queue);
                magma_getmatrix_async<T>(m - i, 1, dX, dXt(i + 1, i), ldx, X(i + 1, i), ldx, queue,
                                         read.slot());
                gemv('C', n - i, i, one, Y(i + 1, 1), ldy, A(i, i + 1), lda, zero, X(1, i), 1);
                gemv('N', m - i, i, negOne, A(i + 1, 1), lda, X(1, i), 1, zero, f, 1);
                gemv('N', i - 1, n - i, one, A(1, i + 1), lda, A(i, i + 1), lda, zero, X(1, i), 1);
                read.sync();
                // No test on i is needed here: the product that fills f has i columns, at least
                // one, so f has been written.
                cpu::axpyHost<T>(m - i, one, f, 1, X(i + 1, i), 1);
                gemv('N', m - i, i - 1, negOne, X(i + 1, 1), ldx, X(1, i), 1, one, X(i + 1, i), 1);
                cpu::scalHost<T>(m - i, taup[i - 1], X(i + 1, i), 1);
                // The row was conjugated to serve as a column vector. Later host products and the
                // trailing update read the stored rows as U^H without transposing them, so both
                // copies get the unconjugated form back.
                if constexpr (!magma_is_real<T>()) {
                    cgv(n - i, A(i, i + 1), lda);
                    sendRow(i, i + 1, n - i);
                }
            }
        }
    } else {
        for (int i = 1; i <= nb; ++i) {
            cgv(n - i + 1, A(i, i), lda);
            cgv(i - 1, A(i, 1), lda);
            gemv('N', n - i + 1, i - 1, negOne, Y(i, 1), ldy, A(i, 1), lda, one, A(i, i), lda);
            cgv(i - 1, A(i, 1), lda);
            cgv(i - 1, X(i, 1), ldx);
            gemv('C', i - 1, n - i + 1, negOne, A(1, i), lda, X(i, 1), ldx, one, A(i, i), lda);
            cgv(i - 1, X(i, 1), ldx);
            larfg(n - i + 1, A(i, i), A(i, std::min(i + 1, n)), lda, taup + (i - 1));
            d[i - 1] = realPart(*A(i, i));
            if (i < m) {
                *A(i, i) = one;
                sendRow(i, i, n - i + 1);
                gpu_gemv<T>(clblasNoTrans, m - i, n - i + 1, dA, dAt(i + 1, i), ldda, dA, dAt(i, i),
                            ldda, dX, dXt(i + 1, i), queue);
                MagmaEvent read;
                magma_getmatrix_async<T>(m - i, 1, dX, dXt(i + 1, i), ldx, X(i + 1, i), ldx, queue,
                                         read.slot());
                gemv('C', n - i + 1, i - 1, one, Y(i, 1), ldy, A(i, i), lda, zero, X(1, i), 1);
                gemv('N', m - i, i - 1, negOne, A(i + 1, 1), lda, X(1, i), 1, zero, f, 1);
                gemv('N', i - 1, n - i + 1, one, A(1, i), lda, A(i, i), lda, zero, X(1, i), 1);
                read.sync();
                if (i > 1) cpu::axpyHost<T>(m - i, one, f, 1, X(i + 1, i), 1);
                gemv('N', m - i, i - 1, negOne, X(i + 1, 1), ldx, X(1, i), 1, one, X(i + 1, i), 1);
                cpu::scalHost<T>(m - i, taup[i - 1], X(i + 1, i), 1);
                // The row has to be back in stored form before this step's Y correction, which
                // reads rows 1 to i of A, row i included.
                if constexpr (!magma_is_real<T>()) {
                    cgv(n - i + 1, A(i, i), lda);
                    sendRow(i, i, n - i + 1);
                }

                cgv(i - 1, Y(i, 1), ldy);
                gemv('N', m - i, i - 1, negOne, A(i + 1, 1), lda, Y(i, 1), ldy, one, A(i + 1, i),
                     1);
                cgv(i - 1, Y(i, 1), ldy);
                gemv('N', m - i, i, negOne, X(i + 1, 1), ldx, A(1, i), 1, one, A(i + 1, i), 1);
                larfg(m - i, A(i + 1, i), A(std::min(i + 2, m), i), 1, tauq + (i - 1));
                e[i - 1] = realPart(*A(i + 1, i));
                *A(i + 1, i) = one;
                sendColumn(i + 1, i, m - i);
                gpu_gemv<T>(conjTrans, m - i, n - i, dA, dAt(i + 1, i + 1), ldda, dA, dAt(i + 1, i),
                            1, dY, dYt(i + 1, i), queue);
                magma_getmatrix_async<T>(n - i, 1, dY, dYt(i + 1, i), ldy, Y(i + 1, i), ldy, queue,
                                         read.slot());
                gemv('C', m - i, i - 1, one, A(i + 1, 1), lda, A(i + 1, i), 1, zero, Y(1, i), 1);
                gemv('N', n - i, i - 1, negOne, Y(i + 1, 1), ldy, Y(1, i), 1, zero, f, 1);
                gemv('C', m - i, i, one, X(i + 1, 1), ldx, A(i + 1, i), 1, zero, Y(1, i), 1);
                read.sync();
                if (i > 1) cpu::axpyHost<T>(n - i, one, f, 1, Y(i + 1, i), 1);
                gemv('C', i, n - i, negOne, A(1, i + 1), lda, Y(1, i), 1, one, Y(i + 1, i), 1);
                cpu::scalHost<T>(n - i, tauq[i - 1], Y(i + 1, i), 1);
            } else if constexpr (!magma_is_real<T>()) {
                cgv(n - i + 1, A(i, i), lda);
                sendRow(i, i, n - i + 1);
            }
        }
    }
    magma_queue_sync(queue);
    return 0;
}

template <typename T>
int magma_gebrd_hybrid(int m, int n, T *a, int lda, cl_mem dA, size_t dA_offset, int ldda,
                       RealOf<T> *d, RealOf<T> *e, T *tauq, T *taup, T *work, int lwork,
                       cl_command_queue queue, int *info, bool upload) {
    const int nb = magma_gebrd_block_size<T>();
    // X takes m * nb elements and Y n * nb. For m = 1000, n = 600 and nb = 32 that is 51200. The
    // value is stored in work[0] before the checks, so work needs one element even for a length
    // query.
    const int lwkopt = (m + n) * nb;
    work[0] = magma_scalar<T>(double(lwkopt));
    *info = 0;
    const bool query = lwork == -1;
    // The codes count the host arguments alone, as in LAPACK's gebrd: m, n, a, lda, d, e, tauq,
    // taup, work, lwork. That makes lda the fourth and lwork the tenth.
    if (m < 0)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (lda < std::max(1, m))
        *info = -4;
    else if (lwork < lwkopt && !query)
        *info = -10;
    if (*info != 0 || query) return *info;
    const int k = std::min(m, n);
    if (k == 0) {
        work[0] = magma_one<T>();
        return 0;
    }
    MagmaBuffer<T> dwork;
    if (dwork.allocate(lwkopt) != 0) return *info = kMagmaDeviceAllocFailed;
    const FinishOnThrow finish(queue);
    const T one = magma_one<T>(), negOne = magma_neg_one<T>();
    auto A = [&](int r, int c) { return a + r + size_t(c) * size_t(lda); };
    auto dAt = [&](int r, int c) { return dA_offset + size_t(r) + size_t(c) * size_t(ldda); };
    // Uploads only if at least one panel will run, that is for k >= 129; for smaller matrices dA
    // is not read at all.
    if (upload && k - kMagmaGebrdCrossover >= 1)
        magma_setmatrix<T>(m, n, a, lda, dA, dA_offset, ldda, queue);

    T *const hX = work, *const hY = work + size_t(m) * size_t(nb);
    int i = 0;
    // Stops once at most 128 rows or columns are left. For k = 200 the panels start at 0, 32 and
    // 64; at i = 96 the 104 that remain go to the host. A panel thus starts with more than 128
    // left, so the trailing block is not empty.
    for (; i < k - kMagmaGebrdCrossover; i += nb) {
        // The first panel is already current in a. Later ones were changed by the device updates,
        // so the host needs the nb columns and nb rows of this panel; the rest of its trailing
        // block stays stale until the final download.
        if (i > 0) {
            magma_getmatrix<T>(m - i, nb, dA, dAt(i, i), ldda, A(i, i), lda, queue);
            magma_getmatrix<T>(nb, n - i - nb, dA, dAt(i, i + nb), ldda, A(i, i + nb), lda, queue);
        }
        magma_labrd_gpu<T>(m - i, n - i, nb, A(i, i), lda, dA, dAt(i, i), ldda, d + i, e + i,
                           tauq + i, taup + i, hX, m, dwork.get(), 0, m, hY, n, dwork.get(),
                           size_t(m) * size_t(nb), n, queue);
        const int nrow = m - i - nb, ncol = n - i - nb;
        // dwork already has columns of X and Y, but those are raw products without the host
        // corrections, so the finished ones replace them. The first nb rows belong to the panel
        // and are skipped; Y therefore starts at m * nb + nb = (m + 1) * nb.
        magma_setmatrix<T>(nrow, nb, hX + nb, m, dwork.get(), size_t(nb), m, queue);
        magma_setmatrix<T>(ncol, nb, hY + nb, n, dwork.get(), size_t(m + 1) * size_t(nb), n, queue);
        gpu_gemm<T>(clblasNoTrans, clblasConjTrans, nrow, ncol, nb, negOne, dA, dAt(i + nb, i),
                    ldda, dwork.get(), size_t(m + 1) * size_t(nb), n, one, dA, dAt(i + nb, i + nb),
                    ldda, queue);
        gpu_gemm<T>(clblasNoTrans, clblasNoTrans, nrow, ncol, nb, negOne, dwork.get(), size_t(nb),
                    m, dA, dAt(i, i + nb), ldda, one, dA, dAt(i + nb, i + nb), ldda, queue);
        // Puts d and e back over the ones in the host copy. The device copy keeps its ones, which
        // the two products above need: the last reflector's leading one lies in the row strip for
        // m >= n and in the column strip otherwise.
        for (int j = i; j < i + nb; ++j) {
            *A(j, j) = magma_scalar<T>(double(d[j]));
            if (m >= n)
                *A(j, j + 1) = magma_scalar<T>(double(e[j]));
            else
                *A(j + 1, j) = magma_scalar<T>(double(e[j]));
        }
    }
    if (i > 0) magma_getmatrix<T>(m - i, n - i, dA, dAt(i, i), ldda, A(i, i), lda, queue);
    // Uses the whole of work as its workspace, overwriting X and Y, which are no longer needed.
    magma_lapacke_checked(cpu::gebrdHost<T>(m - i, n - i, A(i, i), lda, d + i, e + i, tauq + i,
                                            taup + i, work, lwork));
    // The host routine reports its own workspace length in work[0], so the length for the full
    // problem is written again.
    work[0] = magma_scalar<T>(double(lwkopt));
    // The device products read dwork: they have finished with the last
    // blocking download.
    return *info;
}

#define QL_MAGMA_GEBRD_INSTANCE_(CODE, ...)                                                  \
    template int magma_gebrd_hybrid<TypeOf<CODE>>(                                           \
        int, int, TypeOf<CODE> *, int, cl_mem, size_t, int, RealOf<TypeOf<CODE>> *,          \
        RealOf<TypeOf<CODE>> *, TypeOf<CODE> *, TypeOf<CODE> *, TypeOf<CODE> *, int,         \
        cl_command_queue, int *, bool);                                                      \
    template int magma_labrd_gpu<TypeOf<CODE>>(                                              \
        int, int, int, TypeOf<CODE> *, int, cl_mem, size_t, int, RealOf<TypeOf<CODE>> *,     \
        RealOf<TypeOf<CODE>> *, TypeOf<CODE> *, TypeOf<CODE> *, TypeOf<CODE> *, int, cl_mem, \
        size_t, int, TypeOf<CODE> *, int, cl_mem, size_t, int, cl_command_queue);
// The template bodies are in this .cpp and the header only declares them, so each element type
// that callers use has to be instantiated here.
QL_LAPACK_TYPES(QL_MAGMA_GEBRD_INSTANCE_)
#undef QL_MAGMA_GEBRD_INSTANCE_

}  // namespace opencl
