// Windows: the console's control events that ask a program to end are
// recorded by a console control handler while a catcher lives. The system
// calls it on a thread of its own; the record is atomic. A process that
// was started with Ctrl+C ignored (SetConsoleCtrlHandler(NULL, TRUE) in
// its parent, CREATE_NEW_PROCESS_GROUP, "start /b") keeps that flag: the
// system then passes no Ctrl+C to any handler, so it stays ignored, and
// the catcher never touches the flag.
#include "platform/signal_catcher_win32.h"

#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/signal_catcher.h"
#include "platform/signal_record.h"

namespace platform {

namespace {

// Catchers alive on the program's thread: only the outermost one installs
// the handler and removes it again. Read by the handler's thread.
std::atomic<int> g_depth = 0;

}  // namespace

int SignalOfConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            return SIGTERM;
        default:
            return 0;
    }
}

BOOL WINAPI RecordConsoleEvent(DWORD event) {
    const int signal = SignalOfConsoleEvent(event);
    if (signal == 0 || g_depth == 0) return FALSE;
    RecordSignal(signal);
    // After a close, log-off or shut-down event the system ends the process
    // as soon as the handler returns: waiting here gives the program's
    // thread the time the system allows to remove its output and exit.
    if (signal == SIGTERM) Sleep(INFINITE);
    return TRUE;
}

void WriteNoticeFromHandler(const char* text, std::size_t length) {
    _write(2, text, static_cast<unsigned>(length));
}

SignalCatcher::SignalCatcher() {
    if (g_depth++ > 0) return;  // nested: the outer catcher records already
    ForgetCaughtSignal();
    SetConsoleCtrlHandler(&RecordConsoleEvent, TRUE);
}

SignalCatcher::~SignalCatcher() {
    if (announces_) ForgetSignalNotice();
    if (--g_depth > 0) return;
    SetConsoleCtrlHandler(&RecordConsoleEvent, FALSE);
}

void EndBySignal(int signal) {
    std::fflush(nullptr);
    std::exit(128 + signal);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "Interrupt";
        case SIGBREAK:
            return "Break";
        case SIGTERM:
            return "Terminated";
        default:
            return "Unknown signal";
    }
}

}  // namespace platform
