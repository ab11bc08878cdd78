// Boost.Compute on the library's own context and queue: typed iterators over
// arrays, the key orders (a total order for floating-point keys, NaN after
// every number ascending and before it descending) and the frame of a call.
#pragma once

#include "Array.hpp"
#include "code_loading.hpp"
#include "err_opencl.hpp"
#include "kernel/compute_store.hpp"
#include "kernel/launch.hpp"
#include "memory.hpp"
#include "platform.hpp"
#include "program.hpp"

#include <core/c_locale.hpp>

#include <boost/compute/command_queue.hpp>
#include <boost/compute/exception/opencl_error.hpp>
#include <boost/compute/function.hpp>
#include <boost/compute/functional/operator.hpp>
#include <boost/compute/iterator/buffer_iterator.hpp>
#include <boost/compute/types/builtin.hpp>

#include <exception>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace opencl {
namespace kernel {

namespace bc = boost::compute;

// The Boost.Compute scalar of the same bits and arithmetic as T.
template <typename T>
using ComputeType = std::conditional_t<
    std::is_floating_point<T>::value, T,
    std::conditional_t<
        sizeof(T) == 1, std::conditional_t<std::is_signed<T>::value, cl_char, cl_uchar>,
        std::conditional_t<
            sizeof(T) == 2, std::conditional_t<std::is_signed<T>::value, cl_short, cl_ushort>,
            std::conditional_t<sizeof(T) == 4,
                               std::conditional_t<std::is_signed<T>::value, cl_int, cl_uint>,
                               std::conditional_t<std::is_signed<T>::value, cl_long, cl_ulong>>>>>;

template <typename CT, typename T>
bc::buffer_iterator<CT> computeBegin(const Array<T> &arr) {
    return bc::make_buffer_iterator<CT>(bc::buffer((*arr.get())(), true), arr.getOffset());
}

inline bc::command_queue computeQueue() { return bc::command_queue(activeQueue()(), true); }

// A function named name over two CT arguments a and b returning body.
template <typename Signature, typename CT>
bc::function<Signature> pairFunction(const std::string &name, const std::string &body) {
    const std::string t = bc::type_name<CT>();
    const std::string full = name + "_" + t;
    return bc::make_function_from_source<Signature>(
        full, "inline bool " + full + "(" + t + " a, " + t + " b) { return " + body + "; }");
}

// Calls work with the key order of T for the direction.
template <typename T, typename Work>
void withKeyOrder(bool isAscending, Work &&work) {
    using CT = ComputeType<T>;
    if constexpr (std::is_floating_point<T>::value) {
        if (isAscending)
            work(
                pairFunction<bool(CT, CT), CT>("ql_nan_last_less", "isnan(b) ? !isnan(a) : a < b"));
        else
            work(pairFunction<bool(CT, CT), CT>("ql_nan_first_greater",
                                                "isnan(a) ? !isnan(b) : a > b"));
    } else {
        if (isAscending)
            work(bc::less<CT>());
        else
            work(bc::greater<CT>());
    }
}

// Runs work(queue); in synchronous mode waits for the queue. The programs
// work makes Boost.Compute build are kept in the program store under the
// type of work (one per call site and type), and come back from it in the
// next process. A work whose programs depend on its sizes names them in
// variant: its first call in a later process then loads the programs that
// variant used, not every program the site has made. work must give the
// same result when it runs again after it threw part-way (an in-place sort
// of keys it already partly sorted, a transform recomputed from its input):
// a failed build runs it again. Errors of the device library keep their
// meaning: out of memory stays 101, other OpenCL failures and foreign
// exceptions become 998 with their text.
// Boost.Compute keeps its program caches per thread, and the main thread's
// are destroyed when exit begins: a call from an atexit handler is refused.
// scratch is the most bytes of temporaries work makes Boost.Compute
// allocate: with the room for building its programs on the variant's first
// call, it is asked of a host whose memory the device uses first
// (checkLibraryRoom).
template <typename Work>
void runCompute(const std::string &variant, size_t scratch, Work &&work) {
    if (common::threadStateGone())
        QL_ERROR(
            "The process is exiting and the sort's device library has lost its state on "
            "this thread: the call is refused",
            QL_ERR_RUNTIME);
    try {
        const char *site = typeid(Work).name();
        checkLibraryRoom(std::string("boost.compute ") + site + "\n" + variant, scratch);
        // Its kernels run at sizes of the call's own: a call of a new
        // variant (a new size) may link their code for new work-group sizes.
        const bool fresh = requireRoomForNewLaunch(std::string(site) + "\n" + variant + "\n" +
                                                   std::to_string(scratch));
        const store::Lock lock = lockComputeCall(site, variant);
        restoreComputePrograms(site, variant);
        markComputeCall(site, variant);
        keepComputeCacheAtExitInsideBuild();
        bc::command_queue queue = computeQueue();
        // A device-library build that failed (see retryBuildFailures) runs
        // work again from its start: nothing is cached for the failed
        // program, so it is built anew.
        {
            // Boost.Compute writes the programs it builds through string
            // streams, which take the global locale when made.
            const common::ClassicLocaleCall classic;
            retryBuildFailures<bc::opencl_error>(
                [&] { work(queue); }, [](const bc::opencl_error &err) { return err.error_code(); });
        }
        keepComputePrograms(site, variant);
        if (fresh) keepCodeLoadOfQueuedWork();
        if (synchronousCalls()) queue.finish();
    } catch (const common::QlError &) {
        throw;
    } catch (const cl::Error &err) {
        QL_CL_ERROR(err);
    } catch (const bc::opencl_error &err) {
        const bool memory = err.error_code() == CL_MEM_OBJECT_ALLOCATION_FAILURE ||
                            err.error_code() == CL_OUT_OF_HOST_MEMORY;
        QL_ERROR(err.what(), memory ? QL_ERR_OUT_OF_MEMORY : QL_ERR_INTERNAL);
    } catch (const std::bad_alloc &) {
        QL_ERROR("Out of memory while sorting", QL_ERR_OUT_OF_MEMORY);
    } catch (const std::exception &err) {
        QL_ERROR(err.what(), QL_ERR_INTERNAL);
    }
}

// Work that makes no temporaries of its own.
template <typename Work>
void runCompute(const std::string &variant, Work &&work) {
    runCompute(variant, 0, std::forward<Work>(work));
}

template <typename Work>
void runCompute(Work &&work) {
    runCompute(std::string(), 0, std::forward<Work>(work));
}

}  // namespace kernel
}  // namespace opencl
