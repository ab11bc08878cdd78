// Writes that the system interrupts or refuses: saves into a named pipe and
// prints into a pipe while a signal whose handler returns (installed without
// SA_RESTART) keeps interrupting the writing thread arrive whole; prints to
// a full disk or to a pipe whose reader has gone are refused with the
// system's reason instead of answering success.
#include "api_test_util.hpp"
#include "file_test_util.hpp"

#include <ql/image.h>
#include <ql/imageio.h>
#include <ql/io.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace apitest;
using filetest::Bytes;
using filetest::ScratchDir;

std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions++; }

// While alive: SIGALRM every 100 microseconds to the thread that made it,
// with a handler that returns and no SA_RESTART, so that a write blocked
// on a full pipe fails with EINTR or comes back short.
class InterruptingTimer {
    struct sigaction old_ {};
    timer_t timer_{};
    bool made_ = false;

  public:
    InterruptingTimer() {
        struct sigaction action {};
        action.sa_handler = countInterruption;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGALRM, &action, &old_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        made_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        itimerspec every{};
        every.it_value.tv_nsec = 100000;
        every.it_interval.tv_nsec = 100000;
        if (made_) timer_settime(timer_, 0, &every, nullptr);
    }
    ~InterruptingTimer() {
        if (made_) timer_delete(timer_);
        sigaction(SIGALRM, &old_, nullptr);
    }
    bool made() const { return made_; }
};

// Reads fd (or, with path, the file it opens) to its end slowly, so that
// the writer keeps finding the pipe full; SIGALRM stays with the writer.
class SlowReader {
    Bytes bytes_;
    std::thread thread_;

  public:
    SlowReader(int fd, const std::string &path = "") {
        thread_ = std::thread([this, fd, path] {
            sigset_t alarm;
            sigemptyset(&alarm);
            sigaddset(&alarm, SIGALRM);
            pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
            const int from = path.empty() ? fd : open(path.c_str(), O_RDONLY);
            if (from < 0) return;
            unsigned char chunk[1024];
            for (ssize_t n; (n = ::read(from, chunk, sizeof chunk)) != 0;) {
                if (n < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                bytes_.insert(bytes_.end(), chunk, chunk + n);
                usleep(20);
            }
            close(from);
        });
    }
    const Bytes &finish() {
        thread_.join();
        return bytes_;
    }
};

Handle bigImage(dim_t h, dim_t w) {
    std::vector<unsigned char> pixels(size_t(h * w * 3));
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<unsigned char>(i * 7919);
    return hostArray(pixels, {h, w, 3});
}

TEST(InterruptedWrites, SavesIntoANamedPipeArriveWhole) {
    ScratchDir dir;
    const std::string pipe = dir.file("pipe.bmp"), plain = dir.file("plain.bmp");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600)) << std::strerror(errno);
    std::vector<float> values(size_t(300000));
    for (size_t i = 0; i < values.size(); i++) values[i] = float(i) * 0.5f;
    Handle arr = hostArray(values, {dim_t(values.size())});
    Handle img = bigImage(300, 400);
    struct Case {
        const char *what;
        std::function<ql_err(const char *)> save;
    };
    const Case cases[] = {
        {"ql_save_array",
         [&](const char *to) {
             int index = -1;
             return ql_save_array(&index, "a", arr, to, false);
         }},
        {"ql_save_image", [&](const char *to) { return ql_save_image(to, img); }},
        {"ql_save_image_native", [&](const char *to) { return ql_save_image_native(to, img); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QL_SUCCESS, c.save(plain.c_str())) << lastError();
        SlowReader reader(-1, pipe);
        interruptions = 0;
        ql_err code = QL_SUCCESS;
        {
            InterruptingTimer timer;
            ASSERT_TRUE(timer.made()) << std::strerror(errno);
            code = c.save(pipe.c_str());
        }
        // A save that failed before opening the pipe leaves the reader
        // waiting for a writer: one that opens and closes it ends the read.
        if (code != QL_SUCCESS) close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        const Bytes &read = reader.finish();
        ASSERT_EQ(QL_SUCCESS, code) << lastError();
        EXPECT_GT(interruptions.load(), 0);
        EXPECT_EQ(filetest::readFile(plain), read);
    }
}

// Standard output redirected to fd for the life of the object.
class StdoutTo {
    int saved_;

  public:
    explicit StdoutTo(int fd) {
        std::fflush(stdout);
        saved_ = dup(1);
        dup2(fd, 1);
    }
    ~StdoutTo() {
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }
};

