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
        {"a group's room not known", {500, 32768, kNoTaskLimit, kNoTaskLimit, true}, 0},
        {"the user's at the system's count, the user's counted",
         {500, 32768, 500, kNoTaskLimit, false, 120},
         380},
        {"the user's counted at the user's limit", {500, 32768, 500, kNoTaskLimit, false, 500}, 0},
        {"the user's counted, a group's less", {500, 32768, 500, 9, false, 120}, 9},
    };
    for (const auto &c : cases) EXPECT_EQ(c.room, common::sureTaskRoom(c.readings)) << c.label;
}

// A control-group tree in a temporary folder: the unified hierarchy with a
// limit of 100 tasks on /a (40 running) and none on /a/b; the pids
// controller's own hierarchy with a limit of 50 on /x (10 running), one on
// /x/y lowered to 5 below its 8 running tasks, and one on /z whose count
// cannot be read. Seen from a control-group namespace (inNamespace), each
// hierarchy's root is a group of the process's own, with limit files ("max")
// as every group but the system's root has.
class TaskGroupTree {
  public:
    explicit TaskGroupTree(bool inNamespace = false) {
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
        if (!inNamespace) return;
        for (const char *root : {"/unified", "/pids"}) {
            write((std::string(root) + "/pids.max").c_str(), "max\n");
            write((std::string(root) + "/pids.current").c_str(), "70\n");
        }
    }
    ~TaskGroupTree() {
        if (!root_.empty()) std::filesystem::remove_all(root_);
    }
    bool ok() const { return !root_.empty(); }
    common::GroupTaskRoom room(const std::string &membership,
                               unsigned long long ownTasks = kEveryTask) const {
        return common::controlGroupTaskRoom(membership, root_ + "/unified", root_ + "/pids",
                                            ownTasks);
    }
    // As many tasks of the process's own as every group counts.
    static constexpr unsigned long long kEveryTask = 1000;

  private:
    void write(const std::string &file, const char *text) { std::ofstream(root_ + file) << text; }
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
    };
    for (const auto &c : cases) {
        const common::GroupTaskRoom found = tree.room(c.membership);
        EXPECT_EQ(c.room, found.room) << c.membership;
        EXPECT_FALSE(found.unknown) << c.membership;
    }
    // A limit whose count cannot be read leaves the room unknown.
    EXPECT_TRUE(tree.room("5:pids:/z\n").unknown);
}

// The room a group leaves is kept for the tasks of its other processes too,
// kSharedTaskMargin at most: /a counts 40 tasks under its limit of 100.
TEST(TaskRoom, ControlGroupRoomKeepsAMarginForTheGroupsOtherProcesses) {
    TaskGroupTree tree;
    ASSERT_TRUE(tree.ok());
    const struct {
        unsigned long long ownTasks, room;
    } cases[] = {
        {40, 60},                             // every task the process's own
        {30, 50},                             // 10 of others
        {0, 60 - common::kSharedTaskMargin},  // 40 of others: the margin
        {1000, 60},                           // more than the count
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.room, tree.room("0::/a/b\n", c.ownTasks).room) << c.ownTasks << " own tasks";
    // /x counts 10 tasks under its limit of 50: the margin is the others'.
    EXPECT_EQ(30u, tree.room("5:pids:/x\n", 0).room);
    EXPECT_EQ(40u, tree.room("5:pids:/x\n", 10).room);
}

// Inside a control-group namespace the root the process sees is a group of
// its own, whose parents' limits it cannot read: the room is unknown, even
// where the groups it sees have room.
TEST(TaskRoom, ControlGroupRoomBehindANamespaceIsUnknown) {
    TaskGroupTree tree(true);
    ASSERT_TRUE(tree.ok());
    for (const char *membership : {"0::/\n", "0::/a/b\n", "5:pids:/\n", "5:pids:/x\n"})
        EXPECT_TRUE(tree.room(membership).unknown) << membership;
    // Another controller's groups say nothing of tasks.
    EXPECT_FALSE(tree.room("5:cpu:/\n").unknown);
}

// The user's tasks, counted in a folder of process folders: the threads of
// the processes whose real user it is, and every task of the system's
// count that the folder does not show.
TEST(TaskRoom, UserTasksAreTheUsersThreadsAndThoseNotShown) {
    char name[] = "/tmp/ql_task_procs_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string proc = name;
    const auto process = [&](const char *pid, const char *uid, const char *threads) {
        std::filesystem::create_directories(proc + "/" + pid);
        std::ofstream(proc + "/" + pid + "/status")
            << "Name:\tworker\nUmask:\t0022\nState:\tS (sleeping)\nTgid:\t" << pid << "\nUid:\t"
            << uid << "\t0\t0\t0\nGid:\t0\t0\t0\t0\nThreads:\t" << threads << "\nSigQ:\t0/1000\n";
    };
    process("1", "0", "1");
    process("17", "1000", "4");
    process("230", "0", "10");
    process("4096", "1000", "1");  // its effective user root (a set-user-id program)
    std::filesystem::create_directories(proc + "/self");        // not a process's number
    std::filesystem::create_directories(proc + "/31");          // ended: no status
    EXPECT_EQ(5u + 4u, common::userTaskBound(1000, proc, 20));  // 16 shown of 20
    EXPECT_EQ(5u, common::userTaskBound(1000, proc, 16));
    EXPECT_EQ(5u, common::userTaskBound(1000, proc, 12));  // started since
    EXPECT_EQ(11u + 4u, common::userTaskBound(0, proc, 20));
    EXPECT_EQ(4u, common::userTaskBound(1001, proc, 20));
    EXPECT_EQ(kNoTaskLimit, common::userTaskBound(1000, proc, kNoTaskLimit));
    EXPECT_EQ(kNoTaskLimit, common::userTaskBound(1000, proc + "/none", 20));
    std::filesystem::remove_all(proc);
}

}  // namespace
