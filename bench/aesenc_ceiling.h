// The AESENC ceiling of this processor: a loop of independent AESENC
// instructions on the widest vector registers it runs, as the throughput
// of AES that did nothing but its rounds.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct AesencCeiling {
    std::string registers;            // "xmm", "ymm" or "zmm"
    double blockRoundsPerSecond = 0;  // 16-byte blocks times rounds

    // Megabytes per second of AES with this many rounds (10 for AES-128,
    // 14 for AES-256).
    double megabytesPerSecond(int rounds) const { return blockRoundsPerSecond / rounds * 16 / 1e6; }
};

// One ceiling per register width this processor runs AESENC on, narrowest
// first (none without AES-NI); each the best of `turns` measurements of
// about `seconds` of wall-clock or, with cpuTime, thread CPU time.
std::vector<AesencCeiling> measureAesencCeilings(double seconds, int turns, bool cpuTime);

}  // namespace bench
