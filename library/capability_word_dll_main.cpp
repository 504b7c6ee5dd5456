// The capability word of the Windows DLL: DllMain runs the probe on process
// attach. The loader holds its lock while it does, so the word is final
// before any export can run and readers need no synchronisation.
#include <windows.h>

#include "cpu_features.h"

namespace blockforge {

namespace {

std::uint32_t g_capabilities = 0;

}  // namespace

std::uint32_t capabilityWord() { return g_capabilities; }

}  // namespace blockforge

// Attaching never fails; thread attach and detach and process detach have
// nothing to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) blockforge::g_capabilities = blockforge::probeCapabilities();
    return TRUE;
}
