#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/file_error.h"
#include "platform/file_io.h"
#include "platform/injected_faults.h"
#include "platform/posix_io.h"

namespace platform {

namespace {

// Largest transfer of one read or write call that Linux carries out whole.
constexpr std::int64_t kMaxTransfer = 0x7FFFF000;

constexpr const char* kInUseText = "the file is in use by another open of it";

void FailWithErrno(int error) { FailWith(std::strerror(error)); }

// The files open as input, by identity: what an output file is checked
// against, with or without locks.
struct HeldInput {
    int fd;
    dev_t device;
    ino_t inode;
};
std::mutex g_heldMutex;
std::vector<HeldInput> g_heldInputs;

void HoldInput(int fd, const struct stat& status) {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    g_heldInputs.push_back({fd, status.st_dev, status.st_ino});
}

void ReleaseInput(int fd) {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    std::erase_if(g_heldInputs, [fd](const HeldInput& held) { return held.fd == fd; });
}

bool IsHeldInput(const struct stat& status) {
    const std::lock_guard<std::mutex> guard(g_heldMutex);
    return std::any_of(g_heldInputs.begin(), g_heldInputs.end(), [&](const HeldInput& held) {
        return held.device == status.st_dev && held.inode == status.st_ino;
    });
}

enum class Lock { Taken, Unsupported, Refused };

// Takes a lock of the given type over the whole file for this open file
// description, without waiting. A file system without such locks answers
// ENOLCK or EINVAL; the caller then relies on the files' identity.
Lock LockWholeFile(int fd, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however long the file grows
    int error = Faults().lockError;
    if (error == 0 && fcntl(fd, F_OFD_SETLK, &lock) != 0) error = errno;
    if (error == 0) return Lock::Taken;
    if (error == ENOLCK || error == EINVAL) return Lock::Unsupported;
    if (error == EAGAIN || error == EACCES)
        FailWith(kInUseText);
    else
        FailWithErrno(error);
    return Lock::Refused;
}

// Opens without waiting (a FIFO without a peer would block the open),
// then makes the descriptor blocking again for the transfers.
int OpenWithoutWaiting(const std::string& path, int flags, mode_t mode = 0) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) {
        FailWithErrno(errno);
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        FailWithErrno(errno);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool PathExists(const std::string& path) {
    ClearFileError();
    struct stat status;
    if (stat(path.c_str(), &status) == 0) return true;
    if (errno != ENOENT) FailWithErrno(errno);  // a cause other than absence
    return false;
}

int OpenInputFile(const std::string& path, bool readWrite) {
    ClearFileError();
    const int fd = OpenWithoutWaiting(path, readWrite ? O_RDWR : O_RDONLY);
    if (fd < 0) return -1;
    struct stat status;
    bool usable = fstat(fd, &status) == 0;
    if (!usable) {
        FailWithErrno(errno);
    } else if (!S_ISREG(status.st_mode)) {
        usable = false;
        if (S_ISDIR(status.st_mode))
            FailWithErrno(EISDIR);
        else
            FailWith("not a regular file");
    } else {
        // A shared lock: other readers may hold one too, a writer cannot.
        usable = LockWholeFile(fd, F_RDLCK) != Lock::Refused;
    }
    if (!usable) {
        close(fd);
        return -1;
    }
    HoldInput(fd, status);
    return fd;
}

int CreateOutputFile(const std::string& path) {
    ClearFileError();
    const int fd = OpenWithoutWaiting(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) return -1;
    // Checked and locked before it is truncated: when the name reaches a
    // file that is held as input (a link to it), the file stays intact.
    // A device (such as /dev/null) has nothing to truncate.
    struct stat status;
    bool usable = fstat(fd, &status) == 0;
    if (!usable) {
        FailWithErrno(errno);
    } else if (IsHeldInput(status)) {
        usable = false;
        FailWith(kInUseText);
    } else if (LockWholeFile(fd, F_WRLCK) == Lock::Refused) {
        usable = false;
    } else if (S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0) {
        usable = false;
        FailWithErrno(errno);
    }
    if (!usable) {
        close(fd);
        return -1;
    }
    return fd;
}

std::int64_t FileSize(int fd) {
    ClearFileError();
    struct stat status;
    if (fstat(fd, &status) != 0) {
        FailWithErrno(errno);
        return -1;
    }
    return status.st_size;
}

bool SeekTo(int fd, std::int64_t offset) {
    ClearFileError();
    if (lseek(fd, offset, SEEK_SET) == offset) return true;
    FailWithErrno(errno);
    return false;
}

std::int64_t ReadFully(int fd, std::uint8_t* buffer, std::int64_t count) {
    ClearFileError();
    InjectedFaults& faults = Faults();
    std::int64_t done = 0;
    while (done < count) {
        if (faults.beforeRead) faults.beforeRead(fd);
        if (faults.readsBeforeFailure == 0) {
            FailWithErrno(EIO);
            return -1;
        }
        if (faults.readsBeforeFailure > 0) --faults.readsBeforeFailure;
        const std::int64_t step = std::min(count - done, kMaxTransfer);
        const ssize_t got = ReadSome(fd, buffer + done, static_cast<std::size_t>(step));
        if (got < 0) {
            FailWithErrno(errno);
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::int64_t WriteFully(int fd, const std::uint8_t* buffer, std::int64_t count) {
    ClearFileError();
    std::int64_t done = 0;
    while (done < count) {
        const std::int64_t step = std::min(count - done, kMaxTransfer);
        const ssize_t put = WriteSome(fd, buffer + done, static_cast<std::size_t>(step));
        if (put < 0) {
            FailWithErrno(errno);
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

void DiscardOutputFile(int fd, const std::string& path) {
    struct stat open;
    if (fd < 0 || fstat(fd, &open) != 0 || !S_ISREG(open.st_mode)) return;
    // Emptied first: another hard link to the file keeps no partial data.
    if (ftruncate(fd, 0) != 0) {
        // The name is still removed below; the run reports its failure.
    }
    struct stat named;
    if (lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_dev == open.st_dev &&
        named.st_ino == open.st_ino)
        unlink(path.c_str());
}

void CloseFile(int fd) {
    if (fd < 0) return;
    ReleaseInput(fd);
    close(fd);
}

}  // namespace platform
