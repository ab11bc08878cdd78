/*
 * Turns what the CUDA runtime reports about versions and devices into text, and holds the
 * backend's two environment switches. infoText puts a heading and the platform line above one line
 * per device, while deviceSummary writes the active device's facts into character buffers of the
 * caller. Versions are asked of the runtime at each request. The switches sit in process-wide
 * atomics once read, so a later change of the environment goes unseen until
 * resetEnvironmentSwitches clears them.
 */
#include "platform.hpp"

#include <core/c_locale.hpp>
#include <core/ArrayInfo.hpp>
#include "err_cuda.hpp"
#include <core/environment.hpp>
#include <core/util.hpp>

#include <ql/defines.h>
#include <ql/version.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace common {
int backendId() { return QL_BACKEND_CUDA; }
}  // namespace common

namespace cuda {

namespace {

// Read from the environment on first use; host threads may ask at once, and
// each then reads the same value, so relaxed atomics suffice. 0 (the length)
// and -1 (the switch) mean not read yet.
std::atomic<int> heldJitLength{0};
std::atomic<int> syncSwitch{-1};

template <typename T>
std::string streamed(T value) {
    common::TextStream ss;
    ss << value;
    return ss.str();
}

constexpr size_t kMiB = 1048576;

}  // namespace

int maxJitLength() {
    const int held = heldJitLength.load(std::memory_order_relaxed);
    // A length of 0 is returned but cannot be held, so each call then reads the environment again.
    // Text that makes environmentInt throw stores nothing either, and the next call throws anew.
    if (held != 0) return held;
    const std::string text = common::readEnvironment("QL_CUDA_MAX_JIT_LEN");
    const int length = text.empty() ? 20 : common::environmentInt("QL_CUDA_MAX_JIT_LEN", text);
    heldJitLength.store(length, std::memory_order_relaxed);
    return length;
}

bool synchronousCalls() {
    int on = syncSwitch.load(std::memory_order_relaxed);
    if (on < 0) {
        // Only the exact text "1" switches this on; "true" or "01" counts as off, and that answer
        // is held too.
        on = common::readEnvironment("QL_SYNCHRONOUS_CALLS") == "1" ? 1 : 0;
        syncSwitch.store(on, std::memory_order_relaxed);
    }
    return on == 1;
}

std::string toString(int value) { return streamed(value); }
std::string toString(double value) { return streamed(value); }
std::string toString(size_t value) { return streamed(value); }

std::string getCUDARuntimeVersion() {
    int version = 0;
    QL_CUDA_CHECK(cudaRuntimeGetVersion(&version));
    if (static_cast<float>(version) / 100.f > 0.f) {
        // The thousands are the major version and the rest, over 100, the decimals: 7050 gives 50
        // / 100.0 + 7 = 7.5.
        return toString(static_cast<double>(version % 1000) / 100.0 +
                        static_cast<double>(version / 1000));
    }
    return toString(version / 1000) + ".0";
}

int queryDriverText(char *buffer, size_t size) {
    // There is no display-driver version text to read here; the driver version
    // comes from the runtime instead.
    common::formatC(buffer, size, "%.2f", 0.0);
    return 0;
}

std::string getDriverVersion() {
    char text[1024] = " ";
    // Only a return of 1 means the buffer holds a version text. queryDriverText returns 0, so the
    // number from cudaDriverGetVersion is used, undivided: 7050 stays "7050".
    if (queryDriverText(text, sizeof(text)) == 1) return text;
    int version = 0;
    QL_CUDA_CHECK(cudaDriverGetVersion(&version));
    return "CUDA Driver Version: " + toString(version);
}

std::string platformLine() {
    const std::string driver = getDriverVersion();
    const std::string runtime = getCUDARuntimeVersion();
    std::string line = "Platform: CUDA Toolkit " + runtime;
    if (!driver.empty()) line += ", Driver: " + driver;
    return line + "\n";
}

std::string osBannerText() {
#if defined(_WIN32)
    return "64-bit Windows";
#elif defined(__APPLE__)
    return "64-bit Mac OSX";
#else
    return "64-bit Linux";
#endif
}

std::string deviceInfoLine(int device) {
    const cudaDeviceProp prop = deviceProperties(device);
    // Rounds up without adding to the byte count first, which could overflow: 1048577 bytes give 1
    // + 1 = 2.
    const size_t memoryMiB = prop.totalGlobalMem / kMiB + (prop.totalGlobalMem % kMiB ? 1 : 0);
    common::TextStream line;
    if (device == activeDeviceIndex())
        line << "[" << device << "]";
    else
        line << "-" << device << "-";
    line << " " << prop.name << ", " << memoryMiB << " MB"
         << ", "
         << "CUDA Compute " << prop.major << "." << prop.minor << "\n";
    return line.str();
}

std::string infoText() {
    common::TextStream info;
    info << "Quelor v" << QL_VERSION_MAJOR << "." << QL_VERSION_MINOR << "." << QL_VERSION_PATCH
         << " (CUDA, " << osBannerText() << ", build " << ql_get_revision() << ")" << std::endl;
    info << platformLine();
    for (int i = 0; i < getDeviceCount(); ++i) info << deviceInfoLine(i);
    return info.str();
}

// The caller must supply at least 64 bytes for name and toolkit and 10 for platform and compute;
// longer texts are cut to fit and still terminated.
void deviceSummary(char *name, char *platform, char *toolkit, char *compute) {
    getDeviceCount();
    const cudaDeviceProp prop = deviceProperties(activeDeviceIndex());
    std::snprintf(name, 64, "%.63s", prop.name);
    const std::string runtime = getCUDARuntimeVersion();
    std::snprintf(platform, 10, "CUDA");
    std::snprintf(toolkit, 64, "v%s", runtime.c_str());
    std::snprintf(compute, 10, "%d.%d", prop.major, prop.minor);

    // Words separated by single blanks are joined with underscores; a trailing
    // blank or a second blank in a row ends the name.
    for (int i = 0; i < 63; ++i) {
        // "Card X 2" becomes "Card_X_2", while "Card  X" ends as "Card". Stopping at index 62
        // keeps the look at name[i + 1] inside the 64 bytes.
        if (name[i] != ' ') continue;
        if (name[i + 1] != '\0' && name[i + 1] != ' ')
            name[i] = '_';
        else
            name[i] = '\0';
    }
}

namespace testing {

// The values stored must stay the ones maxJitLength and synchronousCalls take for unread: 0 and a
// negative number.
void resetEnvironmentSwitches() {
    heldJitLength.store(0);
    syncSwitch.store(-1);
}

}  // namespace testing

}  // namespace cuda
