// The default bound of the freed buffers of a device whose memory is the
// host's: the rule over the host memory the process may use, and the limits
// that this memory is read from.
#include <core/cache_bound.hpp>
#include "common/child_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

constexpr size_t MiB = size_t(1) << 20;
constexpr size_t GiB = size_t(1) << 30;

TEST(CacheBound, IsAShareOfTheUsableMemoryWithAFloor) {
    const struct {
        size_t usable, bound;
    } cases[] = {
        {0, 256 * MiB},          // not known: the floor
        {512 * MiB, 128 * MiB},  // a quarter where the floor is more than that
        {1 * GiB, 256 * MiB},    // the floor is a quarter
        {2 * GiB, 256 * MiB},    // the floor is more than the share
        {4 * GiB, 256 * MiB},    // the share meets the floor
        {8 * GiB, 512 * MiB},    // a sixteenth
        {24 * GiB, 1536 * MiB},  // this machine's kind
        {256 * GiB, 16 * GiB},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.bound, common::cacheBoundFor(c.usable)) << "usable " << c.usable;
}

// A control-group tree in a temporary folder: the unified hierarchy with a
// limit of 3 GiB on /a (and none on /a/b), and the memory controller's
// hierarchy with a limit of 2 GiB at its root (and none on /x).
class GroupTree {
  public:
    GroupTree() {
        char name[] = "/tmp/ql_groups_XXXXXX";
        root_ = mkdtemp(name) ? name : "";
        if (root_.empty()) return;
        std::filesystem::create_directories(root_ + "/unified/a/b");
        std::filesystem::create_directories(root_ + "/memory/x");
        write("/unified/a/b/memory.max", "max\n");
        write("/unified/a/memory.max", "3221225472\n");
        write("/memory/memory.limit_in_bytes", "2147483648\n");
        write("/memory/x/memory.limit_in_bytes", "9223372036854771712\n");
    }
    ~GroupTree() {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    bool ok() const { return !root_.empty(); }
    size_t limit(const std::string &membership) const {
        return common::controlGroupLimit(membership, root_ + "/unified", root_ + "/memory");
    }

  private:
    void write(const char *file, const char *text) { std::ofstream(root_ + file) << text; }
    std::string root_;
};

TEST(CacheBound, ControlGroupLimitsAreTheLeastOfTheGroupsAndTheirParents) {
    GroupTree tree;
    ASSERT_TRUE(tree.ok());
    const struct {
        const char *membership;
        size_t limit;
    } cases[] = {
        {"0::/a/b\n", 3 * GiB},               // from the parent
        {"0::/a\n", 3 * GiB},                 // its own
        {"0::/elsewhere\n", 0},               // no group files: none
        {"0::/a/b\n4:memory:/x\n", 2 * GiB},  // the least of both hierarchies
        {"4:cpu,memory:/x\n", 2 * GiB},       // the memory controller among others
        {"4:memory:/\n", 2 * GiB},            // a group namespace's root
        {"4:cpu:/x\n3:memoryless:/x\n", 0},   // no memory controller
        {"", 0},
        {"no colons\n", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(c.limit, tree.limit(c.membership)) << c.membership;
}

// A child process that lowers its soft limit of `resource` to half of the
// host memory it may use (at most 4 GiB): that limit becomes the usable
// memory, and the default bound follows it.
[[noreturn]] void boundUnderLimit(int resource) {
    const size_t before = common::usableHostMemory();
    qltest::childCheck(before > 0, 1, "no usable memory known");
    const size_t limit = std::min(before, 8 * GiB) / 2;
    rlimit current{};
    qltest::childCheck(getrlimit(resource, &current) == 0, 2, "getrlimit");
    current.rlim_cur = limit;
    qltest::childCheck(setrlimit(resource, &current) == 0, 3, "setrlimit");
    const size_t usable = common::usableHostMemory();
    qltest::childCheck(
        usable == limit, 4,
        std::to_string(usable) + " bytes usable under a limit of " + std::to_string(limit));
    qltest::childCheck(common::defaultCacheBound() == common::cacheBoundFor(limit), 5,
                       std::to_string(common::defaultCacheBound()) + " bytes of bound");
    std::exit(0);
}

TEST(CacheBound, FollowsTheAddressSpaceAndDataLimits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        int resource;
        const char *name;
    } cases[] = {{RLIMIT_AS, "RLIMIT_AS"}, {RLIMIT_DATA, "RLIMIT_DATA"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(boundUnderLimit(c.resource), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
