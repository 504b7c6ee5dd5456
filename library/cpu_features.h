// What the processor and the operating system offer, read once when the
// library is loaded and only read afterwards: the capability word of the
// public header (CPUID leaf 1) and, beside it, the extended features that
// pick the wide engines (CPUID leaf 7 and the register state that XGETBV
// reports enabled).
#pragma once

#include <cstdint>

namespace blockforge {

// Extended feature bits. Each is set only when the operating system also
// saves the registers it needs: the YMM state for AVX, AVX2, VAES and
// VPCLMULQDQ, the ZMM and mask state for the AVX-512 bits. These bits are
// internal; AES_getProcStatus reports the capability word alone.
enum ExtendedFeature : std::uint32_t {
    kFeatureAvx = 1u << 0,
    kFeatureAvx2 = 1u << 1,
    kFeatureAvx512F = 1u << 2,
    kFeatureAvx512BW = 1u << 3,
    kFeatureAvx512VL = 1u << 4,
    kFeatureVaes = 1u << 5,
    kFeatureVpclmulqdq = 1u << 6,
    kFeatureGfni = 1u << 7,
};

// Everything the engine choice depends on.
struct CpuFeatures {
    std::uint32_t capabilities = 0;  // PROC_* bits
    std::uint32_t extended = 0;      // ExtendedFeature bits
};

// Runs CPUID leaf 1 and returns the PROC_* bits of the public header.
std::uint32_t probeCapabilities();

// Runs CPUID leaves 0, 1 and 7 and XGETBV and returns the ExtendedFeature
// bits that this processor and operating system can run.
std::uint32_t probeExtendedFeatures();

// Both probes at once.
CpuFeatures probeCpuFeatures();

// The word the load-time probe wrote; 0 before it ran. This and
// loadedCpuFeatures are defined beside the load hook of the build
// (capability_word_*.cpp).
std::uint32_t capabilityWord();

// The capability word and the extended features as the load-time probe
// found them.
CpuFeatures loadedCpuFeatures();

}  // namespace blockforge
