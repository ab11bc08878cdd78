/*
 * Reads environment variables and the host's memory size through the C library and the system, and
 * does small number conversions. The functions share no state and can be called in any order.
 */
#include "util.hpp"

#include "environment.hpp"
#include "err_common.hpp"

#include <unistd.h>

#include <stdexcept>

#include <cstdlib>
#include <string>

namespace common {

std::string readEnvironment(const std::string &name) {
    const char *value = std::getenv(name.c_str());
    if (value == nullptr) return std::string();
    return std::string(value);
}

int environmentInt(const std::string &name, const std::string &text) {
    const char *fault = nullptr;
    try {
        return std::stoi(text, nullptr, 10);
    } catch (const std::invalid_argument &) {
        fault = "which is not an integer";
    } catch (const std::out_of_range &) {
        fault = "which is out of the range of int";
    }
    const std::string message =
        "The environment variable " + name + " is \"" + text + "\", " + fault;
    QL_ERROR(message.c_str(), QL_ERR_UNKNOWN);
}

unsigned nextPowerOfTwo(unsigned v) {
    // Copying the top bit of v - 1 into every lower bit and adding 1 gives the power: 5 becomes 4,
    // then 7, then 8. The decrement keeps 8 at 8; 0 wraps to all ones and back to 0.
    v--;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    v++;
    return v;
}

size_t physicalHostMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell; 0 then stands for an unknown size.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
}

std::string toDecimalString(std::uint64_t v) { return std::to_string(v); }

}  // namespace common
