#include "platform/signal_catcher.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace platform {

namespace {

constexpr std::array<int, 3> kEndRequests = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_caught = 0;
std::array<struct sigaction, kEndRequests.size()> g_previous;

void Record(int signal) {
    if (g_caught == 0) g_caught = signal;
}

}  // namespace

SignalCatcher::SignalCatcher() {
    g_caught = 0;
    struct sigaction action = {};
    action.sa_handler = &Record;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a transfer in progress completes, and the run looks
    // at the record between its steps.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        sigaction(kEndRequests[i], &action, &g_previous[i]);
}

SignalCatcher::~SignalCatcher() {
    for (std::size_t i = 0; i < kEndRequests.size(); ++i)
        sigaction(kEndRequests[i], &g_previous[i], nullptr);
}

int SignalCatcher::Caught() { return g_caught; }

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

}  // namespace platform
