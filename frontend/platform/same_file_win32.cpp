// Windows: two names reach one file when their full paths are equal but
// for the case of ASCII letters (the system's file names ignore it), or,
// failing that, when both open to the same file (volume serial number and
// file index), so a hard link, a short 8.3 name or a path through a
// junction also name the input.
#include <windows.h>

#include <optional>

#include "platform/full_path.h"
#include "platform/same_file.h"
#include "platform/system_path_win32.h"
#include "text/wide_text.h"

namespace platform {

namespace {

struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;

    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
}

// Opened for its attributes only, beside any other opener; a folder too.
std::optional<FileIdentity> IdentityOf(const std::string& name) {
    HANDLE file = CreateFileW(SystemPath(name).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    const std::optional<FileIdentity> identity = IdentityOf(file);
    CloseHandle(file);
    return identity;
}

// Equal but for the case of ASCII letters.
bool FullPathNamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<FileIdentity> first = IdentityOf(a);
    if (!first) return false;  // a name that reaches no file names no other
    const std::optional<std::string> fullA = FullPathName(a);
    const std::optional<std::string> fullB = FullPathName(b);
    if (fullA && fullB && FullPathNamesEqual(*fullA, *fullB)) return true;
    const std::optional<FileIdentity> second = IdentityOf(b);
    return second && *first == *second;
}

bool IsStandardOutput(const std::string& name) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) return false;
    const std::optional<FileIdentity> named = IdentityOf(name);
    const std::optional<FileIdentity> written = IdentityOf(output);
    return named && written && *named == *written;
}

}  // namespace platform
