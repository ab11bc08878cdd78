// Arrays of 2^31 elements and more, past what a 32-bit element index
// reaches, and just below 2^31, whose rounded-up last group reaches past it:
// each library either gives the right result or refuses with
// QL_ERR_INVALID_SIZE before it launches anything, and never writes out of
// bounds. The checks hold at most two such arrays at a time and free them at
// once; they take turns with the other processes' checks, give their memory
// back to the system at their end, and skip, saying why, where the machine
// lacks the memory.
#pragma once

#include "common/entry_util.hpp"

#include <quelor.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace qltest {

// 2^31 + 8 elements.
constexpr dim_t kPast32Bits = (dim_t(1) << 31) + 8;

// Whether the machine has `bytes` of memory available now.
inline bool memoryAvailable(size_t bytes) {
    std::FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f) return false;
    char line[256];
    unsigned long long kib = 0;
    while (std::fgets(line, sizeof(line), f))
        if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
    std::fclose(f);
    return kib * 1024 >= bytes;
}

// The tests of large arrays take turns across processes (ctest runs tests
// side by side, and CI runs suites at once): each holds a lock on one file
// of the temporary directory while it runs, so that the memory it found
// available is not taken meanwhile by another such test.
class LargeArraysTurn {
  public:
    LargeArraysTurn() {
        const char *dir = std::getenv("TMPDIR");
        const std::string path =
            std::string(dir && *dir ? dir : "/tmp") + "/quelor-large-arrays.lock";
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // The memory the test used goes back to the system before the next
    // test's turn: the library's cache of freed buffers would otherwise hold
    // gigabytes for the rest of the process, beside every other process's.
    ~LargeArraysTurn() {
        ql_device_gc();
        if (fd_ >= 0) ::close(fd_);
    }
    LargeArraysTurn(const LargeArraysTurn &) = delete;
    LargeArraysTurn &operator=(const LargeArraysTurn &) = delete;

  private:
    int fd_ = -1;
};

// Waits for the turn of the test (held to its end), then skips it unless
// BYTES of memory are available.
#define QL_SKIP_WITHOUT_MEMORY(BYTES)                                                     \
    const qltest::LargeArraysTurn largeArraysTurn;                                        \
    do {                                                                                  \
        if (!qltest::memoryAvailable(BYTES))                                              \
            GTEST_SKIP() << "needs " << ((BYTES) >> 30)                                   \
                         << " GiB of free memory for arrays past 2^31 elements; skipped"; \
    } while (0)

// ql_constant of n u8 ones, evaluated: every element is 1 (checked by the
// sum), or the evaluation is refused with QL_ERR_INVALID_SIZE.
inline void expectConstantOrRefusal(dim_t n) {
    SCOPED_TRACE(n);
    ql_array a = nullptr;
    ql_err err = ql_constant(&a, 1.0, 1, &n, u8);
    if (err == QL_SUCCESS) err = ql_eval(a);
    if (err == QL_SUCCESS) {
        double re = 0, im = 0;
        EXPECT_EQ(QL_SUCCESS, ql_sum_all(&re, &im, a)) << lastError();
        EXPECT_EQ(double(n), re);
    } else {
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
        EXPECT_FALSE(lastError().empty());
    }
    if (a) {
        EXPECT_EQ(QL_SUCCESS, ql_release_array(a));
    }
}

// 2^31 - 1 elements: the most a reduction takes; the rounded-up groups of
// its last block reach past INT_MAX.
constexpr dim_t kLargestReduction = (dim_t(1) << 31) - 1;

// The sum of n u8 elements (ones, the last one 3) along dimension 0 and over
// the whole array: right, or (only where mayRefuse) refused with
// QL_ERR_INVALID_SIZE.
inline void expectSumOfU8(dim_t n, bool mayRefuse) {
    SCOPED_TRACE(n);
    const unsigned long long want = static_cast<unsigned long long>(n) + 2;
    ql_array a = nullptr;
    {
        std::vector<unsigned char> host(static_cast<size_t>(n), 1);
        host.back() = 3;
        ASSERT_EQ(QL_SUCCESS, ql_create_array(&a, host.data(), 1, &n, u8)) << lastError();
    }
    ql_array s = nullptr;
    ql_err err = ql_sum(&s, a, 0);
    if (err == QL_SUCCESS) {
        ql_dtype type;
        ASSERT_EQ(QL_SUCCESS, ql_get_type(&type, s));
        unsigned long long got = 0;
        if (type == u32) {
            unsigned v = 0;
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(&v, s));
            got = v;
        } else if (type == u64) {
            unsigned long long v = 0;
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(&v, s));
            got = v;
        } else {
            ADD_FAILURE() << "sum of u8 has type " << type;
        }
        EXPECT_EQ(want, got) << "sum along dimension 0";
        EXPECT_EQ(QL_SUCCESS, ql_release_array(s));
    } else {
        EXPECT_TRUE(mayRefuse) << "sum along dimension 0 refused: " << lastError();
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
    }
    double re = 0, im = 0;
    err = ql_sum_all(&re, &im, a);
    if (err == QL_SUCCESS) {
        EXPECT_EQ(want, static_cast<unsigned long long>(re)) << "sum of the whole array";
    } else {
        EXPECT_TRUE(mayRefuse) << "sum of the whole array refused: " << lastError();
        EXPECT_EQ(QL_ERR_INVALID_SIZE, err) << lastError();
    }
    EXPECT_EQ(QL_SUCCESS, ql_release_array(a));
}

