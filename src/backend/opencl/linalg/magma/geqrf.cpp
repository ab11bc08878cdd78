// The hybrid QR factorization on two queues and the application of its Q.
// Panels of nb columns are factored on the host with their triangular
// block-reflector factor T; the device applies each block reflector to the
// columns to the right, the next panel's columns first (one panel of
// look-ahead), so that the large update runs on queues[1] while the host
// factors the next panel.
#include <linalg/magma/geqrf.hpp>

#include <linalg/host_lapack.hpp>
#include <linalg/magma/larfb.hpp>

#include <platform.hpp>

#include <algorithm>

namespace opencl {
namespace {

// A host area in a buffer allocated in host memory, mapped through queue,
// unmapped and released on every path out of the routine.
template <typename T>
class MappedHostArea {
    // mem_ set with data_ null means that the buffer was created but not mapped; the destructor
    // then releases it without unmapping.
    cl_mem mem_ = nullptr;
    cl_command_queue queue_ = nullptr;
    T *data_ = nullptr;

  public:
    MappedHostArea() = default;
    ~MappedHostArea() {
        if (data_) {
            clEnqueueUnmapMemObject(queue_, mem_, data_, 0, nullptr, nullptr);
            // The unmap is only enqueued, so the queue is finished before the buffer is released.
            // The queue must outlive this object.
            clFinish(queue_);
        }
        if (mem_) clReleaseMemObject(mem_);
    }
    // A copy would unmap and release the same buffer a second time.
    MappedHostArea(const MappedHostArea &) = delete;
    MappedHostArea &operator=(const MappedHostArea &) = delete;
    // 0, or -112 when the area cannot be made or mapped.
    int allocate(size_t count, cl_command_queue queue) {
        // OpenCL refuses a buffer of size zero, so a count of 0 still gets one element.
        const size_t bytes = std::max<size_t>(count, 1) * sizeof(T);
        cl_int status = CL_SUCCESS;
        mem_ = clCreateBuffer(activeContext()(), CL_MEM_READ_WRITE | CL_MEM_ALLOC_HOST_PTR, bytes,
                              nullptr, &status);
        if (status != CL_SUCCESS) {
            mem_ = nullptr;
            return kMagmaHostAllocFailed;
        }
        queue_ = queue;
        void *p = clEnqueueMapBuffer(queue, mem_, CL_TRUE, CL_MAP_READ | CL_MAP_WRITE, 0, bytes, 0,
                                     nullptr, nullptr, &status);
        if (status != CL_SUCCESS) return kMagmaHostAllocFailed;
        data_ = static_cast<T *>(p);
        return 0;
    }
    T *get() const { return data_; }
};

}  // namespace

// Packs ib * (ib + 1) / 2 values, diagonal included. For ib = 3 and MagmaUpper the order is (0,0),
// (0,1), (1,1), (0,2), (1,2), (2,2). The opposite triangle is left alone, so the block can be
// passed to code that reads the reflectors as a full rectangle.
template <typename T>
void magma_stash_triangle(magma_uplo_t uplo, int ib, T *a, int lda, T *stash) {
    const T one = magma_one<T>(), zero = magma_scalar<T>(0.0);
    size_t next = 0;
    for (int c = 0; c < ib; ++c) {
        T *col = a + size_t(c) * size_t(lda);
        if (uplo == MagmaUpper) {
            for (int r = 0; r < c; ++r) {
                stash[next++] = col[r];
                col[r] = zero;
            }
            stash[next++] = col[c];
            col[c] = one;
        } else {
            stash[next++] = col[c];
            col[c] = one;
            for (int r = c + 1; r < ib; ++r) {
                stash[next++] = col[r];
                col[r] = zero;
            }
        }
    }
}

// Walks the triangle in the order magma_stash_triangle used, so uplo and ib must be the same as in
// that call.
template <typename T>
void magma_restore_triangle(magma_uplo_t uplo, int ib, T *a, int lda, const T *stash) {
    size_t next = 0;
    for (int c = 0; c < ib; ++c) {
        T *col = a + size_t(c) * size_t(lda);
        if (uplo == MagmaUpper) {
            for (int r = 0; r <= c; ++r) col[r] = stash[next++];
        } else {
            for (int r = c; r < ib; ++r) col[r] = stash[next++];
        }
    }
}

template <typename T>
int magma_geqrf2_gpu(int m, int n, cl_mem dA, size_t dA_offset, int ldda, T *tau,
                     cl_command_queue *queues, int *info) {
    *info = 0;
    if (m < 0)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (ldda < std::max(1, m))
        *info = -4;
    const int k = std::min(m, n);
    if (*info != 0 || k == 0) return *info;

    const int nb = magma_geqrf_block_size<T>(m);
    auto at = [&](int r, int c) { return dA_offset + size_t(r) + size_t(c) * size_t(ldda); };
    const bool blocked = 1 < nb && nb < k;
    // Where the host factors the rest in one piece, and the work that needs.
    int last = 0;
    // Follows the panel loop's steps to find where it will end. For k = 100 and nb = 32, last goes
    // 32, 64, 96 and stops because 96 >= 68: three panels run in the loop and the last 4 columns
    // are factored in one piece. Unblocked, last stays 0 and the host factors the whole matrix.
    if (blocked)
        while (last < k - nb) last += nb;
    const int lastRows = m - last, lastCols = n - last;
    // One area serves two layouts, hence the larger size. In the loop it holds an m x nb panel,
    // then the triangular factor and the stash, which share their space with the host routine's
    // workspace; at the end it holds the remaining block followed by its workspace.
    const size_t lwork = std::max(
        size_t(m + n + nb) * size_t(nb),
        size_t(lastRows) * size_t(lastCols) + size_t(cpu::geqrfWorkSize<T>(lastRows, lastCols)));

    // Used with stride n: the triangular factor fills the first ib rows, and the block reflector's
    // workspace lies in the rows below it.
    MagmaBuffer<T> dwork;
    if (dwork.allocate(n * nb) != 0) return *info = kMagmaDeviceAllocFailed;
    MappedHostArea<T> host;
    if (host.allocate(lwork, queues[0]) != 0) return *info = kMagmaHostAllocFailed;
    T *const work = host.get();
    T *const lapackArea = work + size_t(m) * size_t(nb);
    const int lapackLength = int(lwork - size_t(m) * size_t(nb));

    int prev = 0, prevWidth = 0;
    if (blocked) {
        for (int i = 0; i < k - nb; i += nb) {
            const int ib = std::min(nb, k - i), rows = m - i;
            // The panel is stored from row i of the area. The next panel starts nb rows lower, so
            // it leaves this panel's top ib x ib block intact, and that block can still be
            // uploaded while the next panel is factored.
            T *const panel = work + i;
            T *const stash = lapackArea + size_t(ib) * size_t(ib);
            // The look-ahead update of this panel's columns ran on queues[1]; it must finish
            // before queues[0] downloads them.
            magma_queue_sync(queues[1]);
            magma_getmatrix_async<T>(rows, ib, dA, at(i, i), ldda, panel, m, queues[0]);
            if (i > 0) {
                // The rest of the previous panel's update, while this panel
                // is factored on the host.
                magma_larfb_gpu<T>(MagmaLeft, MagmaConjTrans, MagmaForward, MagmaColumnwise,
                                   m - prev, n - prev - 2 * prevWidth, prevWidth, dA,
                                   at(prev, prev), ldda, dwork.get(), 0, n, dA,
                                   at(prev, prev + 2 * prevWidth), ldda, dwork.get(),
                                   size_t(prevWidth), n, queues[1]);
                // Queued behind the update that reads the unit triangle at this place, so R
                // returns to dA only after that read.
                magma_setmatrix_async<T>(prevWidth, prevWidth, work + prev, m, dA, at(prev, prev),
                                         ldda, queues[1]);
            }
            magma_queue_sync(queues[0]);
            magma_lapacke_checked(
                cpu::geqrfHost<T>(rows, ib, panel, m, tau + i, lapackArea, lapackLength));
            // Overwrites the start of the workspace that geqrfHost has just finished with. The
            // stash begins ib * ib elements further on, behind this factor.
            magma_lapacke_checked(cpu::larftHost<T>(rows, ib, panel, m, tau + i, lapackArea, ib));
            magma_stash_triangle<T>(MagmaUpper, ib, panel, m, stash);
            magma_setmatrix_async<T>(rows, ib, panel, m, dA, at(i, i), ldda, queues[0]);
            // The update still running on queues[1] reads the previous triangular factor in dwork,
            // so it must finish before the new one is written there.
            magma_queue_sync(queues[1]);
            magma_setmatrix_async<T>(ib, ib, lapackArea, ib, dwork.get(), 0, n, queues[0]);
            // The two queues are not ordered with each other: the reflectors and their factor must
            // have arrived before queues[1] uses them. The wait also allows the host panel to be
            // changed again below.
            magma_queue_sync(queues[0]);
            // True when another panel follows. With k = n = 100 and nb = 32, panel 0 updates
            // columns 32 to 63 here and leaves 64 to 99 for the next pass; panel 64 is the last
            // and updates columns 96 to 99 at once.
            const bool lookAhead = i + nb < k - nb;
            magma_larfb_gpu<T>(MagmaLeft, MagmaConjTrans, MagmaForward, MagmaColumnwise, rows,
                               lookAhead ? ib : n - i - ib, ib, dA, at(i, i), ldda, dwork.get(), 0,
                               n, dA, at(i, i + ib), ldda, dwork.get(), size_t(ib), n, queues[1]);
            magma_restore_triangle<T>(MagmaUpper, ib, panel, m, stash);
            // No later pass will return R for the last panel, so its triangle is uploaded here,
            // behind the update that reads the ones and zeros.
            if (!lookAhead)
                magma_setmatrix_async<T>(ib, ib, panel, m, dA, at(i, i), ldda, queues[1]);
            prev = i;
            prevWidth = ib;
        }
    }

    // Goes through queues[1] to follow the last update and triangle upload in order; that upload
    // has thus left work before this download overwrites it.
    magma_getmatrix_async<T>(lastRows, lastCols, dA, at(last, last), ldda, work, lastRows,
                             queues[1]);
    magma_queue_sync(queues[1]);
    magma_lapacke_checked(cpu::geqrfHost<T>(lastRows, lastCols, work, lastRows, tau + last,
                                            work + size_t(lastRows) * size_t(lastCols),
                                            int(lwork - size_t(lastRows) * size_t(lastCols))));
    magma_setmatrix_async<T>(lastRows, lastCols, work, lastRows, dA, at(last, last), ldda,
                             queues[1]);
    // The upload still reads the mapped area, so both queues are finished before the destructor
    // unmaps it.
    magma_queue_sync(queues[0]);
    magma_queue_sync(queues[1]);
    return *info;
}

template <typename T>
int magma_unmqr2_gpu(magma_trans_t trans, int m, int n, int k, cl_mem dA, size_t dA_offset,
                     int ldda, const T *tau, cl_mem dC, size_t dC_offset, int lddc,
                     cl_command_queue queue, int *info) {
    *info = 0;
    // A plain transpose is accepted for real types, where it equals the conjugate transpose. For
    // complex types MagmaTrans gives -1.
    const bool conjugated = trans == MagmaConjTrans || (trans == MagmaTrans && magma_is_real<T>());
    if (trans != MagmaNoTrans && !conjugated)
        *info = -1;
    else if (m < 0)
        *info = -2;
    else if (n < 0)
        *info = -3;
    else if (k < 0 || k > m)
        *info = -4;
    else if (ldda < std::max(1, m))
        *info = -6;
    else if (lddc < std::max(1, m))
        *info = -9;
    if (*info != 0 || m == 0 || n == 0 || k == 0) return *info;

    const int nb = std::min(magma_geqrf_block_size<T>(m), k);
    MagmaHostBuffer<T> hV, hT;
    if (hV.allocate(m * nb) != 0 || hT.allocate(nb * nb) != 0) return *info = kMagmaHostAllocFailed;
    MagmaBuffer<T> dV, dT, dW;
    if (dV.allocate(m * nb) != 0 || dT.allocate(nb * nb) != 0 || dW.allocate(n * nb) != 0)
        return *info = kMagmaDeviceAllocFailed;

    const T one = magma_one<T>(), zero = magma_scalar<T>(0.0);
    const int panels = (k + nb - 1) / nb;
    // Q C applies the last reflectors first, Q^H C the first ones.
    for (int p = 0; p < panels; ++p) {
        // For k = 70 and nb = 32 there are three panels. Q^H C takes them at 0, 32 and 64, Q C at
        // 64, 32 and 0; the one at 64 has 6 reflectors.
        const int i = (conjugated ? p : panels - 1 - p) * nb;
        const int ib = std::min(nb, k - i), rows = m - i;
        magma_getmatrix<T>(rows, ib, dA, dA_offset + size_t(i) + size_t(i) * size_t(ldda), ldda,
                           hV.get(), rows, queue);
        // The download brings R along above the reflectors. It is replaced by the unit triangle in
        // the host copy alone, so dA stays unchanged and no stash is needed.
        for (int c = 0; c < ib; ++c) {
            T *col = hV.get() + size_t(c) * size_t(rows);
            for (int r = 0; r < c; ++r) col[r] = zero;
            col[c] = one;
        }
        magma_lapacke_checked(cpu::larftHost<T>(rows, ib, hV.get(), rows, tau + i, hT.get(), ib));
        // Blocking uploads: the queue's earlier update, which read the
        // previous panel's reflectors, has finished before they are replaced.
        magma_setmatrix<T>(rows, ib, hV.get(), rows, dV.get(), 0, rows, queue);
        magma_setmatrix<T>(ib, ib, hT.get(), ib, dT.get(), 0, ib, queue);
        // Reflectors from i on leave the rows of C above i unchanged, so only the rows from i down
        // are passed.
        const int r =
            magma_larfb_gpu<T>(MagmaLeft, conjugated ? MagmaConjTrans : MagmaNoTrans, MagmaForward,
                               MagmaColumnwise, rows, n, ib, dV.get(), 0, rows, dT.get(), 0, ib, dC,
                               dC_offset + size_t(i), lddc, dW.get(), 0, n, queue);
        if (r != 0) QL_ERROR("The block reflector refused an argument", QL_ERR_INTERNAL);
    }
    magma_queue_sync(queue);
    return *info;
}

#define QL_MAGMA_GEQRF_INSTANCE_(CODE, ...)                                                        \
    template int magma_geqrf2_gpu<TypeOf<CODE>>(int, int, cl_mem, size_t, int, TypeOf<CODE> *,     \
                                                cl_command_queue *, int *);                        \
    template int magma_unmqr2_gpu<TypeOf<CODE>>(magma_trans_t, int, int, int, cl_mem, size_t, int, \
                                                const TypeOf<CODE> *, cl_mem, size_t, int,         \
                                                cl_command_queue, int *);                          \
    template void magma_stash_triangle<TypeOf<CODE>>(magma_uplo_t, int, TypeOf<CODE> *, int,       \
                                                     TypeOf<CODE> *);                              \
    template void magma_restore_triangle<TypeOf<CODE>>(magma_uplo_t, int, TypeOf<CODE> *, int,     \
                                                       const TypeOf<CODE> *);
// Instantiates the routines and the two triangle helpers, whose bodies are in this .cpp, for use
// from other sources.
QL_LAPACK_TYPES(QL_MAGMA_GEQRF_INSTANCE_)
#undef QL_MAGMA_GEQRF_INSTANCE_

}  // namespace opencl
