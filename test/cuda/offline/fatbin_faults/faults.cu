// Kernels that break the device-code rules on purpose, for the test of the
// machine-code check: a local array indexed at run time (a local frame), a
// kernel whose registers exceed 64K at 1024 threads (it also spills), and
// one that fits.
namespace cuda {
namespace faults {

__global__ void __launch_bounds__(256) localFrame(float *out, int n) {
    float local[64];
    for (int i = 0; i < 64; ++i) local[(i * n) & 63] = out[i];
    out[threadIdx.x] = local[n & 63];
}

__global__ void manyRegisters(double *out, int n) {
    double v[40];
#pragma unroll
    for (int i = 0; i < 40; ++i) v[i] = out[i * n + threadIdx.x];
    double acc = 0;
#pragma unroll
    for (int i = 0; i < 40; ++i)
#pragma unroll
        for (int j = 0; j < 40; ++j) acc += v[i] * v[j] * (i + j);
    out[threadIdx.x] = acc;
}

__global__ void __launch_bounds__(128) fits(float *out) {
    __shared__ float s[128];
    s[threadIdx.x] = out[threadIdx.x];
    __syncthreads();
    out[threadIdx.x] = s[127 - threadIdx.x];
}

}  // namespace faults
}  // namespace cuda
