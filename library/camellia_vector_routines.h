// The mode routines of a byte-sliced Camellia engine, from its Ops (see
// camellia_byte_sliced.h), with the same guards as camellia_engine.cpp.
#pragma once

#include "block_modes.h"
#include "camellia_byte_sliced.h"
#include "camellia_key_schedule.h"
#include "camellia_vector_engines.h"
#include "isa_namespace.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

template <class Ops>
struct VectorRoutines {
    using u8 = std::uint8_t;
    using u32 = std::uint32_t;

    static void ecbEncryptExp(u32 keySize, const u8* expandedKey, const u8* in, u8* out,
                              u32 length) {
        if (keySize > kCamMaxKeySizeCode || length < modes::kBlockBytes) return;
        withByteSlicedCamellia<Ops>(keySize, expandedKey, [&](const auto& cipher) {
            modes::ecbEncrypt(cipher, in, out, length);
        });
    }
    static void ecbDecryptExp(u32 keySize, const u8* expandedKey, const u8* in, u8* out,
                              u32 length) {
        if (keySize > kCamMaxKeySizeCode || length < modes::kBlockBytes) return;
        withByteSlicedCamellia<Ops>(keySize, expandedKey, [&](const auto& cipher) {
            modes::ecbDecrypt(cipher, in, out, length);
        });
    }
    static void cbcEncryptExp(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in,
                              u8* out, u32 length) {
        if (keySize > kCamMaxKeySizeCode || length == 0) return;
        withByteSlicedCamellia<Ops>(keySize, expandedKey, [&](const auto& cipher) {
            modes::cbcEncrypt(cipher, iv, in, out, length);
        });
    }
    static void cbcDecryptExp(u32 keySize, const u8* expandedKey, const u8* iv, const u8* in,
                              u8* out, u32 length) {
        if (keySize > kCamMaxKeySizeCode || length == 0) return;
        withByteSlicedCamellia<Ops>(keySize, expandedKey, [&](const auto& cipher) {
            modes::cbcDecrypt(cipher, iv, in, out, length);
        });
    }
    static void ctrEncryptExp(u32 keySize, const u8* expandedKey, const u8* ivec, const u8* nonce,
                              const u8* in, u8* out, u32 length, u32 counter) {
        if (keySize > kCamMaxKeySizeCode || length == 0) return;
        withByteSlicedCamellia<Ops>(keySize, expandedKey, [&](const auto& cipher) {
            modes::ctrCrypt(cipher, ivec, nonce, in, out, length, counter);
        });
    }

    static constexpr CamelliaVectorRoutines table(const char* name) {
        return {name, ecbEncryptExp, ecbDecryptExp, cbcEncryptExp, cbcDecryptExp, ctrEncryptExp};
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
