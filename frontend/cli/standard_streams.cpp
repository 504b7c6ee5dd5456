#include "cli/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/cli_session.h"

namespace cipherbench::cli {

namespace {

int g_firstError = 0;  // of a write to standard output

void Remember(int error) {
    if (g_firstError == 0) g_firstError = error != 0 ? error : EIO;
}

}  // namespace

void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open() takes the lowest free number, which is this one. A folder
        // opened for reading refuses every write (EBADF), and a name that
        // leads to it through /proc cannot be opened for writing.
        const int held =
            fd == STDIN_FILENO ? open("/dev/null", O_RDONLY) : open("/", O_RDONLY | O_DIRECTORY);
        if (held >= 0 && held != fd) close(held);
    }
}

void WriteStandardOutput(std::string_view text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        Remember(errno);
        return;
    }
    errno = 0;
    if (std::fflush(stdout) != 0) Remember(errno);
}

int FinishStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) Remember(errno);
    errno = 0;
    if (std::fclose(stdout) != 0) Remember(errno);
    if (g_firstError == 0) return status;
    std::cerr << "cipherbench-cli: the results could not be written to standard output: "
              << std::strerror(g_firstError) << std::endl;
    return status == kExitSuccess ? kExitRunFailed : status;
}

}  // namespace cipherbench::cli
