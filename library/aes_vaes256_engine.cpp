// The AES lane ciphers (aes_lane_cipher.h) on 256-bit VAES: two blocks per
// YMM register, sixteen in flight. This file alone is compiled with -mvaes -mavx2 -maes (and its
// own BLOCKFORGE_ISA_NAMESPACE); the dispatch offers kAesVaes256Routines
// only when CPUID reports AES-NI, AVX2 and VAES and the operating system
// saves the YMM registers.
#include "aes_lane_cipher.h"
#include "aes_ymm_lanes.h"

#if defined(__GNUC__) && (!defined(__VAES__) || !defined(__AVX2__))
#error "aes_vaes256_engine.cpp needs -mvaes -mavx2 (see library/CMakeLists.txt)"
#endif

namespace blockforge {

constinit const AesRoutineTable kAesVaes256Routines = ModeRoutines<AesLaneEngine<Ymm>>::table;

}  // namespace blockforge
