// The AES-NI engine: the AES-NI block ciphers (aes_ni_cipher.h) behind the
// mode layer, eight blocks in flight in the 64-bit build and six in the
// 32-bit build.
//
// This file alone is compiled with -maes -mssse3 (and with its own
// BLOCKFORGE_ISA_NAMESPACE, see isa_namespace.h); everything in it has
// internal linkage or that namespace apart from kAesNiRoutines, which the
// dispatch offers only when CPUID reports AES-NI. The library therefore
// loads and runs on processors without it.
#include "aes_ni_cipher.h"

namespace blockforge {

constinit const AesRoutineTable kAesNiRoutines =
    ModeRoutines<AesEngine<AesNiEncryptor, AesNiDecryptor>>::table;

}  // namespace blockforge
