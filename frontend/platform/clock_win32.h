// Windows: which system call reads the clock. Chosen once when the program
// starts, so the tests can see the choice.
#pragma once

#include <windows.h>

namespace platform {

using SystemTimeReader = void(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime where kernel32 has it (Windows 8 and
// later), else GetSystemTimeAsFileTime.
SystemTimeReader ClockReader();

}  // namespace platform
