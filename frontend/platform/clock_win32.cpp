// Windows: the system time as one count of 100 ns intervals.
//
// GetSystemTimeAsFileTime advances in steps of the timer tick (1 to 16 ms),
// so a run of a few milliseconds would read 0 or one whole tick.
// GetSystemTimePreciseAsFileTime counts in the same units from the same
// epoch at the resolution of the performance counter, but Windows 7 lacks
// it: it is looked up in kernel32 at start, with the coarse clock as the
// fallback.
#include "platform/clock_win32.h"

#include "platform/clock.h"

namespace platform {
namespace {

// Written before main, only read afterwards.
const SystemTimeReader g_clockReader = ClockReaderFrom(GetModuleHandleW(L"kernel32.dll"));

}  // namespace

SystemTimeReader ClockReaderFrom(HMODULE kernel32) {
    if (kernel32 != nullptr) {
        if (FARPROC precise = GetProcAddress(kernel32, "GetSystemTimePreciseAsFileTime")) {
            // Through the generic function pointer type, which converts to
            // any other without a warning.
            return reinterpret_cast<SystemTimeReader>(reinterpret_cast<void (*)()>(precise));
        }
    }
    return &GetSystemTimeAsFileTime;
}

SystemTimeReader ClockReader() { return g_clockReader; }

std::uint64_t TimeStamp100ns() {
    FILETIME now;
    g_clockReader(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace platform
