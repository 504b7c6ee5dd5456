#include "cpu_features.h"

#include <cpuid.h>

#include "blockforge.h"

namespace blockforge {

namespace {

struct FeatureBit {
    bool inEcx;
    unsigned cpuidBit;
    std::uint32_t flag;
};

constexpr FeatureBit kFeatureBits[] = {
    {false, 25, PROC_SSE}, {false, 26, PROC_SSE2}, {true, 0, PROC_SSE3},
    {true, 9, PROC_SSSE3}, {true, 25, PROC_AESNI},
};

}  // namespace

std::uint32_t probeCapabilities() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    (void)eax;
    (void)ebx;
    std::uint32_t word = 0;
    for (const FeatureBit& bit : kFeatureBits)
        if (((bit.inEcx ? ecx : edx) >> bit.cpuidBit) & 1u) word |= bit.flag;
    return word;
}

}  // namespace blockforge
