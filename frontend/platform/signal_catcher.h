// Requests to end the program that arrive during a run: every signal whose
// default action ends the process and that a program may catch (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, ... on POSIX). While
// a SignalCatcher lives such a signal is only recorded, so the run stops at
// a safe point and removes the output it created, or finishes its work in
// place, instead of dying with a half-written file. The program then ends
// as the signal asked. A signal that was ignored when the catcher was made
// (nohup, a background job of a script) stays ignored: the catcher installs
// nothing for it. On Windows the requests are the console's control
// events, recorded as signals: Ctrl+C as SIGINT, Ctrl+Break as SIGBREAK,
// the console window closed, log off and shut down as SIGTERM. Catchers
// may nest on the program's thread (a sweep of runs around each run): the
// outermost one installs the recording and restores the handling before
// it, the inner ones share its record, so a signal between two runs is
// not lost.
#pragma once

#include <string_view>

namespace platform {

class SignalCatcher {
public:
    SignalCatcher();   // starts recording
    ~SignalCatcher();  // restores the handling that was there before
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

    // The first signal recorded since the outermost catcher was made; 0 if
    // none.
    static int Caught();

    // While this catcher lives, the first signal recorded writes text to
    // standard error at once, from the signal handler itself (so a person
    // learns at once why the program goes on). Cut to 1 KiB.
    void announceOnSignal(std::string_view text);

private:
    bool announces_ = false;
};

// Ends the process as the signal does by default (the parent sees the
// signal as the cause). Windows has no such ending: there the process
// exits with 128 + signal, the status a POSIX shell reports for it.
[[noreturn]] void EndBySignal(int signal);

// The signal's name as the system words it ("Interrupt" for SIGINT).
const char* SignalName(int signal);

}  // namespace platform
