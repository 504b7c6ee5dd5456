// The capability word of the ELF shared library and of the static archive:
// a load-time constructor runs the probe before any export can be called.
#include "cpu_features.h"

namespace blockforge {

namespace {

// Written once by the constructor, before main and before any export can
// run; only read afterwards, so readers need no synchronisation.
std::uint32_t g_capabilities = 0;

__attribute__((constructor)) void probeOnLoad() { g_capabilities = probeCapabilities(); }

}  // namespace

std::uint32_t capabilityWord() { return g_capabilities; }

}  // namespace blockforge
