#include "program_store.hpp"

#include <core/c_locale.hpp>
#include "pocl_cache.hpp"

#include <core/util.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace opencl {
namespace store {

namespace {

// Version 2 checks binaries with the word-wise checksum below; files of
// version 1 are not read (their programs are built and kept again).
constexpr char kMagic[8] = {'Q', 'L', 'C', 'L', 'P', 'R', 'G', '2'};
// Larger files are not kept: no device binary of the library comes near.
constexpr uint64_t kMaxBinary = uint64_t(1) << 30;

// Two independent 64-bit lanes: FNV-1a, and a multiply-rotate mix.
struct Hasher {
    uint64_t fnv = 0xcbf29ce484222325ull, mix = 0x9e3779b97f4a7c15ull;
    void add(const void *data, size_t size) {
        const unsigned char *p = static_cast<const unsigned char *>(data);
        for (size_t i = 0; i < size; ++i) {
            fnv = (fnv ^ p[i]) * 0x100000001b3ull;
            mix = (mix ^ (p[i] * 0xff51afd7ed558ccdull)) * 0xc4ceb9fe1a85ec53ull;
            mix ^= mix >> 29;
        }
    }
};

uint64_t rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

// The checksum of a binary, eight bytes at a time in two lanes: binaries run
// to megabytes, and a byte-wise hash cost milliseconds of a first call.
uint64_t checksumOf(const unsigned char *data, size_t size) {
    uint64_t a = 0x243f6a8885a308d3ull, b = 0x13198a2e03707344ull ^ size;
    auto word = [&](uint64_t w) {
        a = rotl(a ^ (w * 0x87c37b91114253d5ull), 31) * 0x4cf5ad432745937full;
        b = rotl(b + (w ^ a) * 0x9e3779b97f4a7c15ull, 27) * 0xc2b2ae3d27d4eb4full;
    };
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t w;
        std::memcpy(&w, data + at, 8);
        word(w);
    }
    uint64_t tail = 0;
    if (size > at) std::memcpy(&tail, data + at, size - at);
    word(tail ^ (uint64_t(size - at) << 56));
    uint64_t x = a ^ rotl(b, 17);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

std::string fileOf(const std::string &dir, const Digest &key) {
    return dir + "/" + key.hex() + ".bin";
}

}  // namespace

bool makeDirectories(const std::string &path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Digest::hex() const {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                  static_cast<unsigned long long>(low));
    return text;
}

Digest digestOf(const std::vector<std::string> &parts) {
    // Every name starts from the file format, so that libraries writing
    // different formats into one directory keep apart instead of rewriting
    // each other's files.
    Hasher h;
    h.add(kMagic, sizeof kMagic);
    for (const std::string &part : parts) {
        const uint64_t size = part.size();
        h.add(&size, sizeof size);
        h.add(part.data(), part.size());
    }
    return Digest{h.fnv, h.mix};
}

std::string directory() {
    const std::string set = common::readEnvironment("QL_OPENCL_PROGRAM_CACHE");
    if (set == "0") return "";
    if (!set.empty()) return set;
    const std::string xdg = common::readEnvironment("XDG_CACHE_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/quelor/opencl";
    const std::string home = common::readEnvironment("HOME");
    if (!home.empty() && home[0] == '/') return home + "/.cache/quelor/opencl";
    return "";
}

const char *const kCompilerSettings[9] = {"POCL_EXTRA_BUILD_FLAGS",
                                          "POCL_WORK_GROUP_METHOD",
                                          "POCL_WORK_GROUP_SPECIALIZATION",
                                          "POCL_FORCE_PARALLEL_OUTER_LOOP",
                                          "POCL_FULL_REPLICATION_THRESHOLD",
                                          "POCL_WILOOPS_MAX_UNROLL_COUNT",
                                          "POCL_BINARY_SPECIALIZE_WG",
                                          "POCL_KERNELLIB_NAME",
                                          "POCL_LLVM_CPU_NAME"};

std::vector<std::string> compilerSettings() {
    std::vector<std::string> settings;
    for (const char *name : kCompilerSettings) {
        std::string value = common::readEnvironment(name);
        if (std::strcmp(name, "POCL_EXTRA_BUILD_FLAGS") == 0) {
            std::istringstream words(value);
            std::string word, kept;
            while (words >> word)
                if (word != "-w") kept += (kept.empty() ? "" : " ") + word;
            value = kept;
        }
        if (!value.empty()) settings.push_back(std::string(name) + "=" + value);
    }
    return settings;
}

std::string poclCacheDirectory() {
    return poclKernelCacheFolder(std::getenv("POCL_CACHE_DIR"), std::getenv("XDG_CACHE_HOME"),
                                 std::getenv("HOME"));
}

std::string lockDirectory() {
    const std::string xdg = common::readEnvironment("XDG_CACHE_HOME");
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/quelor/locks";
    const std::string home = common::readEnvironment("HOME");
    if (!home.empty() && home[0] == '/') return home + "/.cache/quelor/locks";
    return directory();
}

namespace {

// Whether dir is a folder of this process's user that no other user can
// write: a shared folder's entries could be anyone's.
bool privateFolder(const std::string &dir) {
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 022) == 0;
}

// The bytes of the regular file at path (at most limit), when this
// process's user owns it and no other user can write it; false otherwise,
// a link included.
bool readPrivateFile(const std::string &path, uint64_t limit, std::vector<char> &bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    const bool ours = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                      (st.st_mode & 022) == 0 && uint64_t(st.st_size) <= limit;
    bytes.clear();
    if (ours) {
        bytes.resize(size_t(st.st_size));
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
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

std::vector<unsigned char> load(const std::string &dir, const Digest &key) {
    if (dir.empty() || !privateFolder(dir)) return {};
    std::vector<char> file;
    constexpr size_t kHead = sizeof kMagic + 4 * sizeof(uint64_t);
    if (!readPrivateFile(fileOf(dir, key), kHead + kMaxBinary, file)) return {};
    // The magic, then high, low, size and checksum, then the binary and
    // nothing after it.
    if (file.size() < kHead || std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return {};
    uint64_t head[4];
    std::memcpy(head, file.data() + sizeof kMagic, sizeof head);
    if (head[0] != key.high || head[1] != key.low || head[2] == 0 || head[2] > kMaxBinary)
        return {};
    if (file.size() - kHead != head[2]) return {};
    std::vector<unsigned char> binary(file.begin() + kHead, file.end());
    if (checksumOf(binary.data(), binary.size()) != head[3]) return {};
    return binary;
}

void save(const std::string &dir, const Digest &key, const std::vector<unsigned char> &binary) {
    if (dir.empty() || binary.empty() || binary.size() > kMaxBinary) return;
    // A folder that another user can write is never read: keep nothing there.
    if (!makeDirectories(dir) || !privateFolder(dir)) return;
    static std::atomic<unsigned> counter{0};
    common::TextStream temp;
    temp << fileOf(dir, key) << ".tmp." << getpid() << "." << counter++;
    const std::string tempName = temp.str();
    {
        std::ofstream out(tempName, std::ios::binary | std::ios::trunc);
        if (!out) return;
        const uint64_t head[4] = {key.high, key.low, uint64_t(binary.size()),
                                  checksumOf(binary.data(), binary.size())};
        out.write(kMagic, sizeof kMagic);
        out.write(reinterpret_cast<const char *>(head), sizeof head);
        out.write(reinterpret_cast<const char *>(binary.data()), std::streamsize(binary.size()));
        out.close();
        if (!out) {
            std::remove(tempName.c_str());
            return;
        }
    }
    chmod(tempName.c_str(), 0600);
    if (std::rename(tempName.c_str(), fileOf(dir, key).c_str()) != 0) std::remove(tempName.c_str());
}

namespace {

// The process holding a lock taken with flock on the file of inode, from
// the kernel's list of locks; 0 when it is not listed. Lines read
// "1: FLOCK  ADVISORY  WRITE 14010 fe:00:10952980 0 EOF" for a holder and
// "1: -> FLOCK ..." for a waiter. Only the inode is compared: the device
// number listed is the file system's, which need not be the one stat gives.
pid_t flockHolder(ino_t inode) {
    std::FILE *list = std::fopen("/proc/locks", "re");
    if (list == nullptr) return 0;
    pid_t holder = 0;
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, list) != nullptr) {
        char kind[16] = {};
        long pid = 0;
        unsigned long long number = 0;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %*x:%*x:%llu", kind, &pid, &number) == 3 &&
            std::strcmp(kind, "FLOCK") == 0 && number == uint64_t(inode))
            holder = pid_t(pid);
    }
    std::fclose(list);
    return holder;
}

// What the stat line of a process says of it: its state letter, which
// follows its name, and the time it started (the 19th field after the
// state), which tells it from a later process given the same id.
struct ProcessState {
    bool known = false;
    char state = 0;
    unsigned long long start = 0;
    // Stopped (a job-control stop, SIGSTOP: 'T') or held by a debugger (a
    // tracing stop: 't').
    bool stopped() const { return state == 'T' || state == 't'; }
};

ProcessState processState(pid_t pid) {
    ProcessState seen;
    if (pid <= 0) return seen;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE *file = std::fopen(path.c_str(), "re");
    if (file == nullptr) return seen;
    char text[1024] = {};
    const size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[read] = '\0';
    const char *end = std::strrchr(text, ')');
    if (end == nullptr || end[1] != ' ' || end[2] == '\0') return seen;
    seen.state = end[2];
    const char *field = end + 3;
    for (int skipped = 0; skipped < 18 && field != nullptr; ++skipped)
        field = std::strchr(field + 1, ' ');
    seen.known = field != nullptr && std::sscanf(field, " %llu", &seen.start) == 1;
    return seen;
}

// A process that held a lock past the longest wait, with the time it
// started.
struct Holder {
    pid_t pid;
    unsigned long long start;
    bool operator==(const Holder &other) const { return pid == other.pid && start == other.start; }
};

// The holders that outlasted a wait of this process: a holder that runs but
// never releases its lock (a hung build) would otherwise cost every later
// build of the process the longest wait again. Later waits for one of them,
// on any lock file, end at once; another holder is waited for as before.
class OutlastedHolders {
  public:
    bool contains(const Holder &holder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::find(holders_.begin(), holders_.end(), holder) != holders_.end();
    }
    void add(const Holder &holder) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(holders_.begin(), holders_.end(), holder) == holders_.end())
            holders_.push_back(holder);
    }

  private:
    std::mutex mutex_;
    std::vector<Holder> holders_;
};

OutlastedHolders &outlastedHolders() {
    static auto *holders = new OutlastedHolders;
    return *holders;
}

std::atomic<long long> longestWaitMs{
    std::chrono::duration_cast<std::chrono::milliseconds>(Lock::kLongestWait).count()};

// A wait for a holder this process cannot see is said once, on stderr, when
// it has lasted this long or ended: the holder is in another pid namespace
// (a container that shares the folder), where the process cannot tell a
// stopped or hung one from one that builds, and each build that needs its
// lock waits the longest wait while it holds it. A holder the process sees
// that outlasts the longest wait is said once too.
constexpr auto kSayWaitAfter = std::chrono::seconds(2);
std::atomic<bool> waitSaid{false};

void sayWait(const std::string &file, pid_t holder, bool outlasted) {
    if (waitSaid.exchange(true)) return;
    const long long seconds = (longestWaitMs.load() + 999) / 1000;
    std::fflush(stdout);
    if (holder > 0)
        std::fprintf(stderr,
                     "Quelor: a build waited %lld s for the build lock \"%s\", which process %d "
                     "holds and does not let go (a hung build); later builds of this process do "
                     "not wait for it\n",
                     seconds, file.c_str(), int(holder));
    else
        std::fprintf(stderr,
                     "Quelor: a build %s for the build lock \"%s\", which a process this one "
                     "cannot see holds (one in another pid namespace, such as a container that "
                     "shares the folder); while it holds it every build that needs that lock "
                     "waits %lld s, for ever when it is stopped or hung: end or resume it, or give "
                     "each container a cache folder of its own (XDG_CACHE_HOME)\n",
                     outlasted ? "waited" : "waits up to", file.c_str(), seconds);
    std::fflush(stderr);
}

}  // namespace

