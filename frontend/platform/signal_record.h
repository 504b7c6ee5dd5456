// The record that every system's SignalCatcher keeps (platform/
// signal_catcher.h): the first signal caught and the notice it writes.
// The system's own part installs the handlers and calls RecordSignal from
// them.
#pragma once

#include <cstddef>

namespace platform {

// Forgets the signal caught: the outermost catcher starts with this.
void ForgetCaughtSignal();

// Stops the notice from being written; a catcher that set it ends so.
void ForgetSignalNotice();

// From a signal handler: records signal unless one is recorded already,
// and then writes the notice, if one is set. Safe in a handler.
void RecordSignal(int signal);

// Writes the notice to standard error from a signal handler: the system's
// own part of RecordSignal.
void WriteNoticeFromHandler(const char* text, std::size_t length);

}  // namespace platform
