#include <sys/stat.h>
#include <unistd.h>

#include "platform/same_file.h"

namespace platform {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsStandardOutput(const std::string& name) {
    struct stat named;
    struct stat output;
    if (stat(name.c_str(), &named) != 0 || fstat(STDOUT_FILENO, &output) != 0) return false;
    return named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}

}  // namespace platform
