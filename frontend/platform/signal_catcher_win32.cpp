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

namespace platform {

namespace {

constexpr std::array<int, 3> kEndRequests = {SIGINT, SIGTERM, SIGBREAK};

volatile std::sig_atomic_t g_caught = 0;
std::array<void (*)(int), kEndRequests.size()> g_previous;

// What the first recorded signal writes to standard error; its length is
// set last, so the handler never sees a text half copied.
char g_notice[1024];
volatile std::sig_atomic_t g_noticeLength = 0;

void Record(int signal) {
    // The run time resets the handling after each signal: keep recording.
    std::signal(signal, &Record);
    if (g_caught != 0) return;
    g_caught = signal;
    if (const auto length = static_cast<unsigned>(g_noticeLength); length > 0)
        _write(2, g_notice, length);
}

}  // namespace

SignalCatcher::SignalCatcher() {
    g_caught = 0;
    for (std::size_t i = 0; i < kEndRequests.size(); ++i) {
        g_previous[i] = std::signal(kEndRequests[i], &Record);
        if (g_previous[i] == SIG_IGN) std::signal(kEndRequests[i], SIG_IGN);
    }
}

SignalCatcher::~SignalCatcher() {
    if (announces_) g_noticeLength = 0;
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        if (g_previous[i] != SIG_ERR) std::signal(kEndRequests[i], g_previous[i]);
}

int SignalCatcher::Caught() { return g_caught; }

void SignalCatcher::announceOnSignal(std::string_view text) {
    g_noticeLength = 0;
    const std::size_t length = std::min(text.size(), sizeof g_notice);
    std::memcpy(g_notice, text.data(), length);
    g_noticeLength = static_cast<std::sig_atomic_t>(length);
    announces_ = true;
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(3);  // the run time's exit code for an ending signal
}

}  // namespace platform
