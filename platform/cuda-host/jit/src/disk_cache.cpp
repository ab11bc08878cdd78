/*
 * Stores byte strings on disk under a 128-bit key and returns them only after checking them again.
 * A caller feeds its inputs to a Digest, takes done() as the key and passes it with the folder to
 * load or save. save writes a header and the entry under a temporary name and renames it into
 * place; load checks owner, mode, header, length and checksum before it touches the caller's
 * string. Failures end in false or in nothing kept, so a caller needs a way to make the bytes
 * itself.
 */
#include "disk_cache.hpp"

#include "host_target.hpp"

#include <llvm/Config/llvm-config.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qljit {
namespace disk {

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'J', 'I', 'T', 'D', 'C', '1'};
// Larger entries are not kept: no kernel comes near.
constexpr uint64_t kMaxBytes = uint64_t(1) << 30;

// r must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// Each step can be undone (a shift folded in by xor, a product with an odd number), so two
// different inputs never give the same result; 0 stays 0.
uint64_t finalMix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    x ^= x >> 33;
    return x;
}

// Two lanes over 8-byte words; the tail is packed into one last word.
void mixBytes(uint64_t &high, uint64_t &low, const char *data, size_t size) {
    size_t at = 0;
    // low takes in the high just computed, so swapping the two lines would change every digest.
    auto word = [&](uint64_t w) {
        high = rotl(high ^ (w * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full;
        low = rotl(low + (w ^ high) * 0x9e3779b97f4a7c15ull, 27) * 0xc2b2ae3d27d4eb4full;
    };
    for (; at + 8 <= size; at += 8) {
        uint64_t w;
        std::memcpy(&w, data + at, 8);
        word(w);
    }
    // The last word holds 0 to 7 bytes and, in its top byte, their count: 11 bytes give one full
    // word, then 3 bytes with 3 << 56. It is mixed in even when no byte is left, and the size test
    // keeps memcpy away from the null pointer of an empty view.
    uint64_t tail = 0;
    if (size > at) std::memcpy(&tail, data + at, size - at);
    word(tail ^ (uint64_t(size - at) << 56));
}

uint64_t checksumOf(std::string_view bytes) {
    Digest d;
    return d.add(bytes).done().low();
}

std::string fileOf(const std::string &dir, const Digest &key) {
    return dir + "/" + key.hex() + ".bin";
}

// Makes each missing parent in turn: "/a/b" makes "/a", then "/a/b". EEXIST also comes back for a
// plain file, hence the stat at the end; an empty path fails there.
bool makeDirectories(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string environment(const char *name) {
    const char *v = std::getenv(name);
    return v ? v : "";
}

std::atomic<size_t> &hits() {
    static std::atomic<size_t> count{0};
    return count;
}

// The file this code was loaded from, with its size and modification time:
// every build of the stand-in is a different file.
std::string libraryFile() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&libraryFile), &info) == 0 || !info.dli_fname)
        return "unknown";
    struct stat st {};
    std::string text = info.dli_fname;
    // The inode number helps to tell apart two files of equal size and time; if stat fails, the
    // path stands alone.
    if (stat(info.dli_fname, &st) == 0)
        text += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
                std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    return text;
}

}  // namespace

// The length goes in before the bytes, so "ab" then "c" differs from "a" then "bc".
Digest &Digest::add(std::string_view part) {
    const uint64_t size = part.size();
    mixBytes(high_, low_, reinterpret_cast<const char *>(&size), sizeof size);
    mixBytes(high_, low_, part.data(), part.size());
    length_ += size;
    return *this;
}

// Works on a copy. Each half is mixed with the other, so both depend on both lanes.
Digest Digest::done() const {
    Digest d = *this;
    d.high_ = finalMix(high_ ^ length_);
    d.low_ = finalMix(low_ ^ d.high_);
    d.high_ = finalMix(d.high_ ^ d.low_);
    return d;
}

Digest Digest::of(uint64_t high, uint64_t low) {
    Digest d;
    d.high_ = high;
    d.low_ = low;
    return d;
}

std::string Digest::hex() const {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high_),
                  static_cast<unsigned long long>(low_));
    return text;
}

