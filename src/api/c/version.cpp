// The release version and the source revision of the build.
#include <ql/version.h>

#include "frame.hpp"

#include <cctype>
#include <cstddef>

#ifndef QL_REVISION
#define QL_REVISION "unknown"
#endif

namespace {

constexpr size_t kRevisionDigits = 7;

// The first seven hexadecimal digits of the build's revision, lower case;
// "unknown" when the build holds no revision of that form.
struct ShortRevision {
    char text[kRevisionDigits + 1] = "unknown";

    ShortRevision() {
        const char *full = QL_REVISION;
        char digits[kRevisionDigits + 1] = {};
        for (size_t i = 0; i < kRevisionDigits; i++) {
            const unsigned char c = static_cast<unsigned char>(full[i]);
            if (!std::isxdigit(c)) return;  // also stops at the terminator
            digits[i] = static_cast<char>(std::tolower(c));
        }
        for (size_t i = 0; i <= kRevisionDigits; i++) text[i] = digits[i];
    }
};

}  // namespace

// Fails only without a place for one of the numbers; nothing is written then.
ql_err ql_get_version(int *major, int *minor, int *patch) {
    return frame([&] {
        QL_ARG_ASSERT(0, major != nullptr);
        QL_ARG_ASSERT(1, minor != nullptr);
        QL_ARG_ASSERT(2, patch != nullptr);
        *major = QL_VERSION_MAJOR;
        *minor = QL_VERSION_MINOR;
        *patch = QL_VERSION_PATCH;
    });
}

const char *ql_get_revision(void) {
    static const ShortRevision revision;
    return revision.text;
}
