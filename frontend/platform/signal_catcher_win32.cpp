// Windows: the C run time's signals that ask a program to end (Ctrl+C,
// Ctrl+Break and a termination request) are recorded while a catcher
// lives.
#include <array>
#include <csignal>
#include <cstdlib>

#include "platform/signal_catcher.h"

namespace platform {

namespace {

constexpr std::array<int, 3> kEndRequests = {SIGINT, SIGTERM, SIGBREAK};

volatile std::sig_atomic_t g_caught = 0;
std::array<void (*)(int), kEndRequests.size()> g_previous;

void Record(int signal) {
    if (g_caught == 0) g_caught = signal;
    // The run time resets the handling after each signal: keep recording.
    std::signal(signal, &Record);
}

}  // namespace

SignalCatcher::SignalCatcher() {
    g_caught = 0;
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        g_previous[i] = std::signal(kEndRequests[i], &Record);
}

SignalCatcher::~SignalCatcher() {
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        if (g_previous[i] != SIG_ERR) std::signal(kEndRequests[i], g_previous[i]);
}

int SignalCatcher::Caught() { return g_caught; }

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(3);  // the run time's exit code for an ending signal
}

}  // namespace platform
