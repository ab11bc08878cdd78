/*
 * Builds the texts that describe the library and its OpenCL devices: a banner listing every
 * device, and short strings about the active one in buffers of the caller. Both take their devices
 * from the shared device manager and clean the runtime's strings with the same helpers before use.
 * The banner grows freely, while the short strings are cut to fixed sizes.
 */
#include "info.hpp"

#include <core/c_locale.hpp>
#include "platform.hpp"

#include <ql/version.h>

#include <cstring>
#include <sstream>

namespace opencl {

namespace {

// Removes NULs at the end only; one inside the text stays.
std::string stripNul(std::string text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string trimLeading(const std::string &text, const char *blanks) {
    // A text made up of blanks alone gives npos, which substr would reject with an exception, so
    // it becomes an empty string.
    const size_t first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Copies at most size - 1 characters and a NUL.
void copyCut(char *dst, size_t size, const std::string &src) {
    // size must be at least 1, as size - 1 would wrap around at 0.
    const size_t n = src.size() < size - 1 ? src.size() : size - 1;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

std::string osBannerText() { return std::string("64-bit ") + "Linux"; }

std::string infoText() {
    DeviceManager &dm = deviceManager();
    common::TextStream text;
    text << "Quelor v" << QL_VERSION_MAJOR << "." << QL_VERSION_MINOR << "." << QL_VERSION_PATCH
         << " (OpenCL, " << osBannerText() << ", build " << ql_get_revision() << ")\n";
    const int active = activeDeviceIndex();
    for (size_t i = 0; i < dm.devices.size(); i++) {
        const cl::Device &device = *dm.devices[i];
        // The active device is shown as [0], the others as -1-.
        if (static_cast<int>(i) == active)
            text << "[" << i << "]";
        else
            text << "-" << i << "-";
        // The shift by 20 turns bytes into units of 1048576, so 8589934592 bytes print as 8192 MB.
        text << " " << platformShortName(device) << ": "
             << trimLeading(stripNul(device.getInfo<CL_DEVICE_NAME>()), " \t\n\v\f\r") << ", "
             << (device.getInfo<CL_DEVICE_GLOBAL_MEM_SIZE>() >> 20) << " MB\n";
    }
    return text.str();
}

void deviceInfoStrings(char *name, char *platform, char *toolkit, char *compute) {
    DeviceManager &dm = deviceManager();
    const int active = activeDeviceIndex();
    int count = 0;
    for (cl::Context *context : dm.contexts) {
        for (const cl::Device &device : context->getInfo<CL_CONTEXT_DEVICES>()) {
            // The count runs on across contexts, so it numbers devices in the order of the
            // contexts. If none matches the active index, the four buffers are left unwritten.
            if (count++ != active) continue;
            const cl::Platform plat(device.getInfo<CL_DEVICE_PLATFORM>(), true);
            const std::string platformName = stripNul(plat.getInfo<CL_PLATFORM_NAME>());
            copyCut(name, 64, trimLeading(stripNul(device.getInfo<CL_DEVICE_NAME>()), " \t"));
            copyCut(platform, 10, "OpenCL");
            copyCut(toolkit, 64, platformName);
            const std::string version = stripNul(device.getInfo<CL_DEVICE_VERSION>());
            // The standard has this string start with "OpenCL " (7 characters), so "OpenCL 1.2
            // ..." yields "1.2". The size test keeps substr within the text.
            copyCut(compute, 10, version.size() > 7 ? version.substr(7, 3) : std::string());
            // Inner single blanks become underscores; the name ends at the
            // first double or trailing blank.
            for (int i = 0; i < 31 && name[i] != '\0'; i++) {
                // "Device A 10" becomes "Device_A_10", while "Device  A" ends as "Device". Reading
                // name[i + 1] stays inside the 64 bytes, as i is at most 30.
                if (name[i] != ' ') continue;
                const char next = name[i + 1];
                name[i] = (next != ' ' && next != '\0') ? '_' : '\0';
                if (name[i] == '\0') break;
            }
            return;
        }
    }
}

void deviceSummary(char *name, char *platform, char *toolkit, char *compute) {
    deviceInfoStrings(name, platform, toolkit, compute);
}

}  // namespace opencl