TEST(InterruptedWrites, PrintsIntoAPipeArriveWhole) {
    Handle arr = hostArray(std::vector<float>(size_t(200 * 150), 1.25f), {200, 150});
    char *expected = nullptr;
    ASSERT_EQ(QL_SUCCESS, ql_array_to_string(&expected, "No Name Array", arr, 4, true));
    const std::string want(expected);
    ASSERT_EQ(QL_SUCCESS, ql_free_host(expected));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    SlowReader reader(fds[0]);
    interruptions = 0;
    ql_err code = QL_SUCCESS;
    {
        const StdoutTo redirected(fds[1]);
        close(fds[1]);
        InterruptingTimer timer;
        code = ql_print_array(arr);
    }
    const Bytes &read = reader.finish();
    ASSERT_EQ(QL_SUCCESS, code) << lastError();
    EXPECT_GT(interruptions.load(), 0);
    EXPECT_EQ(want, std::string(read.begin(), read.end()));
}

TEST(InterruptedWrites, PrintsThatWriteNothingAreRefused) {
    Handle arr = hostArray(std::vector<float>{1, 2, 3}, {3});
    {
        const int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0) << std::strerror(errno);
        ql_err a = QL_SUCCESS, b = QL_SUCCESS;
        std::string textA, textB;
        {
            const StdoutTo redirected(full);
            a = ql_print_array(arr);
            textA = lastError();
            b = ql_print_array_gen("x", arr, 2);
            textB = lastError();
        }
        close(full);
        EXPECT_EQ(QL_ERR_RUNTIME, a);
        EXPECT_NE(std::string::npos, textA.find(std::strerror(ENOSPC))) << textA;
        EXPECT_EQ(QL_ERR_RUNTIME, b);
        EXPECT_NE(std::string::npos, textB.find("standard output")) << textB;
    }
    {
        int fds[2];
        ASSERT_EQ(0, pipe(fds));
        close(fds[0]);
        const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
        ql_err code = QL_SUCCESS;
        std::string text;
        {
            const StdoutTo redirected(fds[1]);
            code = ql_print_array(arr);
            text = lastError();
        }
        std::signal(SIGPIPE, oldPipe);
        close(fds[1]);
        EXPECT_EQ(QL_ERR_RUNTIME, code);
        EXPECT_NE(std::string::npos, text.find(std::strerror(EPIPE))) << text;
    }
    // Printing works again once standard output does.
    EXPECT_EQ(QL_SUCCESS, ql_print_array_gen("again", arr, 1)) << lastError();
}

}  // namespace

namespace {

// A save killed on the way leaves no temporary beside its file: the new file
// has no name until it is complete. Each child saves new files over and
// over until a thread of its own kills it; the folder then holds the file,
// complete, or nothing.
TEST(KilledSaves, LeaveNothingBesideTheFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again: it takes the parent's folder.
    const char *given = std::getenv("QL_TEST_KILLED_SAVES_DIR");
    const std::string dir =
        given ? given : ::testing::TempDir() + "ql_killed_saves_" + std::to_string(getpid());
    if (!given) setenv("QL_TEST_KILLED_SAVES_DIR", dir.c_str(), 1);
    std::filesystem::create_directories(dir);
    const std::string target = dir + "/saved.qla";
    std::vector<float> values(size_t(1) << 21);
    for (size_t i = 0; i < values.size(); i++) values[i] = float(i);
    Handle arr = hostArray(values, {dim_t(values.size())});
    const auto saveUntilKilled = [&](int delayMicroseconds) {
        std::thread([delayMicroseconds] {
            usleep(useconds_t(delayMicroseconds));
            kill(getpid(), SIGKILL);
        }).detach();
        for (;;) {
            std::filesystem::remove(target);
            int index = -1;
            if (ql_save_array(&index, "a", arr, target.c_str(), false) != QL_SUCCESS) std::_Exit(3);
        }
    };
    for (int delay : {1500, 3700, 6100, 8300, 11900, 15700}) {
        EXPECT_EXIT(saveUntilKilled(delay), ::testing::KilledBySignal(SIGKILL), "");
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"saved.qla"})
            << "after a kill at " << delay << " us: " << names.size() << " files, the first "
            << names[0];
        if (!names.empty()) {
            Handle back;
            ASSERT_EQ(QL_SUCCESS, ql_read_array_index(back.out(), target.c_str(), 0))
                << lastError();
            EXPECT_EQ(values, readBack<float>(back));
        }
        for (const auto &e : std::filesystem::directory_iterator(dir))
            std::filesystem::remove(e.path());
    }
    std::filesystem::remove_all(dir);
    unsetenv("QL_TEST_KILLED_SAVES_DIR");
}

}  // namespace
