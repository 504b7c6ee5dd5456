// The processor features of the Windows DLL: DllMain runs the probe on
// process attach. The loader holds its lock while it does, so the features
// are final before any export can run and readers need no synchronisation.
#include <windows.h>

#include "cpu_features.h"

namespace blockforge {

namespace {

CpuFeatures g_features;

}  // namespace

std::uint32_t capabilityWord() { return g_features.capabilities; }

CpuFeatures loadedCpuFeatures() { return g_features; }

}  // namespace blockforge

// Attaching never fails; thread attach and detach and process detach have
// nothing to do.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) blockforge::g_features = blockforge::probeCpuFeatures();
    return TRUE;
}
