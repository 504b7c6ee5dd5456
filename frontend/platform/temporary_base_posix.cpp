#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/temporary_base.h"

namespace platform {

std::string TemporaryBase() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir != nullptr && *tmpdir != '\0' ? std::string(tmpdir) : std::string("/tmp");
}

const char* TemporaryBaseSetting() { return "TMPDIR"; }

long CurrentProcessId() { return static_cast<long>(getpid()); }

bool ProcessIsGone(long id) { return kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; }

bool IsOwnFolder(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == geteuid();
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    struct statvfs info;
    if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

}  // namespace platform
