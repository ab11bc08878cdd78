#include "process_exit.hpp"
#include "exit_address_limit.hpp"

#include "err_common.hpp"
#include "thread_state.hpp"

#include <atomic>
#include <cstdlib>

#include <sys/resource.h>

namespace common {

namespace {

std::atomic<bool> stateGone{false};
std::atomic<bool> mainThreadEnded{false};

// Raises the soft address-space limit to the hard one (see
// liftAddressLimitAtExit).
void liftAddressLimitForExit() noexcept {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    static_cast<void>(setrlimit(RLIMIT_AS, &limit));
}

void markStateGone() { stateGone.store(true); }

}  // namespace

// Registered as the library is loaded: a program that ends before its first
// call, or whose start was refused, ends too.
[[maybe_unused]] const bool liftRegisteredAtLoad = (liftAddressLimitAtExit(), true);

void liftAddressLimitAtExit() noexcept {
    static const bool registered = std::atexit(liftAddressLimitForExit) == 0;
    static_cast<void>(registered);
}

void noteLibraryStarted() noexcept {
    static const bool registered = std::atexit(markStateGone) == 0;
    static_cast<void>(registered);
}

bool libraryStateGone() noexcept { return stateGone.load(std::memory_order_relaxed); }

void refuseWhenStateGone() {
    if (!libraryStateGone()) return;
    QL_ERROR(
        "The process is exiting and the library's state is gone: a call from an atexit "
        "handler registered before the library's first call is refused",
        QL_ERR_RUNTIME);
}

void noteThreadEnding() noexcept {
    if (isMainThread()) mainThreadEnded.store(true);
}

bool threadStateGone() noexcept { return mainThreadEnded.load() && isMainThread(); }

void refuseNewKernelWhenStateGone() {
    if (!threadStateGone()) return;
    QL_ERROR(
        "The process is exiting: a kernel that was not built before is not built now, and the "
        "call is refused",
        QL_ERR_RUNTIME);
}

}  // namespace common