// The largest slice a histogram counts: 2^31 - 4097 elements, so that the
// last block of 4096 positions still ends within the 32-bit range.
constexpr dim_t kLargestHistogramSlice = (dim_t(1) << 31) - 4097;

// The histogram in 256 bins over [0, 255] of u8 sevens: views of the first
// 2^31 - 8193 elements and of the largest slice count every value in bin 7
// and nothing elsewhere (a count whose last piece of the slice went missing
// shows as a short bin 7); the whole array, one element larger, is refused
// with QL_ERR_INVALID_SIZE. The sevens come from the host: a fused kernel
// refuses to write that many.
inline void expectHistogramNear32Bits() {
    const dim_t n = kLargestHistogramSlice + 1;
    ql_array sevens = nullptr;
    {
        const std::vector<unsigned char> host(static_cast<size_t>(n), 7);
        ASSERT_EQ(QL_SUCCESS, ql_create_array(&sevens, host.data(), 1, &n, u8)) << lastError();
    }
    for (const dim_t len : {(dim_t(1) << 31) - 8193, kLargestHistogramSlice}) {
        SCOPED_TRACE(len);
        const ql_seq first = {0, double(len - 1), 1};
        ql_array slice = nullptr, hist = nullptr;
        EXPECT_EQ(QL_SUCCESS, ql_index(&slice, sevens, 1, &first)) << lastError();
        EXPECT_EQ(QL_SUCCESS, ql_histogram(&hist, slice, 256, 0.0, 255.0)) << lastError();
        if (hist) {
            std::vector<unsigned> bins(256, 0);
            EXPECT_EQ(QL_SUCCESS, ql_get_data_ptr(bins.data(), hist));
            unsigned long long elsewhere = 0;
            for (int b = 0; b < 256; ++b) elsewhere += b == 7 ? 0 : bins[size_t(b)];
            EXPECT_EQ(static_cast<unsigned>(len), bins[7]);
            EXPECT_EQ(0u, elsewhere);
            EXPECT_EQ(QL_SUCCESS, ql_release_array(hist));
        }
        if (slice) {
            EXPECT_EQ(QL_SUCCESS, ql_release_array(slice));
        }
    }
    ql_array hist = nullptr;
    EXPECT_EQ(QL_ERR_INVALID_SIZE, ql_histogram(&hist, sevens, 256, 0.0, 255.0));
    EXPECT_NE(std::string::npos, lastError().find("fewer than 2^31"));
    EXPECT_EQ(nullptr, hist);
    EXPECT_EQ(QL_SUCCESS, ql_release_array(sevens));
}

}  // namespace qltest
