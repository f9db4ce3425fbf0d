/*
 * Checks or creates the data folder and reports failures in the result, with a message that names
 * the path.
 */
#include "platform/DataDir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace platform {

DataDirResult prepareDataDir(const std::string& path) {
    DataDirResult r;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            r.error = "data folder " + path + " is not a folder";
            return r;
        }
        r.ok = true;
        // Mode 0775 has the group write bit and warns, 0755 does not; ok stays true either way.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            r.warning = "data folder " + path + " can be written by other users; the game's files in it stay private (0600)";
        return r;
    }
    if (errno != ENOENT) {
        r.error = "cannot use data folder " + path + ": " + std::strerror(errno);
        return r;
    }
    // Missing parents are created too, but only the last folder gets 0700.
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        r.error = "cannot create data folder " + path + ": " + ec.message();
        return r;
    }
    ::chmod(path.c_str(), 0700);
    r.ok = r.created = true;
    return r;
}

}  // namespace platform
