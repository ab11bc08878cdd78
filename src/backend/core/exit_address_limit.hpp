// The address-space limit (RLIMIT_AS) as the process exits. The host BLAS
// library (OpenBLAS) maps a buffer of 128 MB for each of its worker threads
// as they start, and its exit waits for every worker: under a limit set
// while they started, those that cannot map theirs try again for ever, and
// the process would never end.
#pragma once

namespace common {

// Registers, once, an atexit handler that raises the soft address-space
// limit to the hard one as the process exits (after the atexit handlers
// registered later, before the destructors of the libraries), so that the
// BLAS library's workers can map their buffers and its exit ends; the hard
// limit stays. Called as the library is loaded (a program that never makes
// a call ends too), and again as a backend's device state starts.
void liftAddressLimitAtExit() noexcept;

}  // namespace common
