// Saves of one array file from several processes at once: appends take
// turns, so that every append that answers 0 is in the file and no earlier
// record is lost, beside saves without append too; and a save that clears
// the temporaries of dead writers never removes a live writer's. Each case
// runs in a child process that starts its workers before any library call,
// so that each worker's library starts in the worker.
#include "api_test_util.hpp"
#include "common/child_process.hpp"

#include "../api/c/file_write.hpp"

#include <ql/io.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace apitest;
using qltest::childCheck;

// A new folder under the test temporary folder, made in the child.
std::string newFolder() {
    std::string path = ::testing::TempDir() + "ql_concurrent_saves_XXXXXX";
    return mkdtemp(&path[0]) ? path : "";
}

// One record of an array file as the test reads it: its key and its f32
// values.
struct Record {
    std::string key;
    std::vector<float> values;
};

// The records of the array file at path, read byte by byte: false (with
// what is wrong in why) unless the file holds exactly its counted records
// of f32 vectors.
bool readRecords(const std::string &path, std::vector<Record> &records, std::string &why) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    const auto take = [&](void *dst, size_t count) {
        if (count > bytes.size() - at) return false;
        std::memcpy(dst, bytes.data() + at, count);
        at += count;
        return true;
    };
    std::uint8_t version = 0;
    std::int32_t count = 0;
    if (!take(&version, 1) || !take(&count, 4) || version != 1) {
        why = "no header";
        return false;
    }
    records.clear();
    for (std::int32_t i = 0; i < count; i++) {
        std::int32_t keyLength = 0;
        std::int64_t size = 0, dims[4] = {};
        std::int8_t type = -1;
        Record r;
        if (!take(&keyLength, 4) || keyLength < 0 || keyLength > 64) {
            why = "record " + std::to_string(i) + ": no key length";
            return false;
        }
        r.key.resize(size_t(keyLength));
        if (!take(&r.key[0], r.key.size()) || !take(&size, 8) || !take(&type, 1) ||
            !take(dims, sizeof dims) || type != f32 || dims[1] != 1 || dims[0] < 0 ||
            size != 33 + 4 * dims[0]) {
            why = "record " + std::to_string(i) + " (" + r.key + "): damaged fields";
            return false;
        }
        r.values.resize(size_t(dims[0]));
        if (!take(r.values.data(), 4 * r.values.size())) {
            why = "record " + std::to_string(i) + " (" + r.key + "): cut short";
            return false;
        }
        records.push_back(std::move(r));
    }
    if (at != bytes.size()) {
        why = std::to_string(bytes.size() - at) + " bytes after the counted records";
        return false;
    }
    return true;
}

