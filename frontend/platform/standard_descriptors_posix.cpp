#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/standard_descriptors.h"

namespace platform {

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

}  // namespace platform
