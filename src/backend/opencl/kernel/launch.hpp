// The machinery every OpenCL launcher shares: the per-device cache of built
// programs and their kernels (each built once per device and specialisation),
// the build-option text, the conversion of OpenCL failures and the enqueue
// with its empty-work guard and synchronous mode. A launcher names its
// sources, options and kernel, and says how much work to run:
//
//   static const ProgramSource src{kernel_src::copy_cl, kernel_src::copy_cl_len};
//   cl::Kernel kern = getKernel("copy", {src}, "copy", BuildOptions().type<T>());
//   launch(kern, global, local, out, in);   // Param expands to cl_mem + KParam
#pragma once

#include <Param.hpp>
#include <cl_api.hpp>
#include <types.hpp>

#include <initializer_list>
#include <type_traits>
#include <string>
#include <vector>

namespace opencl {
namespace kernel {

struct ProgramSource {
    const char *text;
    size_t length;
};

// The text of build options: " -D NAME=VALUE" pairs, starting with a blank.
class BuildOptions {
    std::string text_;

  public:
    BuildOptions &define(const std::string &name, const std::string &value);
    BuildOptions &define(const std::string &name);
    // " -D T=<type>" and, for double and double complex, " -D USE_DOUBLE".
    template <typename T>
    BuildOptions &type(const std::string &name = "T") {
        define(name, typeName<T>());
        if (isDoubleType<T>()) define("USE_DOUBLE");
        return *this;
    }
    const std::string &str() const { return text_; }
    operator const std::string &() const { return text_; }
};

// The kernel kernelName of the program key built from sources with options for
// the active device. The program is built once per device and option text;
// a failed build leaves no entry, so the next call builds again. OpenCL
// failures become QlError (101 for status -4, else 998). The kernel object is
// the calling thread's own (see threadKernel).
cl::Kernel getKernel(const std::string &key, std::initializer_list<ProgramSource> sources,
                     const std::string &kernelName, const std::string &options);

// The built program of the same cache entry (for callers that make several
// kernels from one program).
cl::Program getProgram(const std::string &key, std::initializer_list<ProgramSource> sources,
                       const std::string &options);

// The calling thread's kernel object kernelName of program, made on its first
// use on this thread. A kernel object holds the arguments set on it until the
// enqueue, so threads that set arguments on one object at once would launch
// each other's; each thread therefore has its own.
cl::Kernel threadKernel(const cl::Program &program, const std::string &kernelName);

// Sets argument index of kern to the size bytes at value (value null: local
// memory of size bytes). On a kernel object of threadKernel, bytes equal to
// those this thread set there last are not set again: the implementation
// copies every argument it is given, and a launch of a small call would
// spend as long on its arguments as on its enqueue. OpenCL failures throw
// cl::Error.
void setArgBytes(cl::Kernel &kern, cl_uint index, size_t size, const void *value);

// The same for an argument of a kernel's C++ type: a buffer as its cl_mem,
// local memory as its size, any other value as its bytes.
template <typename A>
void setKernelArg(cl::Kernel &kern, cl_uint index, const A &arg) {
    if constexpr (std::is_same_v<A, cl::LocalSpaceArg>) {
        setArgBytes(kern, index, arg.size_, nullptr);
    } else if constexpr (std::is_base_of_v<cl::Memory, A>) {
        const cl_mem mem = arg();
        setArgBytes(kern, index, sizeof mem, &mem);
    } else {
        static_assert(std::is_trivially_copyable_v<A>, "a kernel argument is copied as bytes");
        setArgBytes(kern, index, sizeof(A), &arg);
    }
}

// Refuses (requireRoomToLink: 103 while the disk PoCL compiles on is full;
// refuseCodeLoadUnderLoaderLock) the launch of kern at global and local
// sizes this thread has not launched it at before: PoCL links the kernel's
// code for a new work-group size (the one it picks, where local is null)
// when the kernel first runs at it, and loads it. A launch at known sizes
// costs one lookup. Sizes are taken as launched only once they have passed.
// Also refuses any launch while refuseWaitUnderLoaderLock does. True for a
// launch at new sizes: its caller keeps its event (keepCodeLoad).
bool requireRoomForNewLaunch(const cl::Kernel &kern, const cl::NDRange &global,
                             const cl::NDRange &local);

// The same for the launches of a device library's call that work names with
// everything that shapes them (its site and sizes).
bool requireRoomForNewLaunch(const std::string &work);

// Counters of the active queue that are zero whenever a launch starts: at
// least `count` ints, for a launch whose work-items count themselves in to
// find the last of them, and which sets every counter it used back to zero
// before it ends. The queue runs its launches one after another, so no two
// launches ever use them at once, and no command is needed to clear them.
// A launch that could end with a counter other than zero must clear its own
// counters instead.
cl_mem zeroedCounters(std::size_t count);

// Drops the programs and counters made for a context that is being removed.
void forgetContext(cl_context context);

// Tests: while recording is on, the names of the kernels that launch()
// enqueues on any thread are added to a record, in the order they were
// enqueued. Returns whether it was on.
bool recordLaunchesForTesting(bool on);
std::vector<std::string> launchesForTesting();  // the record so far

// Tests: drops the active device's built programs and the calling thread's
// kernel objects, so that their memory goes with them once no other thread's
// kernel holds them; a later launch builds or loads them again. The context
// stays as it is (unlike forgetContext).
void dropProgramsForTesting();

namespace detail {

inline void setArg(cl::Kernel &kern, cl_uint &index, const Param &p) {
    const cl_mem mem = p.data ? (*p.data)() : nullptr;
    setArgBytes(kern, index++, sizeof(cl_mem), &mem);
    setKernelArg(kern, index++, p.info);
}

// A buffer by its cl_mem alone; null for an argument the kernel never reads.
inline void setArg(cl::Kernel &kern, cl_uint &index, cl_mem mem) {
    setArgBytes(kern, index++, sizeof(cl_mem), &mem);
}

template <typename A>
void setArg(cl::Kernel &kern, cl_uint &index, const A &arg) {
    setKernelArg(kern, index++, arg);
}

bool isEmpty(const cl::NDRange &global);
void enqueue(cl::Kernel &kern, const cl::NDRange &global, const cl::NDRange &local);

}  // namespace detail

// Sets the arguments in order (a Param as its cl_mem and its KParam) and
// enqueues the kernel on the active queue; waits for it in synchronous mode.
// Work with a zero extent is not enqueued at all.
template <typename... Args>
void launch(cl::Kernel kern, const cl::NDRange &global, const cl::NDRange &local,
            const Args &...args);

// Converts an OpenCL failure at the launch site.
[[noreturn]] void launchFailed(const cl::Error &err, const char *kernelName);

template <typename... Args>
void launch(cl::Kernel kern, const cl::NDRange &global, const cl::NDRange &local,
            const Args &...args) {
    if (detail::isEmpty(global)) return;
    try {
        cl_uint index = 0;
        (detail::setArg(kern, index, args), ...);
    } catch (const cl::Error &err) {
        launchFailed(err, "setArg");
    }
    detail::enqueue(kern, global, local);
}

}  // namespace kernel
}  // namespace opencl
