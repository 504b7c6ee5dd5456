// The engines that the engine-level suites run over: every engine of the
// library's lists that this processor can run. Suites instantiate with
//   INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::ValuesIn(aesEngines()), engineTestName);
// (or camelliaEngines()), so every test name ends in the engine it ran on.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cpu_features.h"
#include "engines.h"

namespace aes_test {

struct AesEngine {
    const char* name;
    const blockforge::CipherRoutineTable* routines;
    // The row's blocks in the engine's widest batch; 0 for the exports seen
    // as a routine table, which are no one engine.
    std::uint32_t batchBlocks;
};

inline std::vector<AesEngine> runnableEngines(std::span<const blockforge::EngineRow> rows) {
    const blockforge::CpuFeatures here = blockforge::probeCpuFeatures();
    std::vector<AesEngine> engines;
    for (const blockforge::EngineRow& row : rows)
        if (blockforge::engineRuns(row.needs, blockforge::kAutomaticSelector, here))
            engines.push_back({row.needs.name, row.routines, row.batchBlocks});
    return engines;
}

inline std::vector<AesEngine> aesEngines() { return runnableEngines(blockforge::aesEngines()); }
inline std::vector<AesEngine> camelliaEngines() {
    return runnableEngines(blockforge::camelliaEngines());
}

// GoogleTest names allow letters, digits and underscores only.
inline std::string engineTestName(const testing::TestParamInfo<AesEngine>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// Lets GoogleTest print the engine in failure messages.
inline void PrintTo(const AesEngine& engine, std::ostream* os) { *os << engine.name; }

}  // namespace aes_test