void Lock::setLongestWaitForTesting(std::chrono::milliseconds wait) {
    longestWaitMs.store(wait.count());
}

Lock::Lock(const std::string &dir, const Digest &key) {
    if (dir.empty() || !makeDirectories(dir)) return;
    const std::string name = dir + "/lock-" + std::to_string(key.low % kLockStripes);
    const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat file {};
    const bool identified = fstat(fd, &file) == 0;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(longestWaitMs.load());
    auto unseenSince = start;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;
        const pid_t pid = identified ? flockHolder(file.st_ino) : 0;
        const ProcessState state = processState(pid);
        if (state.stopped()) break;
        const Holder holder{pid, state.start};
        if (state.known && outlastedHolders().contains(holder)) break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            if (state.known) outlastedHolders().add(holder);
            if (state.known || unseenSince == start || now - unseenSince >= kSayWaitAfter)
                sayWait(name, state.known ? pid : 0, true);
            break;
        }
        // Unseen at every look since unseenSince: a lock passed from one
        // holder to the next is unseen for a moment.
        if (state.known)
            unseenSince = now;
        else if (now - unseenSince >= kSayWaitAfter)
            sayWait(name, 0, false);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    close(fd);
}

Lock::Lock(Lock &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Lock &Lock::operator=(Lock &&other) noexcept {
    if (this != &other) {
        this->~Lock();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

Lock::~Lock() {
    if (fd_ < 0) return;
    flock(fd_, LOCK_UN);
    close(fd_);
    fd_ = -1;
}

}  // namespace store
}  // namespace opencl
