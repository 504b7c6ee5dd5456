#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "platform/signal_catcher.h"
#include "platform/signal_record.h"

namespace platform {

namespace {

// Every signal whose default action ends the process and that a handler
// may catch, except the ones the processor raises for a fault of the
// thread itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS) and
// SIGABRT: returning from a handler of those would only repeat the fault.
std::vector<int> EndRequests() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,   SIGALRM, SIGTERM,
                                SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ};
#ifdef SIGIO
    signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) signals.push_back(s);
    return signals;
}

// The signals whose handling the outermost catcher replaced, and what was
// there before.
std::array<struct sigaction, NSIG> g_previous;
std::vector<int> g_installed;
// Catchers alive on the program's thread: only the outermost one installs
// the recording and restores what was there before.
int g_depth = 0;

void Record(int signal) { RecordSignal(signal); }

}  // namespace

void WriteNoticeFromHandler(const char* text, std::size_t length) {
    const int saved = errno;
    if (write(STDERR_FILENO, text, length) < 0) {
        // Nothing more can be said from here.
    }
    errno = saved;
}

SignalCatcher::SignalCatcher() {
    if (g_depth++ > 0) return;  // nested: the outer catcher records already
    ForgetCaughtSignal();
    struct sigaction action = {};
    action.sa_handler = &Record;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a transfer in progress completes, and the run looks
    // at the record between its steps.
    action.sa_flags = SA_RESTART;
    g_installed.clear();
    for (const int signal : EndRequests()) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        // Ignored by whoever started the program (nohup, a script's
        // background job): it stays ignored.
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
        if (sigaction(signal, &action, &g_previous[static_cast<std::size_t>(signal)]) == 0)
            g_installed.push_back(signal);
    }
}

SignalCatcher::~SignalCatcher() {
    if (announces_) ForgetSignalNotice();
    if (--g_depth > 0) return;
    for (const int signal : g_installed)
        sigaction(signal, &g_previous[static_cast<std::size_t>(signal)], nullptr);
    g_installed.clear();
}

void EndBySignal(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    raise(signal);
    _exit(128 + signal);  // a signal whose default is not to end the process
}

const char* SignalName(int signal) { return strsignal(signal); }

}  // namespace platform
