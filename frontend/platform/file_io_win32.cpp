// Windows: files opened with CreateFileW and share modes, handed to the
// runners as C run-time descriptors. The share modes are what keeps a run
// from writing into its own input under another name: the input is opened
// with writing denied to every other opener, so opening the output through
// a hard link to it, or through any other name of it, fails before
// anything is truncated.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform/error_text_win32.h"
#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/injected_faults.h"
#include "platform/system_path_win32.h"
#include "text/wide_text.h"

namespace platform {

namespace {

// Largest transfer of one ReadFile or WriteFile call.
constexpr std::int64_t kMaxTransfer = 0x40000000;

void FailWithError(DWORD error) { FailWith(ErrorText(error)); }

void FailWithLastError() { FailWithError(GetLastError()); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor that owns the handle; the handle is closed on failure.
int DescriptorOf(HANDLE file, int flags) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags | _O_BINARY);
    if (fd < 0) {
        FailWith("no descriptor is free");
        CloseHandle(file);
    }
    return fd;
}

}  // namespace

bool PathExists(const std::string& path) {
    ClearFileError();
    if (GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    // A cause other than absence.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) FailWithError(error);
    return false;
}

int OpenInputFile(const std::string& path, bool readWrite) {
    ClearFileError();
    const DWORD access = GENERIC_READ | (readWrite ? GENERIC_WRITE : 0);
    // Other openers may read, none may write. A folder cannot be opened
    // this way.
    HANDLE file = CreateFileW(SystemPath(path).c_str(), access, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FailWithLastError();
        return -1;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a pipe or a device
        FailWith("not a regular file");
        CloseHandle(file);
        return -1;
    }
    return DescriptorOf(file, readWrite ? _O_RDWR : _O_RDONLY);
}

int CreateOutputFile(const std::string& path) {
    ClearFileError();
    // Opened first and emptied only once it is held: the open fails on a
    // file that the input holds, which then stays intact. The right to
    // delete lets a failed run remove the file through this very handle.
    HANDLE file = CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FailWithLastError();
        return -1;
    }
    if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
        FailWithLastError();
        CloseHandle(file);
        return -1;
    }
    return DescriptorOf(file, _O_WRONLY);
}

std::int64_t FileSize(int fd) {
    ClearFileError();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(HandleOf(fd), &size)) {
        FailWithLastError();
        return -1;
    }
    return size.QuadPart;
}

bool SeekTo(int fd, std::int64_t offset) {
    ClearFileError();
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    if (SetFilePointerEx(HandleOf(fd), distance, nullptr, FILE_BEGIN)) return true;
    FailWithLastError();
    return false;
}

std::int64_t ReadFully(int fd, std::uint8_t* buffer, std::int64_t count) {
    ClearFileError();
    InjectedFaults& faults = Faults();
    HANDLE file = HandleOf(fd);
    std::int64_t done = 0;
    while (done < count) {
        if (faults.beforeRead) faults.beforeRead(fd);
        if (faults.readsBeforeFailure == 0) {
            FailWithError(ERROR_READ_FAULT);
            return -1;
        }
        if (faults.readsBeforeFailure > 0) --faults.readsBeforeFailure;
        const std::int64_t step = std::min(count - done, kMaxTransfer);
        DWORD got = 0;
        if (!ReadFile(file, buffer + done, static_cast<DWORD>(step), &got, nullptr)) {
            FailWithLastError();
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t WriteFully(int fd, const std::uint8_t* buffer, std::int64_t count) {
    ClearFileError();
    HANDLE file = HandleOf(fd);
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t step = std::min(count - done, kMaxTransfer);
        DWORD put = 0;
        if (!WriteFile(file, buffer + done, static_cast<DWORD>(step), &put, nullptr)) {
            FailWithLastError();
            return done > 0 ? done : -1;
        }
        if (put == 0) {
            FailWith("nothing could be written");
            break;
        }
        done += put;
    }
    return done;
}

void DiscardOutputFile(int fd, const std::string& /*path*/) {
    if (fd < 0) return;
    HANDLE file = HandleOf(fd);
    if (GetFileType(file) != FILE_TYPE_DISK) return;
    // Emptied first, so another hard link to it keeps no partial data, then
    // deleted through the open handle when it closes: the name this run
    // opened, whatever it leads to by then.
    LARGE_INTEGER start = {};
    if (SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) SetEndOfFile(file);
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

void CloseFile(int fd) {
    if (fd >= 0) _close(fd);
}

}  // namespace platform
