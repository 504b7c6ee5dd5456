// The Windows part of SignalCatcher (platform/signal_catcher.h): the
// console control handler it installs, named here so that tests can hand
// it an event as the system would.
#pragma once

#include <windows.h>

namespace platform {

// The signal a console control event is recorded as; 0 for an event that
// does not ask the program to end.
int SignalOfConsoleEvent(DWORD event);

// The handler: while a catcher lives, records the event's signal and
// returns TRUE (taken: the system's default, ending the process at once,
// is skipped); otherwise FALSE, which passes the event on to the next
// handler and in the end to that default.
BOOL WINAPI RecordConsoleEvent(DWORD event);

}  // namespace platform
