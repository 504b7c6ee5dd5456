// The names of the engines the library runs, for programs that load the
// library through its 25 exports and still want to say which engine ran:
// the same engine lists and the same choice as the library's dispatch,
// without the engines themselves. Link blockforge_engine_names.
#pragma once

#include <cstdint>

#include "cpu_features.h"

namespace blockforge {

// The engine an AES export runs for this selector on a processor with
// these features; selectors above 5 are treated as 5.
const char* aesEngineName(std::uint32_t selector, CpuFeatures features);
// The engine the Camellia exports run on a processor with these features.
const char* camelliaEngineName(CpuFeatures features);

}  // namespace blockforge
