#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "system_folders.h"

namespace forgeinstaller {

namespace {

std::string underRoot(const std::string& root, const std::string& folder) {
    if (isRealRoot(root)) return folder;
    std::string prefix = root;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix + folder;
}

}  // namespace

// By identity, not by spelling: "//", "/.", "/usr/.." and a link to / all
// name the system's root. A root that does not exist yet is a staging root.
bool isRealRoot(const std::string& root) {
    if (root.empty()) return true;
    struct stat given, system;
    return stat(root.c_str(), &given) == 0 && stat("/", &system) == 0 &&
           given.st_dev == system.st_dev && given.st_ino == system.st_ino;
}

// The installer is a 64-bit program: two folders.
SystemFolders knownSystemFolders(const std::string& root) {
    return {underRoot(root, "/usr/local/lib/x86_64-linux-gnu"),
            underRoot(root, "/usr/local/lib/i386-linux-gnu")};
}

std::string programPath() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

std::string programFolder() {
    const std::string executable = programPath();
    return executable.substr(0, executable.find_last_of('/'));
}

}  // namespace forgeinstaller
