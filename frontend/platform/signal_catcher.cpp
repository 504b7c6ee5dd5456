#include "platform/signal_catcher.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/signal_record.h"

namespace platform {

namespace {

// Written from a signal handler, or on Windows from the thread the system
// starts for a console control event: a lock-free atomic serves both.
std::atomic<int> g_caught = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// What the first recorded signal writes to standard error; its length is
// set last, so the handler never sees a text half copied.
char g_notice[1024];
std::atomic<std::size_t> g_noticeLength = 0;
static_assert(std::atomic<std::size_t>::is_always_lock_free);

}  // namespace

void ForgetCaughtSignal() { g_caught = 0; }

void ForgetSignalNotice() { g_noticeLength = 0; }

void RecordSignal(int signal) {
    int none = 0;
    if (!g_caught.compare_exchange_strong(none, signal)) return;
    if (const std::size_t length = g_noticeLength; length > 0)
        WriteNoticeFromHandler(g_notice, length);
}

int SignalCatcher::Caught() { return g_caught; }

void SignalCatcher::announceOnSignal(std::string_view text) {
    g_noticeLength = 0;
    const std::size_t length = std::min(text.size(), sizeof g_notice);
    std::memcpy(g_notice, text.data(), length);
    g_noticeLength = length;
    announces_ = true;
}

}  // namespace platform
