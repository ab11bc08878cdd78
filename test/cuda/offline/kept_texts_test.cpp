// Every kernel text that a run of the host suite kept (QL_JIT_IR_DIR) goes
// through the real toolchain as the library takes it: libNVVM, then the
// link with the fat-binary libraries for sm_75. The directory comes from
// QL_JIT_IR_CHECK_DIR; CI sets it after the host suite has run, elsewhere
// the test is skipped.
#include "offline_link.hpp"

#include <core/err_common.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> keptTexts(const std::string &dir) {
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ll") == 0)
            names.push_back(name.substr(0, name.size() - 3));
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(KeptKernelTexts, EveryTextCompilesAndLinks) {
    const char *dir = std::getenv("QL_JIT_IR_CHECK_DIR");
    if (!dir || !*dir) GTEST_SKIP() << "QL_JIT_IR_CHECK_DIR is not set";
    const std::vector<std::string> kernels = keptTexts(dir);
    ASSERT_FALSE(kernels.empty()) << "no kernel text in " << dir;

    // Programs and link states are independent, so the texts are checked on
    // several threads.
    std::atomic<size_t> next{0};
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    auto work = [&] {
        for (size_t i = next++; i < kernels.size(); i = next++) {
            const std::string &kernel = kernels[i];
            std::string problem;
            try {
                const std::string text = readFile(std::string(dir) + "/" + kernel + ".ll");
                const std::vector<char> image = offline::kernelImage(kernel.c_str(), text);
                if (std::string(image.begin(), image.end()).find(kernel) == std::string::npos)
                    problem = "the image does not define the kernel";
            } catch (const common::QlError &e) {
                problem = e.what();
            }
            if (problem.empty()) continue;
            std::lock_guard<std::mutex> lock(failuresMutex);
            failures.push_back(kernel + ": " + problem);
        }
    };
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread &t : pool) t.join();

    std::sort(failures.begin(), failures.end());
    for (size_t i = 0; i < failures.size() && i < 20; ++i) ADD_FAILURE() << failures[i];
    EXPECT_EQ(failures.size(), 0u) << "of " << kernels.size() << " kernel texts";
    std::printf("%zu kept kernel texts checked\n", kernels.size());
}

}  // namespace
