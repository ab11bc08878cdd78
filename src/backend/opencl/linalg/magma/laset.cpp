// The fill launchers: one program of the three fill kernels per device and
// element type, kept in the shared program cache.
#include <linalg/magma/laset.hpp>

#include <kernel/launch.hpp>
#include <kernel/programs.hpp>

#include <algorithm>
#include <string>

namespace opencl {
namespace kernel {

namespace {

// Both sizes are compiled into the kernels as BLK_X and BLK_Y and also shape the launch range, so
// the two uses must stay in step.
constexpr int kLasetRows = 64;     // rows per work-group, one per work-item
constexpr int kLasetColumns = 32;  // columns each work-item walks

constexpr const char *lasetKernelName(LasetPart part) {
    return part == LasetPart::Full ? "laset_full"
                                   : (part == LasetPart::Lower ? "laset_lower" : "laset_upper");
}

}  // namespace

// The part is a template parameter that only selects the kernel's name. The build options do not
// depend on it, so the three parts of one element type ask for the same program.
template <typename T, LasetPart part>
void laset(int m, int n, T offdiag, T diag, cl_mem dA, size_t dA_offset, int ldda) {
    // Checked before the launch because the kernel gets just a buffer, an offset and ldda, and
    // cannot tell where the buffer ends.
    if (!magmaBlockFits<T>(dA, dA_offset, m, n, ldda))
        QL_ERROR("The matrix to fill does not fit its buffer", QL_ERR_INTERNAL);
    static const ProgramSource source{kernel_src::laset_cl, kernel_src::laset_cl_len};
    BuildOptions options;
    options.define("T", typeName<T>())
        .define("BLK_X", std::to_string(kLasetRows))
        .define("BLK_Y", std::to_string(kLasetColumns))
        .define("IS_CPLX", isComplexType<T>() ? "1" : "0");
    if (isDoubleType<T>()) options.define("USE_DOUBLE");
    cl::Kernel kern = getKernel("laset", {source}, lasetKernelName(part), options);
    // Rounds up without forming m + 63. For m = 65 and n = 33 this gives 2 groups of 64 rows and 2
    // column blocks, a range of 128 x 2. m = 0 would still give one group, so empty matrices have
    // to be turned away earlier.
    const size_t groupsX = size_t((m - 1) / kLasetRows + 1);
    const size_t groupsY = size_t((n - 1) / kLasetColumns + 1);
    // The second dimension counts blocks of columns, not columns. The offset is cast because
    // size_t can differ in width from the device's 64-bit ulong.
    launch(kern, cl::NDRange(groupsX * kLasetRows, groupsY), cl::NDRange(kLasetRows, 1), m, n,
           offdiag, diag, dA, cl_ulong(dA_offset), ldda);
}

}  // namespace kernel

template <typename T>
void magma_laset(magma_uplo_t uplo, int m, int n, T offdiag, T diag, cl_mem dA, size_t dA_offset,
                 int ldda, cl_command_queue) {
    if (uplo != MagmaUpper && uplo != MagmaLower && uplo != MagmaFull) return;
    // Keeps the launcher's precondition of positive sizes and a sufficient ldda; a refused call
    // leaves the matrix untouched and reports nothing.
    if (m < 0 || n < 0 || ldda < std::max(1, m) || m == 0 || n == 0) return;
    // Turns the run-time code into the compile-time part the launcher needs.
    if (uplo == MagmaFull)
        kernel::laset<T, LasetPart::Full>(m, n, offdiag, diag, dA, dA_offset, ldda);
    else if (uplo == MagmaLower)
        kernel::laset<T, LasetPart::Lower>(m, n, offdiag, diag, dA, dA_offset, ldda);
    else
        kernel::laset<T, LasetPart::Upper>(m, n, offdiag, diag, dA, dA_offset, ldda);
}

#define QL_MAGMA_LASET_INSTANCE_(CODE, ...)                                                     \
    template void magma_laset<TypeOf<CODE>>(magma_uplo_t, int, int, TypeOf<CODE>, TypeOf<CODE>, \
                                            cl_mem, size_t, int, cl_command_queue);
QL_LAPACK_TYPES(QL_MAGMA_LASET_INSTANCE_)
#undef QL_MAGMA_LASET_INSTANCE_

}  // namespace opencl
