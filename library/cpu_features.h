// The capability word: processor features read from CPUID leaf 1 once, when
// the library is loaded, and only read afterwards.
#pragma once

#include <cstdint>

namespace blockforge {

// Runs CPUID leaf 1 and returns the PROC_* bits of the public header.
std::uint32_t probeCapabilities();

// The word the load-time probe wrote; 0 before it ran. Defined beside the
// load hook of the build (capability_word_*.cpp).
std::uint32_t capabilityWord();

}  // namespace blockforge
