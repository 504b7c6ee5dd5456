// The engines of each cipher as data, best first, and the one function that
// picks an engine from the selector and the processor's features.
//
// A row says what an engine is called, how many blocks it takes at once,
// the lowest selector that may run it and the features it needs. The lists
// below are the only place where the engines are enumerated: the library
// expands them with each engine's routine table (engines.h), programs that
// only want to name the engine the library runs expand them without
// (engine_names.h). To add an engine, add a row (and declare its file with
// blockforge_isa_engine in library/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "blockforge.h"
#include "cpu_features.h"
#include "routine_table.h"

namespace blockforge {

// The selector that asks for the best engine; also what the Camellia
// exports, which take no selector, choose with.
inline constexpr std::uint32_t kAutomaticSelector = 5;
// Selectors from this value up may run hardware engines; below it they run
// the portable table engine.
inline constexpr std::uint32_t kFirstHardwareSelector = 4;

struct EngineRequirements {
    const char* name;
    std::uint32_t lowestSelector;  // selectors below this never run the engine
    std::uint32_t capabilities;    // PROC_* bits it needs
    std::uint32_t extended;        // ExtendedFeature bits it needs
};

struct EngineRow {
    EngineRequirements needs;
    // Blocks the engine runs at once in its widest batch (1: one block at a
    // time); where a call's batches and tails change, which the engine
    // suites test around.
    std::uint32_t batchBlocks;
    const CipherRoutineTable* routines;  // null in the name-only lists
};

constexpr bool engineRuns(const EngineRequirements& needs, std::uint32_t selector,
                          CpuFeatures features) {
    return selector >= needs.lowestSelector &&
           (features.capabilities & needs.capabilities) == needs.capabilities &&
           (features.extended & needs.extended) == needs.extended;
}

// The first engine of the list, best first, that the selector allows and
// the features can run. The last row of every list runs everywhere, so the
// choice never fails.
constexpr const EngineRow& chooseEngine(std::span<const EngineRow> engines, std::uint32_t selector,
                                        CpuFeatures features) {
    for (const EngineRow& engine : engines)
        if (engineRuns(engine.needs, selector, features)) return engine;
    return engines.back();
}

// Checks a list at compile time: its last row runs on every processor and
// selector.
constexpr bool endsWithPortableEngine(std::span<const EngineRow> engines) {
    return !engines.empty() && engineRuns(engines.back().needs, 0, CpuFeatures{});
}

inline constexpr std::uint32_t kVaes256Features = kFeatureAvx2 | kFeatureVaes;
inline constexpr std::uint32_t kVaes512Features =
    kFeatureAvx512F | kFeatureAvx512BW | kFeatureAvx512VL | kFeatureVaes;

// The AES-NI engine's name says how many blocks it keeps in flight.
#if defined(__x86_64__)
#define BLOCKFORGE_AES_NI_NAME "aes-ni x8"
#define BLOCKFORGE_AES_NI_BLOCKS 8u
#else
#define BLOCKFORGE_AES_NI_NAME "aes-ni x6"
#define BLOCKFORGE_AES_NI_BLOCKS 6u
#endif

// ROW(name, batch blocks, lowest selector, capability bits, extended
//     features, routine table)
#if defined(__x86_64__)
#define BLOCKFORGE_AES_WIDE_ENGINES(ROW)                                       \
    ROW("vaes-512", 32u, kFirstHardwareSelector, PROC_AESNI, kVaes512Features, \
        kAesVaes512Routines)                                                   \
    ROW("vaes-256", 16u, kFirstHardwareSelector, PROC_AESNI, kVaes256Features, kAesVaes256Routines)
#else
// The 32-bit build has eight vector registers, too few for the wide
// engines' sixteen or 32 blocks in flight.
#define BLOCKFORGE_AES_WIDE_ENGINES(ROW)
#endif

#define BLOCKFORGE_AES_ENGINES(ROW)                                                               \
    BLOCKFORGE_AES_WIDE_ENGINES(ROW)                                                              \
    ROW(BLOCKFORGE_AES_NI_NAME, BLOCKFORGE_AES_NI_BLOCKS, kFirstHardwareSelector, PROC_AESNI, 0u, \
        kAesNiRoutines)                                                                           \
    ROW("aes-table", 1u, 0u, 0u, 0u, kAesTableRoutines)

inline constexpr std::uint32_t kCamelliaGfniAvx512Features =
    kFeatureAvx512F | kFeatureAvx512BW | kFeatureAvx512VL | kFeatureGfni;
inline constexpr std::uint32_t kCamelliaGfniAvx2Features = kFeatureAvx2 | kFeatureGfni;

#if defined(__x86_64__)
#define BLOCKFORGE_CAMELLIA_WIDE_ENGINES(ROW)                                                 \
    ROW("camellia-gfni-avx512", 64u, kFirstHardwareSelector, 0u, kCamelliaGfniAvx512Features, \
        camellia::kCamelliaGfniAvx512Routines)                                                \
    ROW("camellia-gfni-avx2", 32u, kFirstHardwareSelector, 0u, kCamelliaGfniAvx2Features,     \
        camellia::kCamelliaGfniAvx2Routines)                                                  \
    ROW("camellia-aesni-avx2", 32u, kFirstHardwareSelector, PROC_AESNI, kFeatureAvx2,         \
        camellia::kCamelliaAesniAvx2Routines)
#else
// Likewise for Camellia's 32 and 64 blocks in flight.
#define BLOCKFORGE_CAMELLIA_WIDE_ENGINES(ROW)
#endif

#define BLOCKFORGE_CAMELLIA_ENGINES(ROW)  \
    BLOCKFORGE_CAMELLIA_WIDE_ENGINES(ROW) \
    ROW("camellia-table", 1u, 0u, 0u, 0u, camellia::kCamelliaTableRoutines)

}  // namespace blockforge
