// The tasks a process can surely still start, from the limits the system
// shows: the least room under each, and none where the user's own count
// cannot be bounded.
#include <core/task_room.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

namespace {

using common::kNoTaskLimit;

TEST(TaskRoom, IsTheLeastRoomUnderTheLimitsThatApply) {
    const struct {
        const char *label;
        common::TaskReadings readings;
        unsigned long long room;
    } cases[] = {
        {"no limit", {500, kNoTaskLimit, kNoTaskLimit, kNoTaskLimit}, kNoTaskLimit},
        {"the system's", {500, 32768, kNoTaskLimit, kNoTaskLimit}, 32268},
        {"the user's, bounded by the system's count", {500, 32768, 4096, kNoTaskLimit}, 3596},
        {"the user's at the system's count: not sure", {500, 32768, 500, kNoTaskLimit}, 0},
        {"a group's", {500, 32768, 4096, 7}, 7},
        {"a group at its limit", {500, 32768, kNoTaskLimit, 0}, 0},
        {"no count of the system's tasks", {kNoTaskLimit, kNoTaskLimit, kNoTaskLimit, 100}, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(c.room, common::sureTaskRoom(c.readings)) << c.label;
}

// A control-group tree in a temporary folder: the unified hierarchy with a
// limit of 100 tasks on /a (40 running) and none on /a/b; the pids
// controller's own hierarchy with a limit of 50 on /x (10 running), one on
// /x/y lowered to 5 below its 8 running tasks, and one on /z whose count
// cannot be read.
class TaskGroupTree {
  public:
    TaskGroupTree() {
        char name[] = "/tmp/ql_task_groups_XXXXXX";
        root_ = mkdtemp(name) ? name : "";
        if (root_.empty()) return;
        std::filesystem::create_directories(root_ + "/unified/a/b");
        std::filesystem::create_directories(root_ + "/pids/x/y");
        std::filesystem::create_directories(root_ + "/pids/z");
        write("/unified/a/pids.max", "100\n");
        write("/unified/a/pids.current", "40\n");
        write("/unified/a/b/pids.max", "max\n");
        write("/unified/a/b/pids.current", "12\n");
        write("/pids/x/pids.max", "50\n");
        write("/pids/x/pids.current", "10\n");
        write("/pids/x/y/pids.max", "5\n");
        write("/pids/x/y/pids.current", "8\n");
        write("/pids/z/pids.max", "30\n");
    }
    ~TaskGroupTree() {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    bool ok() const { return !root_.empty(); }
    unsigned long long room(const std::string &membership) const {
        return common::controlGroupTaskRoom(membership, root_ + "/unified", root_ + "/pids");
    }

  private:
    void write(const char *file, const char *text) { std::ofstream(root_ + file) << text; }
    std::string root_;
};

TEST(TaskRoom, ControlGroupRoomIsTheLeastOfTheGroupsAndTheirParents) {
    TaskGroupTree tree;
    ASSERT_TRUE(tree.ok());
    const struct {
        const char *membership;
        unsigned long long room;
    } cases[] = {
        {"0::/a/b\n", 60},                  // from the parent
        {"0::/a\n", 60},                    // its own
        {"0::/elsewhere\n", kNoTaskLimit},  // no group files: none
        {"5:pids:/x\n", 40},                // the controller's own hierarchy
        {"5:cpu,pids:/x\n", 40},            // the controller among others
        {"5:cpu:/x\n", kNoTaskLimit},       // another controller's group
        {"0::/a/b\n5:pids:/x\n", 40},       // the least of both hierarchies
        {"5:pids:/x/y\n", 0},               // a limit lowered below the count
        {"5:pids:/z\n", 0},                 // a limit whose count cannot be read
    };
    for (const auto &c : cases) EXPECT_EQ(c.room, tree.room(c.membership)) << c.membership;
}

}  // namespace
