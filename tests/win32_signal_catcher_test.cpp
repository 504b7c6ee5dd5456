// The Windows signal catcher (run under wine): console control events are
// recorded as signals while a catcher lives, catchers nest as on POSIX (a
// sweep holds one around all its runs and every run holds its own), and
// once the outermost one is gone an event goes on to the system's default
// again. The handler is handed its events directly here; whether the
// system delivers a real Ctrl+C through it is tried where a console is.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/signal_catcher.h"
#include "platform/signal_catcher_win32.h"

namespace {

using platform::RecordConsoleEvent;
using platform::SignalCatcher;

TEST(SignalCatcher, ConsoleEventsAreTheSignalsOfTheirKind) {
    const struct {
        DWORD event;
        int signal;
        const char* name;
    } cases[] = {
        {CTRL_C_EVENT, SIGINT, "Interrupt"},
        {CTRL_BREAK_EVENT, SIGBREAK, "Break"},
        {CTRL_CLOSE_EVENT, SIGTERM, "Terminated"},
        {CTRL_LOGOFF_EVENT, SIGTERM, "Terminated"},
        {CTRL_SHUTDOWN_EVENT, SIGTERM, "Terminated"},
        {7, 0, nullptr},  // none that asks a program to end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(platform::SignalOfConsoleEvent(c.event), c.signal);
        if (c.name != nullptr) {
            EXPECT_STREQ(platform::SignalName(c.signal), c.name);
        }
    }
}

TEST(SignalCatcher, NestedCatchersShareOneRecordAndHandBackTheDefault) {
    EXPECT_FALSE(RecordConsoleEvent(CTRL_C_EVENT)) << "taken with no catcher alive";
    {
        const SignalCatcher sweep;
        EXPECT_EQ(SignalCatcher::Caught(), 0);
        EXPECT_TRUE(RecordConsoleEvent(CTRL_BREAK_EVENT));  // between two runs
        EXPECT_EQ(SignalCatcher::Caught(), SIGBREAK);
        {
            const SignalCatcher run;
            EXPECT_EQ(SignalCatcher::Caught(), SIGBREAK) << "the inner catcher lost it";
            EXPECT_TRUE(RecordConsoleEvent(CTRL_C_EVENT));
            EXPECT_EQ(SignalCatcher::Caught(), SIGBREAK) << "the first one counts";
        }
        EXPECT_TRUE(RecordConsoleEvent(CTRL_C_EVENT)) << "the inner catcher removed the handler";
        EXPECT_FALSE(RecordConsoleEvent(7)) << "an event that asks for no end is passed on";
    }
    EXPECT_FALSE(RecordConsoleEvent(CTRL_C_EVENT)) << "still taken after the outermost catcher";
    {
        const SignalCatcher next;
        EXPECT_EQ(SignalCatcher::Caught(), 0) << "a new outermost catcher starts afresh";
    }
}

// Waits a little for the system's handler thread to record something.
int CaughtWithin(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (SignalCatcher::Caught() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return SignalCatcher::Caught();
}

// A real Ctrl+C through the console, which needs one (run on a
// pseudo-terminal, wine gives the program a console; the test of that name
// in the tree does so). A process whose Ctrl+C is ignored (as one started
// with it ignored) gets none through the catcher, and the catcher does not
// take the ignored Ctrl+C back: once the process stops ignoring it, the
// same catcher records it.
TEST(SignalCatcher, RealCtrlCIsRecordedAndAnIgnoredOneStaysIgnored) {
    if (GetConsoleCP() == 0 && !AllocConsole()) GTEST_SKIP() << "no console to send Ctrl+C through";
    {
        const SignalCatcher catcher;
        if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
            GTEST_SKIP() << "the console does not send Ctrl+C here: " << GetLastError();
        EXPECT_EQ(CaughtWithin(std::chrono::seconds(5)), SIGINT);
    }
    ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
    {
        const SignalCatcher catcher;
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        EXPECT_EQ(CaughtWithin(std::chrono::milliseconds(500)), 0) << "an ignored Ctrl+C arrived";
        ASSERT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        EXPECT_EQ(CaughtWithin(std::chrono::seconds(5)), SIGINT);
    }
}

}  // namespace
