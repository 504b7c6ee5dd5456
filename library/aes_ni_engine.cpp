// The AES-NI engine: the AES lane ciphers (aes_lane_cipher.h) on 128-bit
// registers, one block per register, eight blocks in flight in the 64-bit
// build and six in the 32-bit build.
//
// This file alone is compiled with -maes -mssse3 (and with its own
// BLOCKFORGE_ISA_NAMESPACE, see isa_namespace.h); everything in it has
// internal linkage or that namespace apart from kAesNiRoutines, which the
// dispatch offers only when CPUID reports AES-NI. The library therefore
// loads and runs on processors without it.
#include "aes_lane_cipher.h"

namespace blockforge {

constinit const AesRoutineTable kAesNiRoutines = ModeRoutines<AesLaneEngine<Xmm>>::table;

}  // namespace blockforge
