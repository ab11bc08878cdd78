// The one-time initialisation of the library (init_state.cpp), and how the
// entry points make sure of it.
#pragma once

namespace api {
// Starts the library unless an earlier call succeeded: builds the backend's
// device manager and its information. A failure throws the error that
// stopped it, with its own code and text, and the next call tries again.
// ql_init is this in an entry-point frame; every entry point that makes an
// array calls it first, through its answer form (frame.hpp), so the core
// never needs to initialise the library.
void ensureInitialised();

// Test seam: makes the next initialisation build the device information
// again, for tests that rebuild the backend's device manager over other
// simulated devices.
void resetInitForTesting();
// Whether an initialisation has succeeded since the start or the last reset.
bool initialisedForTesting();
}  // namespace api
