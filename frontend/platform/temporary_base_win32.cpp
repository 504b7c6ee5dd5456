#include <windows.h>

#include <string>

#include "platform/system_path_win32.h"
#include "platform/temporary_base.h"
#include "text/wide_text.h"

namespace platform {

std::string TemporaryBase() {
    // MAX_PATH + 1 characters is the most GetTempPathW returns.
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) return ".";
    std::wstring base(buffer, length);
    // "C:\" keeps its backslash: without it the name means the drive's
    // current folder.
    if (base.size() > 3 && base.back() == L'\\') base.pop_back();
    return text::Narrow(base);
}

const char* TemporaryBaseSetting() { return "TMP"; }

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ProcessIsGone(long id) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    // A process that has ended but whose handle someone still holds.
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool IsOwnFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::optional<std::uint64_t> FreeBytes(const std::string& path) {
    ULARGE_INTEGER available = {};
    // The folder's own name: a quota or a mounted volume below the drive's
    // root counts.
    std::wstring folder = SystemPath(path);
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace platform
