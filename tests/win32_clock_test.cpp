// The Windows clock of the front end's timings (run under wine): it reads
// the precise system time where kernel32 has it and the coarse one where
// it does not, in 100 ns units from the system time's own epoch, and steps
// by far less than a millisecond.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "platform/clock.h"
#include "platform/clock_win32.h"

namespace {

std::uint64_t CoarseSystemTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

void* Address(platform::SystemTimeReader reader) { return reinterpret_cast<void*>(reader); }

TEST(WindowsClock, ReadsThePreciseSystemTimeWhereKernel32HasIt) {
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    FARPROC precise = GetProcAddress(kernel32, "GetSystemTimePreciseAsFileTime");
    ASSERT_NE(precise, nullptr) << "this system's kernel32 lacks the precise clock";
    EXPECT_EQ(Address(platform::ClockReader()), reinterpret_cast<void*>(precise));
    EXPECT_NE(Address(platform::ClockReader()), Address(&GetSystemTimeAsFileTime));
}

TEST(WindowsClock, FallsBackToTheCoarseClockWhereThePreciseOneIsMissing) {
    const platform::SystemTimeReader coarse = &GetSystemTimeAsFileTime;
    struct Case {
        const char* module;
        HMODULE handle;
    };
    // Modules that export no precise clock stand for an older kernel32.
    const Case cases[] = {
        {"none", nullptr},
        {"the test program", GetModuleHandleW(nullptr)},
        {"ntdll", GetModuleHandleW(L"ntdll.dll")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Address(platform::ClockReaderFrom(c.handle)), Address(coarse)) << c.module;
    }
}

TEST(WindowsClock, CountsFromTheSystemTimeEpochIn100nsUnits) {
    // Both clocks read the same time; the coarse one lags by at most a tick.
    constexpr std::uint64_t kOneSecond = 10'000'000;
    std::uint64_t coarse = CoarseSystemTime();
    std::uint64_t stamp = platform::TimeStamp100ns();
    EXPECT_LT(stamp > coarse ? stamp - coarse : coarse - stamp, kOneSecond)
        << "stamp " << stamp << ", system time " << coarse;
}

TEST(WindowsClock, StepsByLessThanAMillisecond) {
    // The first change of the stamp after one reading is the clock's step:
    // the coarse clock's is its tick (1 to 16 ms).
    constexpr std::uint64_t kOneMillisecond = 10'000;
    std::uint64_t smallest = UINT64_MAX;
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::uint64_t first = platform::TimeStamp100ns();
        std::uint64_t next = first;
        while (next == first) next = platform::TimeStamp100ns();
        ASSERT_GT(next, first) << "the clock went back";
        if (next - first < smallest) smallest = next - first;
    }
    EXPECT_LT(smallest, kOneMillisecond) << "smallest step: " << smallest << " x 100 ns";
}

}  // namespace
