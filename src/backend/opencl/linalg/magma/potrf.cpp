// The blocked hybrid Cholesky factorization: column block by column block,
// the diagonal block is brought up to date on the device (rank-k update),
// read to the host while the device updates the block row (upper) or block
// column (lower) beside it, factored on the host, written back, and the
// block row or column is finished by a triangular solve on the device.
// A matrix of order up to the block width is factored on the host whole.
#include <linalg/magma/potrf.hpp>

#include <linalg/host_lapack.hpp>

#include <algorithm>
#include <new>
#include <vector>

namespace opencl {
template <typename T>
int magma_potrf_gpu(magma_uplo_t uplo, int n, cl_mem dA, size_t dA_offset, int ldda,
                    cl_command_queue queue, int *info) {
    using R = RealOf<T>;
    *info = 0;
    if (uplo != MagmaUpper && uplo != MagmaLower)
        *info = -1;
    else if (n < 0)
        *info = -2;
    else if (ldda < std::max(1, n))
        *info = -4;
    if (*info != 0) return *info;

    const bool upper = uplo == MagmaUpper;
    const char triangle = upper ? 'U' : 'L';
    const int nb = magma_potrf_block_size<T>(n);
    std::vector<T> work;
    try {
        work.resize(size_t(nb) * size_t(nb));
    } catch (const std::bad_alloc &) {
        *info = -112;
        return *info;
    }
    // Element (i, j) of the matrix.
    auto at = [&](int i, int j) { return dA_offset + size_t(i) + size_t(j) * size_t(ldda); };

    if (n <= nb) {
        magma_getmatrix<T>(n, n, dA, at(0, 0), ldda, work.data(), std::max(n, 1), queue);
        const int r =
            magma_lapacke_checked(cpu::potrfHost<T>(triangle, n, work.data(), std::max(n, 1)));
        if (r > 0) *info = r;
        magma_setmatrix<T>(n, n, work.data(), std::max(n, 1), dA, at(0, 0), ldda, queue);
        return *info;
    }

    const T one = magma_one<T>(), negOne = magma_neg_one<T>();
    const clblasTranspose conjTrans = magma_conj_trans<T>();
    MagmaEvent transfer;
    for (int j = 0; j < n; j += nb) {
        const int jb = std::min(nb, n - j);
        const int rest = n - j - jb;
        if (upper) {
            if (j > 0) {
                ClblasEvent e;
                QL_CLBLAS_CHECK(ClblasRoutines<T>::herk(
                    clblasColumnMajor, clblasUpper, conjTrans, size_t(jb), size_t(j), R(-1), dA,
                    at(0, j), size_t(ldda), R(1), dA, at(j, j), size_t(ldda), 1, &queue, 0, nullptr,
                    e.slot()));
            }
            magma_getmatrix<T>(jb, jb, dA, at(j, j), ldda, work.data(), jb, queue, transfer.slot());
            if (rest > 0 && j > 0) {
                ClblasEvent e;
                QL_CLBLAS_CHECK(ClblasRoutines<T>::gemm(
                    clblasColumnMajor, conjTrans, clblasNoTrans, size_t(jb), size_t(rest),
                    size_t(j), negOne, dA, at(0, j), size_t(ldda), dA, at(0, j + jb), size_t(ldda),
                    one, dA, at(j, j + jb), size_t(ldda), 1, &queue, 0, nullptr, e.slot()));
            }
        } else {
            if (j > 0) {
                ClblasEvent e;
                QL_CLBLAS_CHECK(ClblasRoutines<T>::herk(
                    clblasColumnMajor, clblasLower, clblasNoTrans, size_t(jb), size_t(j), R(-1), dA,
                    at(j, 0), size_t(ldda), R(1), dA, at(j, j), size_t(ldda), 1, &queue, 0, nullptr,
                    e.slot()));
            }
            magma_getmatrix<T>(jb, jb, dA, at(j, j), ldda, work.data(), jb, queue, transfer.slot());
            if (rest > 0 && j > 0) {
                ClblasEvent e;
                QL_CLBLAS_CHECK(ClblasRoutines<T>::gemm(
                    clblasColumnMajor, clblasNoTrans, conjTrans, size_t(rest), size_t(jb),
                    size_t(j), negOne, dA, at(j + jb, 0), size_t(ldda), dA, at(j, 0), size_t(ldda),
                    one, dA, at(j + jb, j), size_t(ldda), 1, &queue, 0, nullptr, e.slot()));
            }
        }
        transfer.sync();
        const int r = magma_lapacke_checked(cpu::potrfHost<T>(triangle, jb, work.data(), jb));
        if (r > 0) {
            *info = r + j;
            break;
        }
        magma_setmatrix<T>(jb, jb, work.data(), jb, dA, at(j, j), ldda, queue, transfer.slot());
        if (rest > 0) {
            transfer.sync();
            ClblasEvent e;
            if (upper) {
                QL_CLBLAS_CHECK(ClblasRoutines<T>::trsm(
                    clblasColumnMajor, clblasLeft, clblasUpper, conjTrans, clblasNonUnit,
                    size_t(jb), size_t(rest), one, dA, at(j, j), size_t(ldda), dA, at(j, j + jb),
                    size_t(ldda), 1, &queue, 0, nullptr, e.slot()));
            } else {
                QL_CLBLAS_CHECK(ClblasRoutines<T>::trsm(
                    clblasColumnMajor, clblasRight, clblasLower, conjTrans, clblasNonUnit,
                    size_t(rest), size_t(jb), one, dA, at(j, j), size_t(ldda), dA, at(j + jb, j),
                    size_t(ldda), 1, &queue, 0, nullptr, e.slot()));
            }
        }
    }
    // Also completes the last upload, which still reads the work area.
    magma_queue_sync(queue);
    return *info;
}

#define QL_POTRF_INSTANCE_(CODE, ...)                                                  \
    template int magma_potrf_gpu<TypeOf<CODE>>(magma_uplo_t, int, cl_mem, size_t, int, \
                                               cl_command_queue, int *);
QL_LAPACK_TYPES(QL_POTRF_INSTANCE_)
#undef QL_POTRF_INSTANCE_

}  // namespace opencl
