#include "cpu_features.h"

#include <cpuid.h>

#include "blockforge.h"

namespace blockforge {

namespace {

struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid(unsigned leaf, unsigned subleaf = 0) {
    CpuidRegisters r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// XCR0, the register state the operating system saves and restores. Only
// valid when CPUID reports OSXSAVE; written as an instruction so that this
// file needs no instruction-set flag.
std::uint64_t readXcr0() {
    unsigned low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

bool bit(unsigned value, unsigned position) { return ((value >> position) & 1u) != 0; }

struct FeatureBit {
    bool inEcx;
    unsigned cpuidBit;
    std::uint32_t flag;
};

constexpr FeatureBit kFeatureBits[] = {
    {false, 25, PROC_SSE}, {false, 26, PROC_SSE2}, {true, 0, PROC_SSE3},
    {true, 9, PROC_SSSE3}, {true, 25, PROC_AESNI},
};

// XCR0 bits: SSE (1) and AVX (2) state for YMM; opmask (5), upper halves of
// ZMM0-15 (6) and ZMM16-31 (7) for AVX-512.
constexpr std::uint64_t kYmmState = 0x6;
constexpr std::uint64_t kZmmState = 0xE6;

}  // namespace

std::uint32_t probeCapabilities() {
    const CpuidRegisters leaf1 = cpuid(1);
    std::uint32_t word = 0;
    for (const FeatureBit& feature : kFeatureBits)
        if (bit(feature.inEcx ? leaf1.ecx : leaf1.edx, feature.cpuidBit)) word |= feature.flag;
    return word;
}

std::uint32_t probeExtendedFeatures() {
    const unsigned maxLeaf = cpuid(0).eax;
    if (maxLeaf < 1) return 0;
    const CpuidRegisters leaf1 = cpuid(1);
    // Without OSXSAVE, XGETBV is undefined and no vector state beyond SSE is
    // known to be saved.
    const bool osxsave = bit(leaf1.ecx, 27);
    const std::uint64_t xcr0 = osxsave ? readXcr0() : 0;
    const bool ymm = (xcr0 & kYmmState) == kYmmState;
    const bool zmm = (xcr0 & kZmmState) == kZmmState;
    const CpuidRegisters leaf7 = maxLeaf >= 7 ? cpuid(7, 0) : CpuidRegisters{};

    std::uint32_t features = 0;
    if (ymm && bit(leaf1.ecx, 28)) features |= kFeatureAvx;
    if (ymm && bit(leaf7.ebx, 5)) features |= kFeatureAvx2;
    if (zmm && bit(leaf7.ebx, 16)) features |= kFeatureAvx512F;
    if (zmm && bit(leaf7.ebx, 30)) features |= kFeatureAvx512BW;
    if (zmm && bit(leaf7.ebx, 31)) features |= kFeatureAvx512VL;
    if (ymm && bit(leaf7.ecx, 9)) features |= kFeatureVaes;
    if (ymm && bit(leaf7.ecx, 10)) features |= kFeatureVpclmulqdq;
    // GFNI's SSE form needs no extra state; its vector forms are only used
    // together with AVX2 or AVX-512, which carry their own state bits.
    if (bit(leaf7.ecx, 8)) features |= kFeatureGfni;
    return features;
}

CpuFeatures probeCpuFeatures() { return {probeCapabilities(), probeExtendedFeatures()}; }

}  // namespace blockforge
