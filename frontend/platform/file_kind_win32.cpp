// Windows: the file is opened for no access at all (which neither reads
// nor conflicts with another opener's share modes) and asked its type: a
// disk file or folder, a pipe, or a character device such as NUL or CON.
#include <windows.h>

#include "platform/error_text_win32.h"
#include "platform/file_error.h"
#include "platform/file_kind.h"
#include "platform/system_path_win32.h"

namespace platform {

std::optional<FileKind> KindOf(const std::string& path, std::uint64_t& size) {
    ClearFileError();
    // Backup semantics open a folder too.
    HANDLE file = CreateFileW(SystemPath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FailWith(ErrorText(GetLastError()));
        return std::nullopt;
    }
    std::optional<FileKind> kind = FileKind::Device;
    size = 0;
    switch (GetFileType(file)) {
        case FILE_TYPE_PIPE:
            kind = FileKind::Fifo;
            break;
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION info = {};
            if (!GetFileInformationByHandle(file, &info)) {
                FailWith(ErrorText(GetLastError()));
                kind.reset();
            } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                kind = FileKind::Folder;
            } else {
                kind = FileKind::Regular;
                size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
            }
            break;
        }
        default:
            break;
    }
    CloseHandle(file);
    return kind;
}

}  // namespace platform
