// The platform settings: parsing of QL_CUDAHOST_DEVICES and
// QL_CUDAHOST_RUNTIME, and the device records built from them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "state.hpp"

namespace cudahost {
namespace {

// Strips spaces and tabs at both ends, and no other whitespace. Text made of blanks alone comes
// back empty, which the callers treat the same as missing text.
std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Cuts at each separator and trims the parts. Empty parts in the middle are kept but a trailing
// one is not, because getline yields nothing after a final separator: "a;;b" gives three parts,
// "a;" gives one and an empty text gives none.
std::vector<std::string> split(const std::string &s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) parts.push_back(trim(part));
    return parts;
}

// Ends the parse with the one exception type that the two environment readers below catch. Being
// noreturn, it lets callers go on without an else branch.
[[noreturn]] void refuse(const std::string &what, const std::string &text) {
    throw std::invalid_argument("cudahost: bad " + what + " '" + text + "'");
}

long long parseNumber(const std::string &key, const std::string &text) {
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be a decimal number. The empty test is needed because strtoll on "" also
    // leaves end at the terminator, which would otherwise pass as a valid 0.
    if (text.empty() || *end != '\0') refuse(key, text);
    return v;
}

// Reads a byte count with an optional binary suffix: "512M" is 512 << 20 = 536870912. The suffix
// must be one capital letter directly after the digits, so "512m" and "512 M" are refused.
size_t parseBytes(const std::string &text) {
    char *end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str()) refuse("memory", text);
    std::string unit(end);
    if (unit == "K")
        v <<= 10;
    else if (unit == "M")
        v <<= 20;
    else if (unit == "G")
        v <<= 30;
    else if (!unit.empty())
        refuse("memory", text);
    return size_t(v);
}

// Calls f(key, value) for each "key=value" of a comma-separated list.
template <typename F>
void forEachSetting(const std::string &text, F f) {
    for (const std::string &item : split(text, ',')) {
        // Blank items are skipped, so a doubled or stray comma does no harm and an empty text
        // never calls f.
        if (item.empty()) continue;
        // Only the first '=' separates, so a value may itself contain one. When a key occurs
        // twice, f runs for both in text order and the later value wins in the parsers here.
        size_t eq = item.find('=');
        if (eq == std::string::npos) refuse("setting", item);
        f(trim(item.substr(0, eq)), trim(item.substr(eq + 1)));
    }
}

// Starts from the defaults of DeviceConfig and overwrites the keys named in the text, so an empty
// entry gives a default device. The keys set, stream and props take error codes as plain numbers,
// by which a failure can be configured for a device.
DeviceConfig parseDevice(const std::string &text) {
    DeviceConfig d;
    forEachSetting(text, [&](const std::string &key, const std::string &value) {
        if (key == "name")
            d.name = value;
        else if (key == "memory")
            d.memory = parseBytes(value);
        else if (key == "cc") {
            // The text is cut at the first dot: "7.5" gives major 7 and minor 5. "7" has no dot,
            // "7." has an empty minor and "7.5.1" leaves "5.1" as the minor, so all three are
            // refused.
            size_t dot = value.find('.');
            if (dot == std::string::npos) refuse("cc", value);
            d.major = int(parseNumber("cc", value.substr(0, dot)));
            d.minor = int(parseNumber("cc", value.substr(dot + 1)));
        } else if (key == "clock")
            d.clockRateKHz = int(parseNumber(key, value));
        else if (key == "sms")
            d.multiProcessors = int(parseNumber(key, value));
        else if (key == "set")
            d.setDeviceStatus = cudaError_t(parseNumber(key, value));
        else if (key == "stream")
            d.streamCreateStatus = cudaError_t(parseNumber(key, value));
        else if (key == "props")
            d.propertiesStatus = cudaError_t(parseNumber(key, value));
        else
            refuse("device key", key);
    });
    return d;
}

