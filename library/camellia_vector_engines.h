// The byte-sliced Camellia engines, one per instruction-set file. Each is
// reached only when the processor (and the operating system, for the wide
// registers) supports its instructions.
#pragma once

#include <cstdint>

namespace blockforge::camellia {

// The expanded-key mode routines of one engine, with the parameters of
// camellia_engine.h. ECB, CBC decryption and CTR run many blocks at once;
// CBC encryption runs one block after the other.
struct CamelliaVectorRoutines {
    const char* name;
    void (*ecbEncryptExp)(std::uint32_t keySize, const std::uint8_t* expandedKey,
                          const std::uint8_t* in, std::uint8_t* out, std::uint32_t length);
    void (*ecbDecryptExp)(std::uint32_t keySize, const std::uint8_t* expandedKey,
                          const std::uint8_t* in, std::uint8_t* out, std::uint32_t length);
    void (*cbcEncryptExp)(std::uint32_t keySize, const std::uint8_t* expandedKey,
                          const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                          std::uint32_t length);
    void (*cbcDecryptExp)(std::uint32_t keySize, const std::uint8_t* expandedKey,
                          const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                          std::uint32_t length);
    void (*ctrEncryptExp)(std::uint32_t keySize, const std::uint8_t* expandedKey,
                          const std::uint8_t* ivec, const std::uint8_t* nonce,
                          const std::uint8_t* in, std::uint8_t* out, std::uint32_t length,
                          std::uint32_t counter);
};

// S-boxes through AESENCLAST, AVX2 (32 blocks at a time).
extern const CamelliaVectorRoutines kCamelliaAesniAvx2;
// S-boxes through GF2P8AFFINE(INV)QB, AVX2 (32 blocks at a time).
extern const CamelliaVectorRoutines kCamelliaGfniAvx2;
// S-boxes through GF2P8AFFINE(INV)QB, AVX-512 (64 blocks at a time).
extern const CamelliaVectorRoutines kCamelliaGfniAvx512;

}  // namespace blockforge::camellia
