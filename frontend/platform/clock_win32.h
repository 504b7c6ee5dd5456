// Windows: which system call reads the clock. Chosen once when the program
// starts, so the tests can see the choice.
#pragma once

#include <windows.h>

namespace platform {

using SystemTimeReader = void(WINAPI*)(LPFILETIME);

// GetSystemTimePreciseAsFileTime where kernel32 has it (Windows 8 and
// later), else GetSystemTimeAsFileTime.
SystemTimeReader ClockReader();

// The choice itself: the precise reader that module exports, or the coarse
// one when the module is null or lacks it.
SystemTimeReader ClockReaderFrom(HMODULE kernel32);

}  // namespace platform
