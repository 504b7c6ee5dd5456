#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_error.h"
#include "platform/file_kind.h"

namespace platform {

std::optional<FileKind> KindOf(const std::string& path, std::uint64_t& size) {
    ClearFileError();
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        FailWith(std::strerror(errno));
        return std::nullopt;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    if (S_ISREG(status.st_mode)) return FileKind::Regular;
    if (S_ISDIR(status.st_mode)) return FileKind::Folder;
    if (S_ISFIFO(status.st_mode)) return FileKind::Fifo;
    if (S_ISSOCK(status.st_mode)) return FileKind::Socket;
    return FileKind::Device;
}

}  // namespace platform
