// Camellia (RFC 3713) engines. Each is a routine table built by the generic
// builder (routine_table.h) over the Camellia key schedule; the CAM_
// exports run the one that engines.h chooses. The routines assume checked
// arguments; they only guard against a key-size code above 2 and an input
// too short to do any work.
#pragma once

#include <cstdint>

#include "routine_table.h"

namespace blockforge::camellia {

inline constexpr std::uint32_t kMaxKeySizeCode = 2;

// One block at a time through the F-function's lookup tables; runs
// everywhere.
extern const CamelliaRoutineTable kCamelliaTableRoutines;

}  // namespace blockforge::camellia
