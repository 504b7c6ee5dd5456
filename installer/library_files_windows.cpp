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

#include "dialog/wide_text.h"
#include "library_files.h"

namespace forgeinstaller {

namespace {

// "<folder>\~<name>.<process>-<attempt>.tmp" beside target.
std::wstring temporaryBeside(const std::wstring& target, unsigned attempt) {
    const std::size_t separator = target.find_last_of(L"\\/");
    const std::size_t nameStart = separator == std::wstring::npos ? 0 : separator + 1;
    return target.substr(0, nameStart) + L"~" + target.substr(nameStart) + L"." +
           std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(attempt) + L".tmp";
}

}  // namespace

bool fileExists(const std::string& path) {
    return GetFileAttributesW(dialog::Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder (or a link to one) in place of a library; Windows names no FIFO
// or device inside a folder.
bool isNonRegularFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(dialog::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

bool replaceFile(const std::string& source, const std::string& target) {
    const std::wstring from = dialog::Wide(source);
    const std::wstring to = dialog::Wide(target);
    std::wstring temporary;
    // Never overwrite a file that is not ours: a name already taken gets the
    // next attempt number.
    for (unsigned attempt = 0;; ++attempt) {
        if (attempt == 100) return false;
        temporary = temporaryBeside(to, attempt);
        if (CopyFileW(from.c_str(), temporary.c_str(), TRUE)) break;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // The name was free, so whatever a failed copy left there (a
            // full disk midway) is ours to remove.
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    // The copy takes the source's attributes; a read-only or hidden library
    // in lib\ must not become a system file that cannot be replaced or
    // deleted later.
    const bool replaced = SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                          MoveFileExW(temporary.c_str(), to.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!replaced) DeleteFileW(temporary.c_str());
    return replaced;
}

bool removeFile(const std::string& path) { return DeleteFileW(dialog::Wide(path).c_str()) != 0; }

// Windows searches the system folders directly; it keeps no cache to renew.
void refreshLoaderCache() {}

// Windows finds a DLL by its file name: there is no second name to keep.
std::string loaderName(const std::string& path) { return path; }

bool linkLoaderName(const std::string&) { return true; }

bool unlinkLoaderName(const std::string&) { return true; }

}  // namespace forgeinstaller
