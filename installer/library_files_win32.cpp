// The Windows side of library_files.h: the file copy, delete and attribute
// calls of the Windows API, on UTF-16 paths.
//
// A replacement goes through a temporary in the target's folder that is
// then moved over the target, so the target is never missing or half
// written. Windows refuses to replace or delete a DLL that a process has
// loaded; then the move fails, the temporary is deleted, the old file stays
// and the caller reports the failure.
#include <windows.h>

#include <string>

#include "library_files.h"
#include "platform/error_text_win32.h"
#include "platform/system_path_win32.h"

namespace forgeinstaller {

namespace {

thread_local std::string t_lastError;

// Records the cause of the failure at hand and fails.
bool failed(DWORD error) {
    t_lastError = platform::ErrorText(error);
    return false;
}

bool isAbsence(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// "<folder>\~<name>.<process>-<attempt>.tmp" beside target.
std::wstring temporaryBeside(const std::wstring& target, unsigned attempt) {
    const std::size_t separator = target.find_last_of(L"\\/");
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    return target.substr(0, nameStart) + L"~" + target.substr(nameStart) + L"." +
           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
}

}  // namespace

std::string lastErrorText() { return t_lastError; }

SourceCheck checkSource(const std::string& path) {
    const std::wstring wide = platform::SystemPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {SourceState::Missing, path + ": " + platform::ErrorText(GetLastError())};
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return {SourceState::NotRegular, path + ": a folder"};
    // Opened as the copy opens it; a link to nothing is a missing file.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return {isAbsence(error) ? SourceState::Missing : SourceState::Unreadable,
                path + ": " + platform::ErrorText(error)};
    }
    CloseHandle(file);
    return {};
}

// A library that a running program has loaded cannot be opened for
// writing, nor replaced: found here, before anything is copied.
std::optional<std::string> targetProblem(const std::string& target) {
    const std::wstring wide = platform::SystemPath(target);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;  // nothing to replace yet
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return target + ": a folder";
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return target + ": " + platform::ErrorText(GetLastError());
    CloseHandle(file);
    return std::nullopt;
}

// Windows has no package manager that would provide the library.
std::optional<std::string> packageProviding(const std::string&) { return std::nullopt; }

bool fileExists(const std::string& path) {
    return GetFileAttributesW(platform::SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder (or a link to one) in place of a library; Windows names no FIFO
// or device inside a folder.
bool isNonRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(platform::SystemPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

bool replaceFile(const std::string& source, const std::string& target) {
    const std::wstring from = platform::SystemPath(source);
    const std::wstring to = platform::SystemPath(target);
    std::wstring temporary;
    // Never overwrite a file that is not ours: a name already taken gets the
    // next attempt number.
    for (unsigned attempt = 0;; ++attempt) {
        if (attempt == 100) return failed(ERROR_FILE_EXISTS);
        temporary = temporaryBeside(to, attempt);
        if (CopyFileW(from.c_str(), temporary.c_str(), TRUE)) break;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // The name was free, so whatever a failed copy left there (a
            // full disk midway) is ours to remove.
            DeleteFileW(temporary.c_str());
            return failed(error);
        }
    }
    // The copy takes the source's attributes; a read-only or hidden library
    // in lib\ must not become a system file that cannot be replaced or
    // deleted later.
    const bool replaced = SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                          MoveFileExW(temporary.c_str(), to.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        return failed(error);
    }
    return true;
}

bool removeFile(const std::string& path) {
    return DeleteFileW(platform::SystemPath(path).c_str()) != 0 || failed(GetLastError());
}

// Windows searches the system folders directly; it keeps no cache to renew.
void refreshLoaderCache() {}

// Windows finds a DLL by its file name: there is no second name to keep.
std::string loaderName(const std::string& path) { return path; }

bool linkLoaderName(const std::string&) { return true; }

bool unlinkLoaderName(const std::string&) { return true; }

}  // namespace forgeinstaller
