// The block-exchange launcher: one work-group per block, one work-item per
// row of it; the program is built once per device and element type in the
// shared program cache.
#include <linalg/magma/swapdblk.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

namespace opencl {
namespace kernel {

namespace {

// Whether the blocks of one matrix are laid out soundly: a step of at
// least 0, columns long enough for the rows the last block reaches, and
// the last element of the last block inside the buffer.
template <typename T>
bool blocksFit(int nblocks, int nb, cl_mem mem, size_t offset, int ld, int inc) {
    if (inc < 0) return false;
    const long long reach = (long long)nb * ((long long)inc * (nblocks - 1) + 1);
    if (ld < reach) return false;
    const size_t last = offset + (size_t(nblocks) * size_t(nb) - 1) * size_t(ld) +
                        size_t(nblocks - 1) * size_t(nb) * size_t(inc) + size_t(nb - 1);
    return last < magmaBufferBytes(mem) / sizeof(T);
}

}  // namespace

template <typename T>
void swapdblk(int n, int nb, cl_mem dA, size_t dA_offset, int ldda, int inca, cl_mem dB,
              size_t dB_offset, int lddb, int incb) {
    static const ProgramSource source{kernel_src::swapdblk_cl, kernel_src::swapdblk_cl_len};
    cl::Kernel kern = getKernel("swapdblk", {source}, "swapdblk", BuildOptions().type<T>());
    if (nb == 0) QL_ERROR("Invalid configuration", QL_ERR_INTERNAL);
    const int nblocks = n / nb;
    if (nblocks == 0) return;
    if (n < 0 || nb < 1 || nb > 1024 || !blocksFit<T>(nblocks, nb, dA, dA_offset, ldda, inca) ||
        !blocksFit<T>(nblocks, nb, dB, dB_offset, lddb, incb))
        QL_ERROR("Invalid configuration", QL_ERR_INTERNAL);
    launch(kern, cl::NDRange(size_t(nblocks) * size_t(nb)), cl::NDRange(size_t(nb)), nb, dA,
           cl_ulong(dA_offset), ldda, inca, dB, cl_ulong(dB_offset), lddb, incb);
}

}  // namespace kernel

template <typename T>
void magma_swapdblk(int n, int nb, cl_mem dA, size_t dA_offset, int ldda, int inca, cl_mem dB,
                    size_t dB_offset, int lddb, int incb, cl_command_queue) {
    kernel::swapdblk<T>(n, nb, dA, dA_offset, ldda, inca, dB, dB_offset, lddb, incb);
}

#define QL_MAGMA_SWAPDBLK_INSTANCE_(CODE, ...)                                                     \
    template void magma_swapdblk<TypeOf<CODE>>(int, int, cl_mem, size_t, int, int, cl_mem, size_t, \
                                               int, int, cl_command_queue);                        \
    template void kernel::swapdblk<TypeOf<CODE>>(int, int, cl_mem, size_t, int, int, cl_mem,       \
                                                 size_t, int, int);
QL_LAPACK_TYPES(QL_MAGMA_SWAPDBLK_INSTANCE_)
#undef QL_MAGMA_SWAPDBLK_INSTANCE_

}  // namespace opencl
