// Requests to end the program (SIGINT, SIGTERM, SIGHUP) that arrive during
// a run. While a SignalCatcher lives such a signal is only recorded, so the
// run stops at a safe point and removes the output it created, or finishes
// its work in place, instead of dying with a half-written file. The program
// then ends as the signal asked. One catcher lives at a time (around one
// run).
#pragma once

namespace platform {

class SignalCatcher {
public:
    SignalCatcher();   // starts recording
    ~SignalCatcher();  // restores the handling that was there before
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

    // The first signal recorded since the catcher was made; 0 if none.
    static int Caught();
};

// Ends the process as the signal does by default (the parent sees the
// signal as the cause).
[[noreturn]] void EndBySignal(int signal);

}  // namespace platform
