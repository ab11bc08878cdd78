// Programs that exit while the library works, for the tests of how a process
// meets the library as it ends (test/api/exit_process_test.cpp). The build
// makes one program per library, exit_cases_LIB.
//   exit_cases_LIB signal-in-wait | exit-on-thread | exit-beside-worker |
//                  failed-call-then-exit
// signal-in-wait: a SIGTERM handler calls exit(5), and the signal comes while
//   the main thread computes small work, so mostly inside the runtime's
//   calls (queueing, waiting, reading). The program's allocation functions
//   keep the signal out of malloc (see SignalsMasked).
// exit-on-thread: a thread that never calls the library calls exit(7) while
//   the main thread computes through the class interface, whose refused call
//   would throw.
// exit-beside-worker: the main thread calls exit(7) while a worker thread
//   computes; the worker's next call must be refused with a text that says
//   the process is exiting on another thread, which a handler registered
//   before the library's first call waits to see (else exit code 9).
// failed-call-then-exit: a handler registered before the library's first
//   call prints "handler ran"; a product; a handler registered after it
//   sums an array and prints "later handler computed"; a call that fails;
//   then exit(0).
// Each prints "computing" first into standard output's buffer, which the
// exit must flush. Exit codes: the exit's status; 2 an unknown case; 4 a call
// failed where it must not; 9 a refusal with a wrong code or text.
#include <quelor.h>

#include <ql/array.hpp>
#include <ql/arith.hpp>
#include <ql/device.hpp>
#include <ql/exception.hpp>
#include <ql/generators.hpp>
#include <ql/linalg.hpp>
#include <ql/reduce.hpp>
#include <ql/signal.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace {

std::atomic<int> rounds{0};

// Set in signal-in-wait: the allocation functions below keep signals out,
// since a handler that calls exit while its thread is inside malloc hangs
// in the exit handlers that free memory, whatever the library does.
std::atomic<bool> allocationsMasked{false};

class SignalsMasked {
    sigset_t before_;
    bool masked_;

  public:
    SignalsMasked() : masked_(allocationsMasked.load(std::memory_order_relaxed)) {
        if (!masked_) return;
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsMasked() {
        if (masked_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
};

void onTerminate(int) { std::exit(5); }

void waitForRounds(int count) {
    while (rounds.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

[[noreturn]] void signalInWait() {
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    allocationsMasked = true;
    const pthread_t main = pthread_self();
    std::thread([main] {
        waitForRounds(3);
        // At a point of a round that differs from run to run.
        std::srand(static_cast<unsigned>(getpid()));
        std::this_thread::sleep_for(std::chrono::microseconds(std::rand() % 20000));
        pthread_kill(main, SIGTERM);
    }).detach();
    // Small work, so that the main thread spends most of its time in the
    // runtime's calls, queueing, waiting and reading.
    ql::array x = ql::randu(8, 8);
    for (;;) {
        for (int i = 0; i < 16; i++) {
            x = ql::sin(x) * 0.5f + 0.25f;
            x.eval();
        }
        static_cast<void>(ql::sum<float>(x));
        rounds++;
    }
}

// Rounds of an expression, a product and a transform, each read back.
[[noreturn]] void computeForever() {
    ql::array x = ql::randu(256, 256);
    for (;;) {
        x = ql::sin(x) * 0.5f + 0.25f;
        const ql::array product = ql::matmul(x, x);
        const ql::array transform = ql::fft(x);
        static_cast<void>(ql::sum<float>(product) + ql::sum<float>(ql::abs(transform)));
        rounds++;
    }
}

[[noreturn]] void exitOnThread() {
    std::thread([] {
        waitForRounds(2);
        std::printf("quitting\n");
        std::exit(7);
    }).detach();
    computeForever();
}

// The worker's refusal: 0 none yet, 1 with the right code and text, 9 not.
std::atomic<int> workerRefusal{0};

// Registered before the library's first call, so run after the library's
// handlers, once the worker's calls are kept out: waits for the worker's
// refusal (the worker's next call comes within milliseconds; the bound
// only ends a run that went wrong).
void awaitWorkerRefusal() {
    for (int i = 0; i < 60000 && workerRefusal.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (workerRefusal.load() != 1) _exit(9);
}

[[noreturn]] void exitBesideWorker() {
    std::atexit(awaitWorkerRefusal);
    std::thread([] {
        try {
            computeForever();
        } catch (const ql::exception &e) {
            const bool right = e.err() == QL_ERR_RUNTIME &&
                               std::strstr(e.what(), "exiting on another thread") != nullptr;
            if (!right)
                std::fprintf(stderr, "worker: %d %s\n", static_cast<int>(e.err()), e.what());
            workerRefusal.store(right ? 1 : 9);
        }
        for (;;) pause();
    }).detach();
    waitForRounds(2);
    std::printf("quitting\n");
    std::exit(7);
}

void handlerRan() { std::printf("handler ran\n"); }

ql_array kept = nullptr;

void laterHandlerComputes() {
    double total = 0, imaginary = 0;
    if (ql_sum_all(&total, &imaginary, kept) == QL_SUCCESS && total > 0)
        std::printf("later handler computed\n");
}

[[noreturn]] void failedCallThenExit() {
    std::atexit(handlerRan);
    const ql::array a = ql::randu(16, 16), b = ql::randu(8, 8);
    if (ql::sum<float>(ql::matmul(a, a)) <= 0) _exit(4);
    if (ql_retain_array(&kept, a.get()) != QL_SUCCESS) _exit(4);
    std::atexit(laterHandlerComputes);
    try {
        static_cast<void>(ql::matmul(a, b));
        _exit(4);
    } catch (const ql::exception &) {
    }
    std::exit(0);
}

}  // namespace

extern "C" {
void *__libc_malloc(size_t);
void __libc_free(void *);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *__libc_memalign(size_t, size_t);

void *malloc(size_t size) {
    const SignalsMasked masked;
    return __libc_malloc(size);
}
void free(void *p) {
    const SignalsMasked masked;
    __libc_free(p);
}
void *calloc(size_t count, size_t size) {
    const SignalsMasked masked;
    return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size) {
    const SignalsMasked masked;
    return __libc_realloc(p, size);
}
void *memalign(size_t alignment, size_t size) {
    const SignalsMasked masked;
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void **out, size_t alignment, size_t size) {
    void *p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const std::string name = argv[1];
    std::printf("computing\n");
    if (name == "signal-in-wait") signalInWait();
    if (name == "exit-on-thread") exitOnThread();
    if (name == "exit-beside-worker") exitBesideWorker();
    if (name == "failed-call-then-exit") failedCallThenExit();
    return 2;
}
