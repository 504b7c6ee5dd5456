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

// Byte-sliced (camellia_byte_sliced.h): ECB, CBC decryption and CTR run
// many blocks at once without secret-indexed tables; one file each,
// compiled for its instruction sets and offered only where they run. The
// 64-bit build only.
// S-boxes on AESENCLAST, AVX2 registers, 32 blocks at a time.
extern const CamelliaRoutineTable kCamelliaAesniAvx2Routines;
// S-boxes on GF2P8AFFINE(INV)QB, AVX2 registers, 32 blocks at a time.
extern const CamelliaRoutineTable kCamelliaGfniAvx2Routines;
// S-boxes on GF2P8AFFINE(INV)QB, AVX-512 registers, 64 blocks at a time.
extern const CamelliaRoutineTable kCamelliaGfniAvx512Routines;

}  // namespace blockforge::camellia
