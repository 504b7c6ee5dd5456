// Signal catchers nest: a sweep holds one around all its runs and every
// run holds its own; a signal between two runs stays recorded, and the
// handling from before the outermost catcher comes back after it.
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/signal_catcher.h"

namespace {

volatile sig_atomic_t g_before = 0;
void Before(int signal) { g_before = signal; }

void (*HandlerOf(int signal))(int) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(SignalCatcher, NestedCatchersShareOneRecordAndRestoreTheOuterHandling) {
    struct sigaction action = {};
    action.sa_handler = &Before;
    sigemptyset(&action.sa_mask);
    struct sigaction saved = {};
    ASSERT_EQ(sigaction(SIGTERM, &action, &saved), 0);
    {
        const platform::SignalCatcher sweep;
        EXPECT_EQ(platform::SignalCatcher::Caught(), 0);
        raise(SIGTERM);  // between two runs
        EXPECT_EQ(platform::SignalCatcher::Caught(), SIGTERM);
        {
            const platform::SignalCatcher run;
            EXPECT_EQ(platform::SignalCatcher::Caught(), SIGTERM) << "the inner catcher lost it";
            raise(SIGINT);
            EXPECT_EQ(platform::SignalCatcher::Caught(), SIGTERM) << "the first one counts";
        }
        EXPECT_NE(HandlerOf(SIGTERM), &Before) << "the inner catcher restored too early";
        EXPECT_EQ(g_before, 0);
    }
    EXPECT_EQ(HandlerOf(SIGTERM), &Before);
    {
        const platform::SignalCatcher next;
        EXPECT_EQ(platform::SignalCatcher::Caught(), 0) << "a new outermost catcher starts afresh";
    }
    sigaction(SIGTERM, &saved, nullptr);
}

}  // namespace
