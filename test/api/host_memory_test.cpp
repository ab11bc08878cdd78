// Host memory that runs out inside a call: under an address-space limit a
// text or a file buffer that cannot be allocated is refused with
// QL_ERR_OUT_OF_MEMORY and a text that says so, and the process goes on.
// Each case runs in a child process of its own, whose limit ends with it.
#include "api_test_util.hpp"

#include <ql/io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace apitest;

// The process's address space in bytes (from /proc/self/statm).
size_t addressSpace() {
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (statm) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return size_t(pages) * size_t(sysconf(_SC_PAGESIZE));
}

// Runs call with the address space limited to what the process has now and
// room bytes more; exits 0 when call refused with 101 and the text names the
// host's memory, 1 otherwise (the text on standard error).
template <typename Call>
[[noreturn]] void refusedUnderLimit(size_t room, Call &&call) {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = addressSpace() + room;
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    const ql_err code = call();
    const std::string text = lastError();
    limit.rlim_cur = limit.rlim_max = RLIM_INFINITY;
    if (code == QL_ERR_OUT_OF_MEMORY && text.find("host memory") != std::string::npos)
        std::_Exit(0);
    std::fprintf(stderr, "code %d, text \"%s\"\n", int(code), text.c_str());
    std::_Exit(1);
}

TEST(HostMemory, CallsThatCannotAllocateAnswerOutOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto textOfFourMillionValues = [] {
        Handle big = hostArray(std::vector<float>(size_t(1) << 22, 1.5f), {dim_t(1) << 22});
        refusedUnderLimit(size_t(1) << 20, [&] {
            char *text = nullptr;
            return ql_array_to_string(&text, "big", big, 6, true);
        });
    };
    EXPECT_EXIT(textOfFourMillionValues(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
