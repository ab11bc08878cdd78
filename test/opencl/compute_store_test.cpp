// The programs Boost.Compute builds, kept in the program store: a thread
// with an empty Boost.Compute cache (as in a new process) gets them back
// from their binaries, and damaged or refused files leave the builds to
// Boost.Compute with the same results.
#include "opencl_test_util.hpp"

#include <kernel/compute_run.hpp>
#include <kernel/compute_store.hpp>
#include <platform.hpp>
#include <program_store.hpp>

#include <boost/compute/algorithm/copy.hpp>
#include <boost/compute/algorithm/sort.hpp>
#include <boost/compute/algorithm/transform.hpp>
#include <boost/compute/container/vector.hpp>
#include <boost/compute/lambda.hpp>
#include <boost/compute/utility/program_cache.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <unistd.h>
#include <vector>

using namespace opencl;
namespace bc = boost::compute;

namespace {

std::vector<std::string> binFiles(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() == 36 && name.substr(32) == ".bin") out.push_back(name);
        }
        closedir(d);
    }
    return out;
}

store::Digest digestOfFile(const std::string &name) {
    return store::Digest{std::stoull(name.substr(0, 16), nullptr, 16),
                         std::stoull(name.substr(16, 16), nullptr, 16)};
}

size_t cachedPrograms() {
    return bc::program_cache::get_global_cache(bc::context(activeContext()(), true))->size();
}

// Runs f on a thread of its own: Boost.Compute's program cache and the
// store's record of what it restored start empty there.
template <typename F>
void onFreshThread(F &&f) {
    std::thread t(f);
    t.join();
}

// Each test's own program store in a temporary folder, removed after it,
// and the data its Boost.Compute calls sort and double, with their results.
class ComputeProgramStore : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/ql_compute_store_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        dir = name;
        use.reset(new ocltest::ScopedEnv("QL_OPENCL_PROGRAM_CACHE", dir.c_str()));
        host.resize(1000);
        for (size_t i = 0; i < host.size(); i++) host[i] = float((i * 7919) % 1009) - 500.f;
        sorted = doubled = host;
        std::sort(sorted.begin(), sorted.end());
        for (float &v : doubled) v *= 2.f;
    }

    void TearDown() override {
        use.reset();
        if (dir.empty()) return;
        for (const std::string &file : binFiles(dir)) std::remove((dir + "/" + file).c_str());
        rmdir(dir.c_str());
    }

    std::string dir;
    std::unique_ptr<ocltest::ScopedEnv> use;
    std::vector<float> host, sorted, doubled, got;
};

}  // namespace

TEST_F(ComputeProgramStore, ProgramsComeBackFromTheStore) {
    const std::vector<float> &want = sorted;
    auto work = [&](bc::command_queue &queue) {
        bc::vector<float> v(host.begin(), host.end(), queue);
        bc::sort(v.begin(), v.end(), queue);
        got.assign(host.size(), 0.f);
        bc::copy(v.begin(), v.end(), got.begin(), queue);
    };
    const char *site = typeid(work).name();

    size_t built = 0;
    onFreshThread([&] {
        kernel::runCompute(work);
        built = cachedPrograms();
    });
    EXPECT_EQ(want, got);
    ASSERT_GT(built, 0u);
    const std::vector<std::string> kept = binFiles(dir);
    EXPECT_EQ(built + 1, kept.size());  // the binaries and their list

    // Restored before the work runs, and nothing built or kept anew.
    onFreshThread([&] {
        EXPECT_EQ(0u, cachedPrograms());
        kernel::restoreComputePrograms(site);
        EXPECT_EQ(built, cachedPrograms());
        got.clear();
        kernel::runCompute(work);
        EXPECT_EQ(built, cachedPrograms());
    });
    EXPECT_EQ(want, got);
    EXPECT_EQ(kept, binFiles(dir));

    // Binaries that pass the store's checks but that the device refuses,
    // then files that fail them: Boost.Compute builds from source.
    struct Damage {
        const char *what;
        bool keepsHeader;
    };
    for (const Damage d : {Damage{"refused binaries", true}, Damage{"damaged files", false}}) {
        for (const std::string &file : binFiles(dir)) {
            const store::Digest digest = digestOfFile(file);
            const std::vector<unsigned char> bytes = store::load(dir, digest);
            // The list names Boost.Compute's cache keys; binaries do not.
            const bool isList =
                std::string(bytes.begin(), bytes.end()).find("__boost_") != std::string::npos;
            if (d.keepsHeader && isList) continue;
            if (d.keepsHeader) {
                store::save(dir, digest, std::vector<unsigned char>(64, 0x5a));
            } else {
                std::FILE *f = std::fopen((dir + "/" + file).c_str(), "r+b");
                ASSERT_NE(nullptr, f);
                std::fseek(f, 30, SEEK_SET);
                std::fputc(0x33, f);
                std::fclose(f);
            }
        }
        onFreshThread([&] {
            kernel::restoreComputePrograms(site);
            EXPECT_EQ(0u, cachedPrograms()) << d.what;
            got.clear();
            kernel::runCompute(work);
        });
        EXPECT_EQ(want, got) << d.what;
    }
}

