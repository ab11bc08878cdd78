// The control groups a process belongs to, as folders of the hierarchies
// mounted on the system, for reading their limits.
#pragma once

#include <string>
#include <vector>

namespace common {

struct ControlGroupFolder {
    std::string path;
    bool unified;  // in the unified hierarchy, whose files are named as v2 names them
};

// The folders of the groups that membership (the text of /proc/self/cgroup)
// names in the unified hierarchy mounted at unified and in the hierarchy of
// controller mounted at own, each followed by the groups above it up to its
// hierarchy's root. A group namespace shows a process its own group as the
// root, so the root's folder is named too.
std::vector<ControlGroupFolder> controlGroupFolders(const std::string &membership,
                                                    const std::string &controller,
                                                    const std::string &unified,
                                                    const std::string &own);

// The whole text of file; empty when it cannot be read.
std::string fileText(const std::string &file);

}  // namespace common