// An unset variable and an empty one look the same to the parsers, and the null from getenv never
// reaches std::string.
std::string environment(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

PlatformConfig parseConfig(const std::string &devicesText, const std::string &runtimeText) {
    PlatformConfig config;
    std::string devices = trim(devicesText);
    // Three cases: "none" gives a platform without devices, blank text keeps the device list that
    // PlatformConfig starts with, and anything else replaces that list with one device per ';'
    // entry, in text order.
    if (devices == "none") {
        config.devices.clear();
    } else if (!devices.empty()) {
        config.devices.clear();
        for (const std::string &entry : split(devices, ';'))
            config.devices.push_back(parseDevice(entry));
    }
    forEachSetting(runtimeText, [&](const std::string &key, const std::string &value) {
        if (key == "runtime")
            config.runtimeVersion = int(parseNumber(key, value));
        else if (key == "driver")
            config.driverVersion = int(parseNumber(key, value));
        else if (key == "count")
            config.deviceCountStatus = cudaError_t(parseNumber(key, value));
        else
            refuse("runtime key", key);
    });
    return config;
}

// Unnamed keys keep the ExecutionConfig defaults. A bad value throws before e is returned, so a
// caller never sees half-applied settings.
ExecutionConfig parseExecution(const std::string &text) {
    ExecutionConfig e;
    forEachSetting(text, [&](const std::string &key, const std::string &value) {
        if (key == "order") {
            if (value != "random" && value != "fixed") refuse(key, value);
            e.randomOrder = value == "random";
        } else if (key == "seed") {
            e.seed = (unsigned long long)parseNumber(key, value);
        } else if (key == "workers") {
            e.workers = int(parseNumber(key, value));
            // The accepted range is 1 to 64, both included.
            if (e.workers < 1 || e.workers > 64) refuse(key, value);
        } else if (key == "async") {
            if (value != "0" && value != "1") refuse(key, value);
            e.asynchronous = value == "1";
        } else {
            refuse("execution key", key);
        }
    });
    return e;
}

ExecutionConfig executionFromEnvironment() {
    try {
        return parseExecution(environment("QL_CUDAHOST_EXECUTION"));
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "%s\n", e.what());
        // A bad text drops all execution settings, even those that parsed, and the defaults apply.
        // Unlike a bad device text, this leaves the platform usable, with the message on stderr as
        // the only sign.
        return ExecutionConfig{};
    }
}

// A setting that does not parse leaves no device and makes the device count
// query fail, so that the mistake cannot pass unnoticed.
PlatformConfig configFromEnvironment() {
    try {
        return parseConfig(environment("QL_CUDAHOST_DEVICES"), environment("QL_CUDAHOST_RUNTIME"));
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "%s\n", e.what());
        PlatformConfig broken;
        broken.devices.clear();
        broken.deviceCountStatus = cudaErrorInitializationError;
        return broken;
    }
}

DeviceState makeDevice(const DeviceConfig &config, int ordinal) {
    DeviceState d;
    d.config = config;
    cudaDeviceProp &p = d.props;
    // Clearing first gives every property not set below a defined zero. attributeOf reads some of
    // these, such as integrated, ECCEnabled and pciDeviceID.
    std::memset(&p, 0, sizeof(p));
    // snprintf cuts a name that is too long for the fixed array and still terminates it.
    std::snprintf(p.name, sizeof(p.name), "%s", config.name.c_str());
    p.totalGlobalMem = config.memory;
    p.sharedMemPerBlock = 48 * 1024;
    p.regsPerBlock = 65536;
    p.warpSize = 32;
    p.memPitch = 2147483647;
    p.maxThreadsPerBlock = 1024;
    p.maxThreadsDim[0] = 1024;
    p.maxThreadsDim[1] = 1024;
    p.maxThreadsDim[2] = 64;
    p.maxGridSize[0] = 2147483647;
    p.maxGridSize[1] = 65535;
    p.maxGridSize[2] = 65535;
    p.totalConstMem = 64 * 1024;
    p.major = config.major;
    p.minor = config.minor;
    p.textureAlignment = 512;
    p.multiProcessorCount = config.multiProcessors;
    p.canMapHostMemory = 1;
    p.concurrentKernels = 1;
    // Derived from the ordinal so that devices have distinct bus ids: device 0 reports 1, device 1
    // reports 2.
    p.pciBusID = ordinal + 1;
    p.asyncEngineCount = 1;
    p.unifiedAddressing = 1;
    p.memoryBusWidth = 256;
    p.l2CacheSize = 4 * 1024 * 1024;
    p.maxThreadsPerMultiProcessor = 1024;
    p.sharedMemPerMultiprocessor = 64 * 1024;
    p.regsPerMultiprocessor = 65536;
    p.managedMemory = 1;
    p.sharedMemPerBlockOptin = 64 * 1024;
    p.maxBlocksPerMultiProcessor = 16;
    return d;
}

}  // namespace cudahost
