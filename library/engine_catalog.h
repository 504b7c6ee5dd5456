// The engines of each cipher as data, best first, and the one function that
// picks an engine from the selector and the processor's features.
//
// A row says what an engine is called, the lowest selector that may run it
// and the features it needs. The lists below are the only place where the
// engines are enumerated: the library expands them with each engine's
// routine table (engines.h), programs that only want to name the engine the
// library runs expand them without (engine_names.h). To add an engine, add
// a row.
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
#else
#define BLOCKFORGE_AES_NI_NAME "aes-ni x6"
#endif

// ROW(name, lowest selector, capability bits, extended features, routine table)
#if defined(__x86_64__)
#define BLOCKFORGE_AES_WIDE_ENGINES(ROW)                                                       \
    ROW("vaes-512", kFirstHardwareSelector, PROC_AESNI, kVaes512Features, kAesVaes512Routines) \
    ROW("vaes-256", kFirstHardwareSelector, PROC_AESNI, kVaes256Features, kAesVaes256Routines)
#else
// The 32-bit build has eight vector registers, too few for the wide
// engines' sixteen or 32 blocks in flight.
#define BLOCKFORGE_AES_WIDE_ENGINES(ROW)
#endif

#define BLOCKFORGE_AES_ENGINES(ROW)                                                     \
    BLOCKFORGE_AES_WIDE_ENGINES(ROW)                                                    \
    ROW(BLOCKFORGE_AES_NI_NAME, kFirstHardwareSelector, PROC_AESNI, 0u, kAesNiRoutines) \
    ROW("aes-table", 0u, 0u, 0u, kAesTableRoutines)

#define BLOCKFORGE_CAMELLIA_ENGINES(ROW) \
    ROW("camellia-table", 0u, 0u, 0u, camellia::kCamelliaTableRoutines)

}  // namespace blockforge
