#include "engine_names.h"

#include <algorithm>

#include "engine_catalog.h"

namespace blockforge {

namespace {

#define BLOCKFORGE_ENGINE_NAME_ONLY(name, batchBlocks, selector, capabilities, extended, routines) \
    EngineRow{{name, selector, capabilities, extended}, batchBlocks, nullptr},

constexpr EngineRow kAesEngineNames[] = {BLOCKFORGE_AES_ENGINES(BLOCKFORGE_ENGINE_NAME_ONLY)};
constexpr EngineRow kCamelliaEngineNames[] = {
    BLOCKFORGE_CAMELLIA_ENGINES(BLOCKFORGE_ENGINE_NAME_ONLY)};

#undef BLOCKFORGE_ENGINE_NAME_ONLY

}  // namespace

const char* aesEngineName(std::uint32_t selector, CpuFeatures features) {
    return chooseEngine(kAesEngineNames, std::min(selector, kAutomaticSelector), features)
        .needs.name;
}

const char* camelliaEngineName(CpuFeatures features) {
    return chooseEngine(kCamelliaEngineNames, kAutomaticSelector, features).needs.name;
}

}  // namespace blockforge
