/*
 * Makes the guard pattern, compares guards read back with it, and ends the process when damage is
 * reported. Filling and checking both take their bytes from guardByte, so a change to the formula
 * reaches both.
 */
#include "memory_guards.hpp"

#include <cstdio>
#include <cstdlib>

namespace common {

// The set top bit keeps the byte from being 0. As 37 is odd, the low seven bits take all 128
// values before repeating: positions 0, 1 and 2 give 0x80, 0xA5 and 0xCA.
unsigned char guardByte(size_t i) {
    return static_cast<unsigned char>(0x80u | ((i * 37u) & 0x7Fu));
}

std::vector<unsigned char> guardPattern(size_t bytes) {
    std::vector<unsigned char> pattern(bytes);
    for (size_t i = 0; i < bytes; ++i) pattern[i] = guardByte(i);
    return pattern;
}

namespace {

// The changed bytes of one guard, as offsets from the buffer's first byte:
// the guard's byte i sits at `origin` + i.
void describe(const std::vector<unsigned char> &guard, long long origin, const char *where,
              std::string &text) {
    size_t changed = 0, first = 0, last = 0;
    for (size_t i = 0; i < guard.size(); ++i) {
        if (guard[i] == guardByte(i)) continue;
        // Bytes between first and last may be intact, which is why the count is reported beside
        // the range.
        if (changed++ == 0) first = i;
        last = i;
    }
    if (changed == 0) return;
    char line[200];
    std::snprintf(line, sizeof(line),
                  "%s%zu of the %zu guard bytes %s changed, at offsets %lld to %lld",
                  text.empty() ? "" : "; ", changed, guard.size(), where,
                  origin + static_cast<long long>(first), origin + static_cast<long long>(last));
    text += line;
}

}  // namespace

std::string guardDamage(const std::vector<unsigned char> &front,
                        const std::vector<unsigned char> &back, size_t bytes) {
    std::string text;
    // A front guard of 256 bytes starts at offset -256, so its last byte is reported as -1.
    describe(front, -static_cast<long long>(front.size()), "before its start", text);
    describe(back, static_cast<long long>(bytes), "after its end", text);
    return text;
}

void reportGuardDamage(const void *buffer, size_t bytes, int device, const std::string &damage) {
    // abort need not flush stdio buffers, so pending output is written out first.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "Quelor memory guard: the buffer of %zu bytes at %p (device %d) was written "
                 "outside its bytes 0 to %zu, as its free found: %s\n",
                 bytes, buffer, device, bytes - 1, damage.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace common
