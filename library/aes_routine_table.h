// The AES engines' routine tables and what their builders share: the key
// schedule of every AES engine and the form of an AES engine for the
// generic table builder (routine_table.h).
#pragma once

#include <cstdint>

#include "aes_key_schedule.h"
#include "isa_namespace.h"
#include "routine_table.h"

namespace blockforge {

// The table engine: byte tables, one block at a time; runs everywhere.
extern const AesRoutineTable kAesTableRoutines;
// The AES-NI engine: only reached when the processor has AES-NI.
extern const AesRoutineTable kAesNiRoutines;
#if defined(__x86_64__)
// The AES-NI engine on 256-bit VAES (with AVX2) and on 512-bit VAES (with
// AVX-512); only reached when the processor and the system support them.
extern const AesRoutineTable kAesVaes256Routines;
extern const AesRoutineTable kAesVaes512Routines;
#endif

// Inline code below is compiled into every AES engine; see isa_namespace.h.
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Every AES engine reads the same forward schedule; slot 0 of every table,
// and the raw-key routines, make it. Engines built on the AES instructions
// make it with them, so that none of their calls looks up a table with the
// key; the bytes are the same either way.
struct AesKeySchedule {
    static constexpr u32 kMaxKeySizeCode = kAesMaxKeySizeCode;
    static constexpr std::size_t kMaxBytes = kAesMaxScheduleBytes;
#if defined(__AES__)
    static constexpr void (*expand)(u32 keySize, const u8* key, u8* schedule) = aesNiKeyExpansion;
#else
    static constexpr void (*expand)(u32 keySize, const u8* key, u8* schedule) = aesKeyExpansion;
#endif
};

// An AES engine for ModeRoutines: Encryptor and Decryptor are block
// ciphers for the mode layer, constructed from (expandedKey, rounds).
template <class Encryptor, class Decryptor>
struct AesEngine {
    using KeySchedule = AesKeySchedule;

    template <class Mode>
    static void withEncryptor(u32 keySize, const u8* schedule, Mode&& mode) {
        mode(Encryptor(schedule, kAesKeyParams[keySize].rounds));
    }
    template <class Mode>
    static void withDecryptor(u32 keySize, const u8* schedule, Mode&& mode) {
        mode(Decryptor(schedule, kAesKeyParams[keySize].rounds));
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
