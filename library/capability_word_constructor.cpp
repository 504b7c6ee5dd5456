// The processor features of the ELF shared library and of the static
// archive: a load-time constructor runs the probe before any export can be
// called.
#include "cpu_features.h"

namespace blockforge {

namespace {

// Written once by the constructor, before main and before any export can
// run; only read afterwards, so readers need no synchronisation.
CpuFeatures g_features;

__attribute__((constructor)) void probeOnLoad() { g_features = probeCpuFeatures(); }

}  // namespace

std::uint32_t capabilityWord() { return g_features.capabilities; }

CpuFeatures loadedCpuFeatures() { return g_features; }

}  // namespace blockforge
