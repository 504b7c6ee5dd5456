// The FIPS-197 AES key expansion. The schedule is the sequence of words
// w[0] ... w[4(Nr + 1) - 1], stored byte for byte in the standard's order,
// so round key r is the 16 bytes at 16r; it is the contract between the key
// schedule and both AES engines. Only the forward schedule exists.
#pragma once

#include <cstdint>

#include "blockforge.h"

namespace blockforge {

struct AesKeyParams {
    std::uint32_t words;     // Nk
    std::uint32_t keyBytes;  // 4 * Nk
    std::uint32_t rounds;    // Nr
};

// Indexed by key-size code (bits above 128, in 32-bit steps). The exports
// accept only the even codes; the odd rows follow the same rule.
inline constexpr AesKeyParams kAesKeyParams[5] = {
    {4, 16, 10}, {5, 20, 11}, {6, 24, 12}, {7, 28, 13}, {8, 32, 14},
};

inline constexpr std::uint32_t kAesMaxKeySizeCode = 4;
inline constexpr std::uint32_t kAesMaxScheduleBytes = 240;

constexpr std::uint32_t aesScheduleBytes(std::uint32_t keySize) {
    return 16 * (kAesKeyParams[keySize].rounds + 1);
}

// The public header states the same sizes.
static_assert(aesScheduleBytes(0) == AES_SCHEDULE_BYTES_128 &&
              aesScheduleBytes(2) == AES_SCHEDULE_BYTES_192 &&
              aesScheduleBytes(4) == AES_SCHEDULE_BYTES_256 &&
              kAesMaxScheduleBytes == AES_SCHEDULE_BYTES_MAX);

// Writes exactly aesScheduleBytes(keySize) bytes to expandedKey and reads
// exactly the key bytes of the row. Does nothing for keySize above 4.
// Looks up the S-box table with key bytes as indices: its timing may depend
// on the key.
void aesKeyExpansion(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey);

// The same expansion, byte for byte, on the AES instructions: no branch or
// address depends on the key. Only for processors with AES-NI. Its file is
// built for them with this namespace as its BLOCKFORGE_ISA_NAMESPACE
// (aes_ni_key_schedule.cpp), hence an inline one.
inline namespace aesni_schedule {
void aesNiKeyExpansion(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey);
}  // namespace aesni_schedule

}  // namespace blockforge
