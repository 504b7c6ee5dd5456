// read and write on a POSIX descriptor, retried when a signal interrupts
// them before any byte moved (EINTR). The one copy of that loop for the
// front end's file access and the installer's copy.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace platform {

// One read(2) that a signal does not cut short; its result otherwise.
inline ssize_t ReadSome(int fd, void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t got = read(fd, buffer, count);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// One write(2) that a signal does not cut short; its result otherwise.
inline ssize_t WriteSome(int fd, const void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t put = write(fd, buffer, count);
        if (put >= 0 || errno != EINTR) return put;
    }
}

// Writes all count bytes. False when the system refuses or takes none.
inline bool WriteAll(int fd, const void* buffer, std::size_t count) {
    const char* data = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t put = WriteSome(fd, data, count);
        if (put <= 0) return false;
        data += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace platform
