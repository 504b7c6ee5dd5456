// One engine of a cipher as a constant table of routine pointers, one slot
// per export in export order, and the template that builds such a table
// from an engine's block ciphers, its cipher's key schedule and the shared
// mode layer. AES and Camellia tables are built the same way and have the
// same slots; the AES exports pass the selector to the choice of engine,
// not to the routine.
#pragma once

#include <cstdint>

#include "block_modes.h"
#include "isa_namespace.h"
#include "raw_key.h"
#include "wipe.h"

namespace blockforge {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

struct CipherRoutineTable {
    void (*keyExpansion)(u32 keySize, const u8* key, u8* expandedKey);
    void (*CBC_encryptExp)(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in, u8* out,
                           u32 length);
    void (*CBC_decryptExp)(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in, u8* out,
                           u32 length);
    void (*CBC_encrypt)(u32 keySize, const u8* key, const u8* iv, const u8* in, u8* out,
                        u32 length);
    void (*CBC_decrypt)(u32 keySize, const u8* key, const u8* iv, const u8* in, u8* out,
                        u32 length);
    void (*CBC_mac)(u32 keySize, const u8* key, const u8* iv, const u8* in, u8* mac, u32 length);
    void (*ECB_encryptExp)(u32 keySize, const u8* expandedKey, const u8* in, u8* out, u32 length);
    void (*ECB_decryptExp)(u32 keySize, const u8* expandedKey, const u8* in, u8* out, u32 length);
    void (*ECB_encrypt)(u32 keySize, const u8* key, const u8* in, u8* out, u32 length);
    void (*ECB_decrypt)(u32 keySize, const u8* key, const u8* in, u8* out, u32 length);
    void (*CTR_encryptExp)(u32 keySize, const u8* expandedKey, const u8* ivec, const u8* nonce,
                           const u8* in, u8* out, u32 length, u32 counter);
    void (*CTR_encrypt)(u32 keySize, const u8* key, const u8* ivec, const u8* nonce, const u8* in,
                        u8* out, u32 length, u32 counter);
};

using AesRoutineTable = CipherRoutineTable;
using CamelliaRoutineTable = CipherRoutineTable;

// Inline code below is compiled into every instruction-set variant of an
// engine as well; see isa_namespace.h.
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Builds the twelve routines of an engine. Engine provides
//   using KeySchedule;  // kMaxKeySizeCode, kMaxBytes, expand(keySize, key, schedule)
//   template <class Mode> static void withEncryptor(u32 keySize, const u8* schedule, Mode&&);
//   template <class Mode> static void withDecryptor(u32 keySize, const u8* schedule, Mode&&);
// The two with... functions call mode(cipher) with a block cipher for the
// mode layer bound to the schedule of that key size. The decryptor also
// encrypts single blocks (for the CBC tail).
template <class Engine>
struct ModeRoutines {
    using KeySchedule = typename Engine::KeySchedule;

    static bool accepts(u32 keySize) { return keySize <= KeySchedule::kMaxKeySizeCode; }

    static void cbcEncryptExp(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in,
                              u8* out, u32 length) {
        if (!accepts(keySize) || length == 0) return;
        Engine::withEncryptor(keySize, expandedKey, [&](const auto& cipher) {
            modes::cbcEncrypt(cipher, iv, in, out, length);
        });
    }
    static void cbcDecryptExp(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in,
                              u8* out, u32 length) {
        if (!accepts(keySize) || length == 0) return;
        Engine::withDecryptor(keySize, expandedKey, [&](const auto& cipher) {
            modes::cbcDecrypt(cipher, iv, in, out, length);
        });
    }
    static void ecbEncryptExp(u32 keySize, const u8* expandedKey, const u8* in, u8* out,
                              u32 length) {
        if (!accepts(keySize) || length < modes::kBlockBytes) return;
        Engine::withEncryptor(keySize, expandedKey, [&](const auto& cipher) {
            modes::ecbEncrypt(cipher, in, out, length);
        });
    }
    static void ecbDecryptExp(u32 keySize, const u8* expandedKey, const u8* in, u8* out,
                              u32 length) {
        if (!accepts(keySize) || length < modes::kBlockBytes) return;
        Engine::withDecryptor(keySize, expandedKey, [&](const auto& cipher) {
            modes::ecbDecrypt(cipher, in, out, length);
        });
    }
    static void ctrEncryptExp(u32 keySize, const u8* expandedKey, const u8* ivec, const u8* nonce,
                              const u8* in, u8* out, u32 length, u32 counter) {
        if (!accepts(keySize) || length == 0) return;
        Engine::withEncryptor(keySize, expandedKey, [&](const auto& cipher) {
            modes::ctrCrypt(cipher, ivec, nonce, in, out, length, counter);
        });
    }

    // CBC-MAC has no expanded-key form: it expands into its own wiped
    // schedule.
    static void cbcMac(u32 keySize, const u8* key, const u8* iv, const u8* in, u8* mac,
                       u32 length) {
        if (!accepts(keySize) || length == 0) return;
        StackSchedule<KeySchedule::kMaxBytes> schedule;
        KeySchedule::expand(keySize, key, schedule.bytes);
        Engine::withEncryptor(keySize, schedule.bytes, [&](const auto& cipher) {
            modes::cbcMac(cipher, iv, in, mac, length);
        });
    }

    static constexpr CipherRoutineTable table = {
        KeySchedule::expand,
        cbcEncryptExp,
        cbcDecryptExp,
        withRawKey<KeySchedule, cbcEncryptExp, 1, const u8*, const u8*, u8*, u32>,
        withRawKey<KeySchedule, cbcDecryptExp, 1, const u8*, const u8*, u8*, u32>,
        cbcMac,
        ecbEncryptExp,
        ecbDecryptExp,
        withRawKey<KeySchedule, ecbEncryptExp, modes::kBlockBytes, const u8*, u8*, u32>,
        withRawKey<KeySchedule, ecbDecryptExp, modes::kBlockBytes, const u8*, u8*, u32>,
        ctrEncryptExp,
        withRawKey<KeySchedule, ctrEncryptExp, 1, const u8*, const u8*, const u8*, u8*, u32, u32>,
    };
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
