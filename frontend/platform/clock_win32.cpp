// Windows: the system time as one count of 100 ns intervals.
#include <windows.h>

#include "platform/clock.h"

namespace platform {

std::uint64_t TimeStamp100ns() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
