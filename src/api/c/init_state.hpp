// The one-time initialisation behind ql_init.
#pragma once

namespace api {
// Test seam: makes the next ql_init build the device information again, for
// tests that rebuild the backend's device manager over other simulated devices.
void resetInitForTesting();
}  // namespace api
