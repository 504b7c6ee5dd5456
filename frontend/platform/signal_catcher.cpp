#include "platform/signal_catcher.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/signal_record.h"

namespace platform {

namespace {

volatile std::sig_atomic_t g_caught = 0;

// What the first recorded signal writes to standard error; its length is
// set last, so the handler never sees a text half copied.
char g_notice[1024];
volatile std::sig_atomic_t g_noticeLength = 0;

}  // namespace

void ForgetCaughtSignal() { g_caught = 0; }

void ForgetSignalNotice() { g_noticeLength = 0; }

void RecordSignal(int signal) {
    if (g_caught != 0) return;
    g_caught = signal;
    if (const auto length = static_cast<std::size_t>(g_noticeLength); length > 0)
        WriteNoticeFromHandler(g_notice, length);
}

int SignalCatcher::Caught() { return g_caught; }

void SignalCatcher::announceOnSignal(std::string_view text) {
    g_noticeLength = 0;
    const std::size_t length = std::min(text.size(), sizeof g_notice);
    std::memcpy(g_notice, text.data(), length);
    g_noticeLength = static_cast<std::sig_atomic_t>(length);
    announces_ = true;
}

}  // namespace platform
