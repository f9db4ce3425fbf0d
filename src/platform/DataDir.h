#pragma once
#include <string>

namespace platform {

// The data folder named on the command line (or the platform's default). A folder the game
// creates is made private (0700); an existing folder is used as it is, since it may be shared
// on purpose (a 1777 folder keeps its sticky bit), and only a warning says when other users can
// write into it.
struct DataDirResult {
    bool ok = false;
    bool created = false;
    std::string error;    // when !ok
    std::string warning;  // "" when nothing is worth saying
};

DataDirResult prepareDataDir(const std::string& path);

}  // namespace platform
