#include "engines.h"

#include "aes_routine_table.h"
#include "camellia_routine_table.h"

namespace blockforge {

namespace {

#define BLOCKFORGE_ENGINE_WITH_ROUTINES(name, batchBlocks, selector, capabilities, extended, \
                                        routines)                                            \
    EngineRow{{name, selector, capabilities, extended}, batchBlocks, &routines},

constexpr EngineRow kAesEngines[] = {BLOCKFORGE_AES_ENGINES(BLOCKFORGE_ENGINE_WITH_ROUTINES)};
constexpr EngineRow kCamelliaEngines[] = {
    BLOCKFORGE_CAMELLIA_ENGINES(BLOCKFORGE_ENGINE_WITH_ROUTINES)};

#undef BLOCKFORGE_ENGINE_WITH_ROUTINES

static_assert(endsWithPortableEngine(kAesEngines));
static_assert(endsWithPortableEngine(kCamelliaEngines));

}  // namespace

std::span<const EngineRow> aesEngines() { return kAesEngines; }
std::span<const EngineRow> camelliaEngines() { return kCamelliaEngines; }

}  // namespace blockforge