// Worked out once, on the first call, and returned without done(): a key starts from a copy, adds
// its own inputs and then finishes.
const Digest &identity() {
    static const Digest digest = [] {
        const llvm::orc::JITTargetMachineBuilder &machine = hostMachineBuilder();
        Digest d;
        d.add("quelor cuda-host jit").add(libraryFile()).add(LLVM_VERSION_STRING);
        d.add(machine.getTargetTriple().str()).add(machine.getCPU());
        d.add(machine.getFeatures().getString());
        return d;
    }();
    return digest;
}

// Read from the environment at each call. A relative XDG_CACHE_HOME or HOME is passed over, while
// the cache's own variable is taken as it stands.
std::string directory() {
    const std::string set = environment("QL_CUDAHOST_JIT_CACHE");
    if (set == "0") return "";
    if (!set.empty()) return set;
    const std::string xdg = environment("XDG_CACHE_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/quelor/cuda-host-jit";
    const std::string home = environment("HOME");
    if (!home.empty() && home[0] == '/') return home + "/.cache/quelor/cuda-host-jit";
    return "";
}

namespace {

// Whether dir is a folder of this process's user that no other user can
// write: a shared folder's entries could be anyone's.
bool privateFolder(const std::string &dir) {
    // 022 are the write bits of group and others: mode 0755 passes, 0775 leaves 020 and fails.
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 022) == 0;
}

// The bytes of the regular file at path (at most limit), when this
// process's user owns it and no other user can write it; false otherwise,
// a link included.
bool readPrivateFile(const std::string &path, uint64_t limit, std::string &bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the file read, even if the path is
    // replaced meanwhile.
    const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      (st.st_mode & 022) == 0 && uint64_t(st.st_size) <= limit;
    bytes.clear();
    if (ours) {
        bytes.resize(size_t(st.st_size));
        size_t at = 0;
        // A read may return less than asked. If the file ends early or a read fails, bytes is cut
        // to what arrived and load's length checks turn it down.
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, &bytes[at], bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            at += size_t(n);
        }
        bytes.resize(at);
    }
    close(fd);
    return ours;
}

}  // namespace

bool load(const std::string &dir, const Digest &key, std::string &bytes) {
    if (dir.empty() || !privateFolder(dir)) return false;
    std::string file;
    constexpr size_t kHead = sizeof kMagic + 4 * sizeof(uint64_t);
    if (!readPrivateFile(fileOf(dir, key), kHead + kMaxBytes, file)) return false;
    // The magic, then high, low, size and checksum, then the entry and
    // nothing after it.
    if (file.size() < kHead || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return false;
    uint64_t head[4];
    std::memcpy(head, file.data() + sizeof kMagic, sizeof head);
    // A size of 0 is refused because save never writes an empty entry.
    if (head[0] != key.high() || head[1] != key.low() || head[2] == 0 || head[2] > kMaxBytes)
        return false;
    if (file.size() - kHead != head[2]) return false;
    std::string read = file.substr(kHead);
    if (checksumOf(read) != head[3]) return false;
    bytes = std::move(read);
    ++hits();
    return true;
}

void save(const std::string &dir, const Digest &key, std::string_view bytes) {
    if (dir.empty() || bytes.empty() || bytes.size() > kMaxBytes) return;
    // A folder that another user can write is never read: keep nothing there.
    if (!makeDirectories(dir) || !privateFolder(dir)) return;
    static std::atomic<unsigned> counter{0};
    std::ostringstream temp;
    // The classic locale keeps digit grouping out of the name; the process id and counter keep
    // concurrent writers on separate files.
    temp.imbue(std::locale::classic());
    temp << fileOf(dir, key) << ".tmp." << getpid() << "." << counter++;
    const std::string tempName = temp.str();
    {
        std::ofstream out(tempName, std::ios::binary | std::ios::trunc);
        if (!out) return;
        const uint64_t head[4] = {key.high(), key.low(), uint64_t(bytes.size()), checksumOf(bytes)};
        out.write(kMagic, sizeof kMagic);
        out.write(reinterpret_cast<const char *>(head), sizeof head);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only here; the stream is tested
        // after it.
        out.close();
        if (!out) {
            std::remove(tempName.c_str());
            return;
        }
    }
    // Under a loose umask the new file could be writable by others, and readPrivateFile would
    // refuse it. The mode is set before the rename, ahead of the entry's final name.
    chmod(tempName.c_str(), 0600);
    if (std::rename(tempName.c_str(), fileOf(dir, key).c_str()) != 0) std::remove(tempName.c_str());
}

size_t hitCount() { return hits(); }

}  // namespace disk
}  // namespace qljit
