// Device and backend entry points: initialisation, device information,
// device selection and synchronisation, and the backend's identity.
#include <ql/device.h>
#include <ql/memory.h>

#include <contract.hpp>
#include <core/err_common.hpp>
#include "handle.hpp"
#include "init_state.hpp"

#include <cstdio>
#include <cstring>
#include <string>

using detail::getBackend;
using detail::getDeviceCount;
using detail::setDevice;

// Code that builds arrays from nothing calls this first, as startShape does through QL_CHECK,
// since no input handle is there to show that the library is already running.
ql_err ql_init(void) {
    return frame([] { api::ensureInitialised(); });
}

ql_err ql_info(void) {
    return frame([&] {
        const std::string text = detail::infoText();
        std::printf("%s", text.c_str());
        // Flushed so the text appears now, even where stdout is a pipe or file and fully buffered.
        std::fflush(stdout);
    });
}

// The text is copied into memory from ql_alloc_host, which the caller then owns. *str is written
// last, so a failed allocation leaves it untouched. verbose has no effect.
ql_err ql_info_string(char **str, const bool verbose) {
    (void)verbose;
    return frame([&] {
        QL_ARG_ASSERT(0, str != nullptr);
        const std::string text = detail::infoText();
        void *buffer = nullptr;
        // One byte more than the text for the terminator: 10 characters take 11 bytes.
        QL_CHECK(ql_alloc_host(&buffer, static_cast<dim_t>(text.size() + 1)));
        char *out = static_cast<char *>(buffer);
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        *str = out;
    });
}

// The caller supplies all four buffers; a null one is refused by its position before deviceSummary
// writes to any of them.
ql_err ql_device_info(char *d_name, char *d_platform, char *d_toolkit, char *d_compute) {
    return frame([&] {
        QL_ARG_ASSERT(0, d_name != nullptr);
        QL_ARG_ASSERT(1, d_platform != nullptr);
        QL_ARG_ASSERT(2, d_toolkit != nullptr);
        QL_ARG_ASSERT(3, d_compute != nullptr);
        detail::deviceSummary(d_name, d_platform, d_toolkit, d_compute);
    });
}

ql_err ql_get_device_count(int *nDevices) {
    return answer(nDevices, [] { return getDeviceCount(); });
}

ql_err ql_get_dbl_support(bool *available, const int device) {
    return answer(available, [&] { return detail::doubleSupported(device); });
}

ql_err ql_set_device(const int device) {
    return frame([&] {
        QL_ARG_ASSERT(0, device >= 0);
        // A negative result from setDevice is reported as a bad argument 0, just like a negative
        // index.
        QL_ARG_ASSERT(0, setDevice(device) >= 0);
    });
}

ql_err ql_get_device(int *device) {
    return answer(device, [] { return detail::activeDeviceIndex(); });
}

ql_err ql_sync(const int device) {
    return frame([&] {
        // Only -1 stands for the active device. With two devices, 0 and 1 pass the check below,
        // while 2 and -2 are refused.
        const int index = device == -1 ? detail::activeDeviceIndex() : device;
        // An index the device manager has no device for is an error, not a
        // silent synchronisation of some other device.
        QL_ARG_ASSERT(0, index >= 0 && index < getDeviceCount());
        detail::sync(index);
    });
}

ql_err ql_eval(ql_array arr) {
    return frame([&] { withArray(arr, 0, [](const auto &array) { array.eval(); }); });
}

ql_err ql_get_backend_id(ql_backend *backend, const ql_array in) {
    return answer(backend, [&] {
        QL_ARG_ASSERT(1, in != 0);
        // false turns off the device check of getInfo, so an array can be asked about while
        // another device is active.
        return static_cast<ql_backend>(getInfo(in, false).getBackendId());
    });
}

ql_err ql_get_device_id(int *device, const ql_array in) {
    return answer(device, [&] {
        QL_ARG_ASSERT(1, in != 0);
        return getInfo(in, false).deviceIndex();
    });
}

// Fails only without a place for the answer.
ql_err ql_get_active_backend(ql_backend *backend) {
    return answer(backend, [] { return static_cast<ql_backend>(getBackend()); });
}

ql_err ql_get_available_backends(int *backends) {
    return answer(backends, [] { return getBackend(); });
}

// Fails only without a place for the answer.
ql_err ql_get_backend_count(unsigned *num_backends) {
    return answer(num_backends, [] { return 1u; });
}

// Switches nothing: naming the backend already in use succeeds, and any other value is an argument
// error.
ql_err ql_set_backend(const ql_backend bknd) {
    return frame([&] {
        // clang-format off
        QL_ARG_ASSERT(0, bknd==getBackend());
        // clang-format on
    });
}
