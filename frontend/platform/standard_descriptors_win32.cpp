// Windows: the C run time gives descriptors 0 to 2 the process's standard
// handles; one the process started without is free, and the next
// descriptor the program opens would take its number.
#include <fcntl.h>
#include <io.h>

#include "platform/standard_descriptors.h"

namespace platform {

void HoldClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1) {
            // _open takes the lowest free number, which is this one; NUL
            // opened for reading reads nothing and refuses every write.
            const int held = _open("NUL", _O_RDONLY | _O_BINARY);
            if (held >= 0 && held != fd) _close(held);
        }
        _setmode(fd, _O_BINARY);
    }
}

}  // namespace platform