// Writes an array file of one record, "start", of no elements: written
// here, as the library must not start before the workers.
void writeStartFile(const std::string &path) {
    std::string bytes = {1, 1, 0, 0, 0, 5, 0, 0, 0};
    bytes += "start";
    const std::int64_t fields[] = {33, 0, 1, 1, 1};  // the size, then the extents
    bytes.append(reinterpret_cast<const char *>(fields), 8);
    bytes += char(f32);
    bytes.append(reinterpret_cast<const char *>(fields + 1), 32);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The values of save serial of worker: every value tells both.
std::vector<float> valuesOf(int worker, int serial, size_t elements) {
    std::vector<float> values(elements);
    for (size_t i = 0; i < elements; i++) values[i] = float(worker * 1000 + serial) + float(i % 7);
    return values;
}

// Starts a process for each of workers, which all wait for the start and
// then run; the exit code of each, in order (its own code where it exits,
// 100 + the signal where one ends it).
std::vector<int> runTogether(const std::vector<std::function<int()>> &workers) {
    int start[2];
    if (pipe(start) != 0) return {};
    // What this process's streams hold is written once, not by each worker too.
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> children;
    for (const auto &work : workers) {
        const pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            char byte;
            while (read(start[0], &byte, 1) < 0 && errno == EINTR) {
            }
            std::fflush(stderr);
            _exit(work());
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);  // every worker starts now
    std::vector<int> codes;
    for (const pid_t child : children) {
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child)
            codes.push_back(-1);
        else
            codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    return codes;
}

// Saves count arrays of elements f32 as worker into path, with or without
// append, under the keys "<worker>-<serial>": 0 when every save answered 0,
// else 1 after printing the refusal.
int saveMany(const std::string &path, int worker, int count, size_t elements, bool append) {
    for (int serial = 0; serial < count; serial++) {
        const std::vector<float> values = valuesOf(worker, serial, elements);
        Handle arr = hostArray(values, {dim_t(elements)});
        const std::string key = std::to_string(worker) + "-" + std::to_string(serial);
        int index = -1;
        if (ql_save_array(&index, key.c_str(), arr, path.c_str(), append) != QL_SUCCESS) {
            std::fprintf(stderr, "worker %d, save %d: %s\n", worker, serial, lastError().c_str());
            return 1;
        }
    }
    return 0;
}

struct AppendCase {
    const char *name;
    int appenders, appends;
    size_t elements;
    bool fileExists;   // a file of one record "start" is there first
    int replaceSaves;  // saves without append by one more worker
};

// The case run in the child: its workers save into one file at once; each
// save answers 0, the file holds exactly its counted records, each whole
// and once. Without saves that replace the file, it holds every append of
// each appender, in the order made; with them, it starts with the last
// replacing save's record, and then holds of each appender the appends it
// made after that save: the last of its appends, without a gap.
void appendsTakeTurns(const AppendCase &c) {
    const std::string dir = newFolder();
    childCheck(!dir.empty(), 2, "no folder");
    const std::string path = dir + "/shared.qla";
    if (c.fileExists) writeStartFile(path);
    std::vector<std::function<int()>> workers;
    for (int w = 0; w < c.appenders; w++)
        workers.push_back([&, w] { return saveMany(path, w, c.appends, c.elements, true); });
    const int replacer = c.appenders;
    if (c.replaceSaves > 0)
        workers.push_back(
            [&] { return saveMany(path, replacer, c.replaceSaves, c.elements, false); });
    const std::vector<int> codes = runTogether(workers);
    for (size_t w = 0; w < workers.size(); w++)
        childCheck(codes.size() == workers.size() && codes[w] == 0, 3,
                   "worker " + std::to_string(w) + " ended with " +
                       (w < codes.size() ? std::to_string(codes[w]) : "?"));

    std::vector<Record> records;
    std::string why;
    childCheck(readRecords(path, records, why), 4, why);
    size_t first = 0;
    if (c.replaceSaves > 0) {
        const std::string last =
            std::to_string(replacer) + "-" + std::to_string(c.replaceSaves - 1);
        childCheck(!records.empty() && records[0].key == last, 5,
                   "the first record is " + (records.empty() ? "missing" : records[0].key));
        first = 1;
    } else if (c.fileExists) {
        childCheck(!records.empty() && records[0].key == "start", 5, "no record \"start\"");
        first = 1;
    }
    // Of each appender, the serials in the file, in the order found.
    std::map<int, std::vector<int>> serials;
    for (size_t i = first; i < records.size(); i++) {
        int worker = -1, serial = -1;
        childCheck(std::sscanf(records[i].key.c_str(), "%d-%d", &worker, &serial) == 2 &&
                       worker >= 0 && worker < c.appenders,
                   6, "record " + std::to_string(i) + " of key " + records[i].key);
        childCheck(records[i].values == valuesOf(worker, serial, c.elements), 7,
                   "the values of " + records[i].key);
        serials[worker].push_back(serial);
    }
    for (int w = 0; w < c.appenders; w++) {
        const std::vector<int> &found = serials[w];
        const int from = c.replaceSaves > 0 ? c.appends - int(found.size()) : 0;
        std::vector<int> want;
        for (int s = from; s < c.appends; s++) want.push_back(s);
        std::string seen;
        for (int s : found) seen += std::to_string(s) + " ";
        childCheck(found == want, 8,
                   "appender " + std::to_string(w) + " has " + std::to_string(found.size()) +
                       " of its " + std::to_string(c.appends) + " records: " + seen);
    }
    std::filesystem::remove_all(dir);
    std::_Exit(0);
}

// Processes appending to one file at once, with records small and large,
// to a file that is there or that they start, and beside a process that
// saves over the file without append.
TEST(ConcurrentSaves, AppendsTakeTurns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const AppendCase cases[] = {
        {"4 processes x 50 appends of 16 f32", 4, 50, 16, true, 0},
        {"4 processes x 50 appends of 65536 f32", 4, 50, 65536, true, 0},
        {"4 processes x 20 appends starting a missing file", 4, 20, 16, false, 0},
        {"3 processes x 40 appends beside 20 saves without append", 3, 40, 16, true, 20},
    };
    for (const AppendCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(appendsTakeTurns(c), ::testing::ExitedWithCode(0), "");
    }
}

// The race of two saves that both find one abandoned temporary: the child
// leaves a temporary beside the file that no writer holds; a worker's save
// finds it abandoned and is held just before removing it; meanwhile the
// child's own save looks at it too, makes its own temporary and is held
// once it has named it, while the worker goes on to its end. Then the
// child's save goes on: it answers 0 and its record is the file's, and
// nothing is left beside the file.
int found[2], resume[2];
bool told = false;

void holdAtAbandoned(TemporaryStep step, const char *) {
    if (step != TemporaryStep::abandonedFound || told) return;
    told = true;
    char byte = 'f';
    if (write(found[1], &byte, 1) != 1) _exit(20);
    while (read(resume[0], &byte, 1) < 0 && errno == EINTR) {
    }
}

pid_t worker = -1;
int workerStatus = -1;

void finishWorkerWhenNamed(TemporaryStep step, const char *) {
    if (step != TemporaryStep::named || worker < 0) return;
    char byte = 'r';
    if (write(resume[1], &byte, 1) != 1) _exit(21);
    int status = 0;
    workerStatus =
        waitpid(worker, &status, 0) == worker && WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    worker = -1;
}

void twoSavesFindOneAbandonedTemporary() {
    const std::string dir = newFolder();
    childCheck(!dir.empty() && pipe(found) == 0 && pipe(resume) == 0, 2, "no folder or pipe");
    const std::string path = dir + "/raced.qla";
    // The file, and a temporary of a writer that died (a file no one locks).
    std::ofstream(path, std::ios::binary).write("\x01\x00\x00\x00\x00", 5);
    std::ofstream(path + ".tmp-ql0", std::ios::binary).write("old", 3);
    std::fflush(stdout);
    std::fflush(stderr);
    worker = fork();
    if (worker == 0) {
        close(found[0]);
        close(resume[1]);
        setTemporaryStepHookForTesting(holdAtAbandoned);
        _exit(saveMany(path, 1, 1, 4, false));
    }
    close(found[1]);
    close(resume[0]);
    char byte;
    childCheck(worker > 0 && read(found[0], &byte, 1) == 1, 3, "the worker did not find it");
    setTemporaryStepHookForTesting(finishWorkerWhenNamed);
    const int saved = saveMany(path, 0, 1, 4, false);
    setTemporaryStepHookForTesting(nullptr);
    childCheck(workerStatus == 0, 4,
               "the worker's save ended with " + std::to_string(workerStatus));
    childCheck(saved == 0, 5, "the child's save failed");
    std::vector<Record> records;
    std::string why;
    childCheck(readRecords(path, records, why), 6, why);
    childCheck(records.size() == 1 && records[0].key == "0-0", 7, "not the child's record");
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    childCheck(names == std::vector<std::string>{"raced.qla"}, 8,
               std::to_string(names.size()) + " files beside it");
    std::filesystem::remove_all(dir);
    std::_Exit(0);
}

TEST(ConcurrentSaves, ALiveWritersTemporaryStays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(twoSavesFindOneAbandonedTemporary(), ::testing::ExitedWithCode(0), "");
}

// An append that waits for the file's lock while a save without append puts
// a new file in its place: the child holds a read lock on the file; a
// worker's append opens the file and waits for the lock (the child sees the
// open through inotify: the append's first open of the file is its lock's);
// the child's own save renames a new file over it, and the child then lets
// its lock go. The append must go to the file the name leads to now, not to
// the old one that no name leads to any more: it answers 0 and its record
// follows the save's.
void appendWaitsWhileTheFileIsReplaced() {
    const std::string dir = newFolder();
    childCheck(!dir.empty(), 2, "no folder");
    const std::string path = dir + "/replaced.qla";
    writeStartFile(path);
    const int held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    const int watch = inotify_init1(IN_CLOEXEC);
    childCheck(held >= 0 && fcntl(held, F_OFD_SETLK, &lock) == 0 && watch >= 0 &&
                   inotify_add_watch(watch, path.c_str(), IN_OPEN) >= 0,
               3, "no lock or no watch on the file");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t appender = fork();
    if (appender == 0) {
        // The lock is the child's alone: the description it is held through
        // stays open here too unless closed.
        close(held);
        close(watch);
        _exit(saveMany(path, 1, 1, 4, true));
    }
    // A bound for an appender that never opens the file, not a wait for it.
    pollfd opened = {watch, POLLIN, 0};
    alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
    childCheck(appender > 0 && poll(&opened, 1, 60000) == 1 && read(watch, event, sizeof event) > 0,
               4, "the append did not open the file");
    const int replaced = saveMany(path, 0, 1, 4, false);
    close(held);
    int status = 0;
    childCheck(
        waitpid(appender, &status, 0) == appender && WIFEXITED(status) && WEXITSTATUS(status) == 0,
        5, "the append failed");
    childCheck(replaced == 0, 6, "the save without append failed");
    std::vector<Record> records;
    std::string why;
    childCheck(readRecords(path, records, why), 7, why);
    std::string keys;
    for (const Record &r : records) keys += r.key + " ";
    childCheck(records.size() == 2 && records[0].key == "0-0" && records[1].key == "1-0", 8,
               "the file holds " + keys);
    std::filesystem::remove_all(dir);
    std::_Exit(0);
}

TEST(ConcurrentSaves, AnAppendWaitingWhileTheFileIsReplacedGoesToTheNewFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(appendWaitsWhileTheFileIsReplaced(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
