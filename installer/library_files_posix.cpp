#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "library_files.h"
#include "platform/posix_io.h"

extern char** environ;

namespace forgeinstaller {

namespace {

thread_local std::string t_lastError;

// Records the cause of the failure at hand (errno) and fails.
bool failed() {
    t_lastError = std::strerror(errno);
    return false;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool closeNow() {
        const int fd = fd_;
        fd_ = -1;
        return close(fd) == 0;
    }

private:
    int fd_;
};

// Holds back the signals that end a program while a temporary file exists,
// so that it never stays behind: one that arrives meanwhile is taken again,
// with its old disposition, when the file has been renamed or removed.
// Process-wide, because the toolkit's threads may receive the signal too.
class TerminationDeferred {
public:
    TerminationDeferred() {
        struct sigaction record = {};
        record.sa_handler = [](int signal) { s_pending = signal; };
        record.sa_flags = SA_RESTART;
        sigfillset(&record.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &old_[i]);
            // A signal ignored since the start (nohup) stays ignored.
            deferred_[i] = (old_[i].sa_flags & SA_SIGINFO) != 0 || old_[i].sa_handler != SIG_IGN;
            if (deferred_[i]) sigaction(kSignals[i], &record, nullptr);
        }
    }
    ~TerminationDeferred() {
        for (std::size_t i = 0; i < kSignals.size(); ++i)
            if (deferred_[i]) sigaction(kSignals[i], &old_[i], nullptr);
        if (const int signal = s_pending; signal != 0) {
            s_pending = 0;
            raise(signal);
        }
    }
    TerminationDeferred(const TerminationDeferred&) = delete;
    TerminationDeferred& operator=(const TerminationDeferred&) = delete;

private:
    static constexpr std::array kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
    static inline volatile std::sig_atomic_t s_pending = 0;
    std::array<struct sigaction, kSignals.size()> old_;
    std::array<bool, kSignals.size()> deferred_{};
};

bool copyContents(int from, int to) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = platform::ReadSome(from, buffer.data(), buffer.size());
        if (got < 0) return false;
        if (got == 0) return true;
        if (!platform::WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// Opens a regular file for reading. Opening does not wait (a FIFO would
// wait for a writer) and the opened file itself is checked, so nothing
// swapped in after an earlier look is read either.
int openRegularFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

}  // namespace

std::string lastErrorText() { return t_lastError; }

SourceCheck checkSource(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        // A link to nothing (a package not installed, say) is a missing
        // file; the cause says where it leads.
        std::error_code ignored;
        const std::filesystem::path to = std::filesystem::read_symlink(path, ignored);
        if (!to.empty())
            return {SourceState::Missing,
                    path + " is a link to " + to.string() + ", which " +
                        (error == ENOENT ? std::string("does not exist") : std::strerror(error))};
        return {SourceState::Missing, path + ": " + std::strerror(error)};
    }
    if (!S_ISREG(info.st_mode))
        return {SourceState::NotRegular, path + ": " +
                                             (S_ISDIR(info.st_mode)    ? "a folder"
                                              : S_ISFIFO(info.st_mode) ? "a FIFO"
                                              : S_ISSOCK(info.st_mode) ? "a socket"
                                                                       : "a device")};
    const int fd = openRegularFile(path);
    if (fd < 0) return {SourceState::Unreadable, path + ": " + std::strerror(errno)};
    close(fd);
    return {};
}

std::optional<std::string> targetProblem(const std::string& target) {
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return target + ": " + std::strerror(EISDIR);
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string folder = target.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0) {
        // A folder yet to be made is made by the copy; a file on the way
        // to it stops that.
        if (errno == ENOENT) return std::nullopt;
        return folder + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) return folder + ": " + std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0) return folder + ": " + std::strerror(errno);
    return std::nullopt;
}

std::optional<std::string> packageProviding(const std::string& fileName) {
    // Debian and its derivatives ship the two libraries as one package
    // built for each architecture (Multi-Arch: same).
    if (access("/etc/debian_version", F_OK) != 0) return std::nullopt;
    if (fileName == "libBlockforge64.so") return "libblockforge1:amd64";
    if (fileName == "libBlockforge.so") return "libblockforge1:i386";
    return std::nullopt;
}

bool fileExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool isNonRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

bool replaceFile(const std::string& source, const std::string& target) {
    Descriptor input(openRegularFile(source));
    if (input.get() < 0) return failed();

    // A hidden name beside the target, on the same file system, so that the
    // rename is atomic and the loader cache never lists the temporary.
    const std::size_t slash = target.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The multiarch folders of local libraries need not exist yet on a fresh
    // system: a missing target folder is made (a failure shows in the copy).
    if (slash != std::string::npos && slash > 0) {
        std::error_code error;
        std::filesystem::create_directories(target.substr(0, slash), error);
    }
    std::string temporary =
        target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
    const TerminationDeferred deferred;
    Descriptor output(mkostemp(temporary.data(), O_CLOEXEC));
    if (output.get() < 0) return failed();

    const bool copied = copyContents(input.get(), output.get()) &&
                        fchmod(output.get(), 0644) == 0 && fsync(output.get()) == 0 &&
                        output.closeNow();
    if (!copied || rename(temporary.c_str(), target.c_str()) != 0) {
        failed();
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0 || failed(); }

std::string loaderName(const std::string& path) { return path + "." BLOCKFORGE_SOVERSION; }

bool linkLoaderName(const std::string& path) {
    const std::string name = loaderName(path);
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    const std::size_t nameStart = name.find_last_of('/') + 1;
    const TerminationDeferred deferred;
    // A hidden temporary link beside the name; a name already taken gets the
    // next attempt number, so nothing of anyone else's is overwritten.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = name.substr(0, nameStart) + "." + name.substr(nameStart) +
                                      "." + std::to_string(getpid()) + "-" +
                                      std::to_string(attempt);
        if (symlink(fileName.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (rename(temporary.c_str(), name.c_str()) != 0) {
            unlink(temporary.c_str());
            return false;
        }
        return true;
    }
    return false;
}

bool unlinkLoaderName(const std::string& path) {
    const std::string name = loaderName(path);
    const std::string fileName = path.substr(path.find_last_of('/') + 1);
    // One byte more than the file name, so that a longer text shows.
    std::string text(fileName.size() + 1, '\0');
    const ssize_t length = readlink(name.c_str(), text.data(), text.size());
    // Not a link (missing, a file, a folder), or a link elsewhere: not ours.
    if (length < 0 || text.substr(0, static_cast<std::size_t>(length)) != fileName) return true;
    return unlink(name.c_str()) == 0 || errno == ENOENT;
}

void refreshLoaderCache() {
    // A fixed absolute path and no shell: nothing from outside chooses what runs.
    for (const char* ldconfig : {"/usr/sbin/ldconfig", "/sbin/ldconfig"}) {
        if (access(ldconfig, X_OK) != 0) continue;
        char* const argv[] = {const_cast<char*>(ldconfig), nullptr};
        pid_t child = 0;
        if (posix_spawn(&child, ldconfig, nullptr, nullptr, argv, environ) == 0) {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        return;
    }
}

}  // namespace forgeinstaller
