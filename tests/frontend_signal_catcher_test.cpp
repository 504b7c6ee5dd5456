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

// What each signal does while a catcher lives: one that ends a program is
// recorded, unless it was ignored before (nohup), which stays ignored
// during and after; others are left alone.
TEST(SignalCatcher, RecordsWhatEndsAProgramAndLeavesIgnoredSignalsIgnored) {
    struct Case {
        int signal;
        bool ignoredBefore;
        int recorded;  // what Caught() says after it is raised
    };
    const Case cases[] = {
        {SIGHUP, false, SIGHUP},   {SIGHUP, true, 0},           {SIGINT, true, 0},
        {SIGUSR1, false, SIGUSR1}, {SIGALRM, false, SIGALRM},   {SIGXCPU, false, SIGXCPU},
        {SIGPIPE, false, SIGPIPE}, {SIGRTMIN, false, SIGRTMIN}, {SIGCHLD, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        struct sigaction saved = {};
        sigaction(c.signal, nullptr, &saved);
        if (c.ignoredBefore) signal(c.signal, SIG_IGN);
        {
            const platform::SignalCatcher catcher;
            if (c.ignoredBefore) {
                EXPECT_EQ(HandlerOf(c.signal), SIG_IGN) << "the catcher took an ignored signal";
            }
            raise(c.signal);
            EXPECT_EQ(platform::SignalCatcher::Caught(), c.recorded);
        }
        if (c.ignoredBefore) {
            EXPECT_EQ(HandlerOf(c.signal), SIG_IGN);
        }
        sigaction(c.signal, &saved, nullptr);
    }
}

}  // namespace
