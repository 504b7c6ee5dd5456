// Windows: the C run time's signals that ask a program to end (Ctrl+C,
// Ctrl+Break and a termination request) are recorded while a catcher
// lives; one that was ignored when the catcher was made stays ignored.
#include <io.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/signal_catcher.h"
#include "platform/signal_record.h"

namespace platform {

namespace {

constexpr std::array<int, 3> kEndRequests = {SIGINT, SIGTERM, SIGBREAK};

std::array<void (*)(int), kEndRequests.size()> g_previous;

void Record(int signal) {
    // The run time resets the handling after each signal: keep recording.
    std::signal(signal, &Record);
    RecordSignal(signal);
}

}  // namespace

void WriteNoticeFromHandler(const char* text, std::size_t length) {
    _write(2, text, static_cast<unsigned>(length));
}

SignalCatcher::SignalCatcher() {
    ForgetCaughtSignal();
    for (std::size_t i = 0; i < kEndRequests.size(); ++i) {
        g_previous[i] = std::signal(kEndRequests[i], &Record);
        if (g_previous[i] == SIG_IGN) std::signal(kEndRequests[i], SIG_IGN);
    }
}

SignalCatcher::~SignalCatcher() {
    if (announces_) ForgetSignalNotice();
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        if (g_previous[i] != SIG_ERR) std::signal(kEndRequests[i], g_previous[i]);
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(3);  // the run time's exit code for an ending signal
}

}  // namespace platform
