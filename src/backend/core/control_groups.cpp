/*
 * Turns the text of a process's control group membership into the folders that stand for those
 * groups. Each line is split at its colons and matched to one of two hierarchies. A match adds the
 * group's folder and then its ancestors, nearest first, in the order of the lines.
 */
#include "control_groups.hpp"

#include <fstream>
#include <sstream>

namespace common {

namespace {

// Adds the folder of the group at path under root and those of the groups
// above it.
void addGroupAndParents(std::vector<ControlGroupFolder> &folders, const std::string &root,
                        std::string path, bool unified) {
    // With root "/r" and path "/a/b" this adds "/r/a/b", "/r/a" and "/r": the root's folder goes
    // in when the path has become empty, which also ends the loop.
    while (true) {
        folders.push_back({root + path, unified});
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.empty()) break;
        path.erase(slash);
    }
}

}  // namespace

std::vector<ControlGroupFolder> controlGroupFolders(const std::string &membership,
                                                    const std::string &controller,
                                                    const std::string &unified,
                                                    const std::string &own) {
    std::vector<ControlGroupFolder> folders;
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        // hierarchy-id:controllers:path; the unified hierarchy has id 0 and
        // no controllers.
        const size_t first = line.find(':');
        // Only the first two colons divide a line, so a path that itself contains colons stays
        // whole.
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string id = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        // The added commas make the search match whole names: "memory" is found in "cpu,memory"
        // but not in "memory2".
        if (id == "0" && controllers.empty())
            addGroupAndParents(folders, unified, path, true);
        else if (("," + controllers + ",").find("," + controller + ",") != std::string::npos)
            addGroupAndParents(folders, own, path, false);
    }
    return folders;
}

std::string fileText(const std::string &file) {
    std::ifstream in(file);
    std::ostringstream text;
    // Copies up to the end of the stream without asking for a size, since files under /proc report
    // a size of zero.
    text << in.rdbuf();
    return text.str();
}

}  // namespace common
