// The set-up of the hand-written OpenCL kernels benchmarks measure qlopencl
// against: a program built from source on the library's own context and
// device, its kernels by name and their timed launches, buffers it owns,
// and the work-items every reference launch takes (four groups of 256 per
// compute unit). Only in the build against qlopencl.
#pragma once

#ifdef QL_BUILD_OPENCL_BACKEND

#include "bench_util.hpp"

#include <CL/cl.h>
#include <ql/opencl.h>

#include <cstdio>
#include <initializer_list>
#include <vector>

namespace qlbench {

class ClReference {
  public:
    ClReference(const char *source, std::initializer_list<const char *> names) {
        cl_device_id device = nullptr;
        qlcl_get_context(&context_, false);
        qlcl_get_queue(&queue_, false);
        qlcl_get_device_id(&device);
        cl_uint units = 1;
        clGetDeviceInfo(device, CL_DEVICE_MAX_COMPUTE_UNITS, sizeof units, &units, nullptr);
        items_ = size_t(units) * 4 * 256;
        cl_int err = CL_SUCCESS;
        program_ = clCreateProgramWithSource(context_, 1, &source, nullptr, &err);
        if (err == CL_SUCCESS) err = clBuildProgram(program_, 1, &device, "", nullptr, nullptr);
        if (err == CL_BUILD_PROGRAM_FAILURE) {
            char log[4096] = {0};
            clGetProgramBuildInfo(program_, device, CL_PROGRAM_BUILD_LOG, sizeof log - 1, log,
                                  nullptr);
            std::fprintf(stderr, "%s\n", log);
        }
        for (const char *name : names) {
            if (err != CL_SUCCESS) break;
            kernels_.push_back(clCreateKernel(program_, name, &err));
        }
        ok_ = err == CL_SUCCESS;
    }
    ~ClReference() {
        for (cl_mem b : buffers_) clReleaseMemObject(b);
        for (cl_kernel k : kernels_)
            if (k) clReleaseKernel(k);
        if (program_) clReleaseProgram(program_);
    }
    ClReference(const ClReference &) = delete;
    ClReference &operator=(const ClReference &) = delete;

    // A buffer of the context, released with this object; copied from host
    // when given. Null (and ok() false from then on) when it fails.
    cl_mem buffer(size_t bytes, const void *host = nullptr) {
        cl_int err = CL_SUCCESS;
        const cl_mem_flags flags = CL_MEM_READ_WRITE | (host ? CL_MEM_COPY_HOST_PTR : 0);
        cl_mem b = clCreateBuffer(context_, flags, bytes, const_cast<void *>(host), &err);
        if (err != CL_SUCCESS) {
            ok_ = false;
            return nullptr;
        }
        buffers_.push_back(b);
        return b;
    }

    // One launch of kernel k over `items` work-items, its arguments in
    // order (buffers and counts), waited for: its time in seconds.
    template <typename... Args>
    double timedLaunch(size_t k, size_t items, const Args &...args) {
        const auto t0 = Clock::now();
        cl_kernel kern = kernels_[k];
        cl_uint at = 0;
        (clSetKernelArg(kern, at++, sizeof(Args), &args), ...);
        clEnqueueNDRangeKernel(queue_, kern, 1, nullptr, &items, nullptr, 0, nullptr, nullptr);
        clFinish(queue_);
        return seconds(t0, Clock::now());
    }

    bool ok() const { return ok_; }
    // The global range of every reference launch.
    const size_t &items() const { return items_; }

  private:
    cl_context context_ = nullptr;
    cl_command_queue queue_ = nullptr;
    cl_program program_ = nullptr;
    std::vector<cl_kernel> kernels_;
    std::vector<cl_mem> buffers_;
    size_t items_ = 0;
    bool ok_ = false;
};

}  // namespace qlbench

#endif