// A site whose calls need different programs per variant: a later thread's
// first call of a variant gets back what that variant used, and a variant
// without a list of its own everything the site kept.
TEST_F(ComputeProgramStore, VariantsRestoreWhatTheyUsed) {
    bool sorting = true;
    auto work = [&](bc::command_queue &queue) {
        bc::vector<float> v(host.begin(), host.end(), queue);
        if (sorting) {
            bc::sort(v.begin(), v.end(), queue);
        } else {
            using bc::lambda::_1;
            bc::transform(v.begin(), v.end(), v.begin(), _1 * 2.f, queue);
        }
        got.assign(host.size(), 0.f);
        bc::copy(v.begin(), v.end(), got.begin(), queue);
    };
    const char *site = typeid(work).name();
    const auto run = [&](bool sort, const char *variant) {
        sorting = sort;
        got.clear();
        kernel::runCompute(variant, work);
        EXPECT_EQ(sort ? sorted : doubled, got) << variant;
    };

    size_t sortPrograms = 0, bothPrograms = 0;
    onFreshThread([&] {
        run(true, "sort");
        sortPrograms = cachedPrograms();
        run(false, "double");
        run(true, "sort");
        bothPrograms = cachedPrograms();
    });
    ASSERT_GT(sortPrograms, 0u);
    ASSERT_GT(bothPrograms, sortPrograms);

    struct Case {
        const char *variant;
        bool sort;
        size_t *restored;
    };
    for (const Case c : {Case{"sort", true, &sortPrograms}, Case{"unseen", true, &bothPrograms}}) {
        onFreshThread([&] {
            kernel::restoreComputePrograms(site, c.variant);
            EXPECT_EQ(*c.restored, cachedPrograms()) << c.variant;
            run(c.sort, c.variant);
            EXPECT_EQ(*c.restored, cachedPrograms()) << c.variant;  // nothing built
        });
    }
    // The transform's variant needs fewer programs than the whole site.
    onFreshThread([&] {
        kernel::restoreComputePrograms(site, "double");
        EXPECT_GT(bothPrograms, cachedPrograms());
        EXPECT_LT(0u, cachedPrograms());
        run(false, "double");
    });

    // Lists cut short are not trusted, the variant's or the site's: the
    // call builds from source with the same result.
    for (const std::string &file : binFiles(dir)) {
        const std::vector<unsigned char> bytes = store::load(dir, digestOfFile(file));
        if (std::string(bytes.begin(), bytes.end()).find("__boost_") == std::string::npos) continue;
        store::save(dir, digestOfFile(file),
                    std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
    }
    onFreshThread([&] {
        kernel::restoreComputePrograms(site, "sort");
        EXPECT_EQ(0u, cachedPrograms());
        run(true, "sort");
    });
}

// Calls of a group: a later thread that opens the group gets back what all
// of its calls used before the first runs; a group with a call that cannot
// name its programs, or that ends in an exception, keeps no list.
TEST_F(ComputeProgramStore, GroupsRestoreTheProgramsOfAllTheirCalls) {
    auto sortWork = [&](bc::command_queue &queue) {
        bc::vector<float> v(host.begin(), host.end(), queue);
        bc::sort(v.begin(), v.end(), queue);
        got.assign(host.size(), 0.f);
        bc::copy(v.begin(), v.end(), got.begin(), queue);
    };
    auto doubleWork = [&](bc::command_queue &queue) {
        using bc::lambda::_1;
        bc::vector<float> v(host.begin(), host.end(), queue);
        bc::transform(v.begin(), v.end(), v.begin(), _1 * 3.f - _1, queue);
        got.assign(host.size(), 0.f);
        bc::copy(v.begin(), v.end(), got.begin(), queue);
    };
    // Both calls, the first with or without a variant.
    const auto runBoth = [&](const char *firstVariant) {
        got.clear();
        kernel::runCompute(firstVariant, sortWork);
        EXPECT_EQ(sorted, got);
        got.clear();
        kernel::runCompute("double", doubleWork);
        EXPECT_EQ(doubled, got);
    };

    size_t used = 0;
    onFreshThread([&] {
        const kernel::ComputeGroup group("both");
        runBoth("sort");
        used = cachedPrograms();
    });
    ASSERT_GT(used, 1u);
    for (int again = 0; again < 2; ++again) {
        onFreshThread([&] {
            const kernel::ComputeGroup group("both");
            EXPECT_EQ(used, cachedPrograms()) << again;  // before any call
            runBoth("sort");
            EXPECT_EQ(used, cachedPrograms()) << again;  // nothing built
        });
    }

    // A call without a variant: the group has no list to keep.
    onFreshThread([&] {
        const kernel::ComputeGroup group("unnamed call");
        runBoth("");
    });
    // An exception leaves the group.
    onFreshThread([&] {
        try {
            const kernel::ComputeGroup group("thrown");
            runBoth("sort");
            throw std::runtime_error("stops the group");
        } catch (const std::runtime_error &) {
        }
    });
    for (const char *group : {"unnamed call", "thrown", "never opened"}) {
        onFreshThread([&] {
            const kernel::ComputeGroup restored(group);
            EXPECT_EQ(0u, cachedPrograms()) << group;
            runBoth("sort");
        });
    }
}
