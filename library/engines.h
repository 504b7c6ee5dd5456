// The library's engine lists with their routine tables: what the exports
// dispatch through and what the engine suites run over.
#pragma once

#include <span>

#include "engine_catalog.h"

namespace blockforge {

std::span<const EngineRow> aesEngines();
std::span<const EngineRow> camelliaEngines();

// The engine an export runs for this selector on this processor.
inline const EngineRow& aesEngineFor(std::uint32_t selector, CpuFeatures features) {
    return chooseEngine(aesEngines(), selector, features);
}
inline const EngineRow& camelliaEngineFor(CpuFeatures features) {
    return chooseEngine(camelliaEngines(), kAutomaticSelector, features);
}

// The rows the exports dispatch through (exports.cpp), for a valid
// selector; tests hold them against the choice for the loaded features.
const EngineRow& exportedAesEngineRow(std::uint32_t selector);
const EngineRow& exportedCamelliaEngineRow();
inline const AesRoutineTable& exportedAesEngine(std::uint32_t selector) {
    return *exportedAesEngineRow(selector).routines;
}
inline const CamelliaRoutineTable& exportedCamelliaEngine() {
    return *exportedCamelliaEngineRow().routines;
}

}  // namespace blockforge
