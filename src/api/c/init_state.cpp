// The one-time initialisation of the library: ql_init and every entry point
// that needs the library started come here.
#include "init_state.hpp"

#include <contract.hpp>

#include <atomic>

namespace {
// Set until the first initialisation that succeeds; threads may ask at once.
std::atomic<bool> initPending{true};
}  // namespace

namespace api {

void ensureInitialised() {
    if (!initPending) return;
    // Building the information text builds the device manager and asks the
    // runtime and driver for their versions. What stops it is thrown as it
    // is, so the entry point reports the cause of the failure.
    (void)detail::infoText();
    initPending = false;
}

void resetInitForTesting() { initPending = true; }

bool initialisedForTesting() { return !initPending; }

}  // namespace api
