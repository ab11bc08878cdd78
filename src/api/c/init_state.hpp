// The one-time initialisation behind ql_init, and how the entry points'
// frames make sure of it.
#pragma once

namespace api {
// Runs ql_init unless an earlier call succeeded; a failure throws (its code
// through QL_CHECK). Every entry point that makes an array calls it first,
// through its frame, so the core never needs to initialise the library.
void ensureInitialised();

// Test seam: makes the next ql_init build the device information again, for
// tests that rebuild the backend's device manager over other simulated devices.
void resetInitForTesting();
// Whether a ql_init has succeeded since the start or the last reset.
bool initialisedForTesting();
}  // namespace api
