// The Camellia key schedule (RFC 3713) and the F-function it shares with the
// block cipher.
//
// A CamExpandedKey is a caller-owned byte array of 8-byte subkeys, each in the
// standard's byte order, listed in the standard's order: kw1, kw2, k1-k6,
// ke1, ke2, k7-k12, ke3, ke4, k13-k18, then kw3, kw4 (128-bit keys, 26
// subkeys, 208 bytes) or ke5, ke6, k19-k24, kw3, kw4 (192- and 256-bit keys,
// 34 subkeys, 272 bytes). It carries no key-size code, needs no alignment
// and serves encryption and decryption alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "blockforge.h"
#include "camellia_tables.h"

namespace blockforge::camellia {

inline constexpr std::uint32_t kCamMaxKeySizeCode = 2;
inline constexpr std::size_t kCamExpandedKeyBytes128 = 208;
inline constexpr std::size_t kCamExpandedKeyMaxBytes = 272;

constexpr std::size_t camKeyBytes(std::uint32_t keySize) { return 16 + 8 * std::size_t{keySize}; }
constexpr std::size_t camExpandedKeyBytes(std::uint32_t keySize) {
    return keySize == 0 ? kCamExpandedKeyBytes128 : kCamExpandedKeyMaxBytes;
}

// The public header states the same sizes.
static_assert(camExpandedKeyBytes(0) == CAM_SCHEDULE_BYTES_128 &&
              camExpandedKeyBytes(1) == CAM_SCHEDULE_BYTES_192 &&
              camExpandedKeyBytes(2) == CAM_SCHEDULE_BYTES_256 &&
              kCamExpandedKeyMaxBytes == CAM_SCHEDULE_BYTES_MAX);

// A 64-bit half block as it lies in memory (see camellia_tables.h).
inline std::uint64_t loadHalf(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void storeHalf(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Compilers tend to turn a tree of XORs back into one long chain (fewer
// registers, but the XORs then wait for each other); an empty asm statement
// that claims to change the partial results keeps the tree as written.
inline void keepTreeShape([[maybe_unused]] std::uint64_t& value) {
#if defined(__GNUC__) && defined(__x86_64__)
    asm("" : "+r"(value));
#endif
}

// other ^ F(X, K), given z = X ^ K in memory byte order: eight lookups and
// XORs. The XORs form a balanced tree, with `other` (known long before z)
// joined to one of the entries whose index is ready first, so that the
// result follows the slowest lookup by only three XORs.
inline std::uint64_t camFXor(std::uint64_t z, std::uint64_t other, const SpTables& T = CamSpTable) {
    std::uint64_t a, b, c, d;
    if constexpr (sizeof(void*) == 8) {
        a = (T[0][z & 0xff] ^ other) ^ T[7][z >> 56];
        b = T[1][(z >> 8) & 0xff] ^ T[2][(z >> 16) & 0xff];
        c = T[3][(z >> 24) & 0xff] ^ T[4][(z >> 32) & 0xff];
        d = T[5][(z >> 40) & 0xff] ^ T[6][(z >> 48) & 0xff];
    } else {
        // A 32-bit target holds z as two registers: index from each alone
        // rather than through 64-bit shifts across the pair.
        const auto lo = static_cast<std::uint32_t>(z), hi = static_cast<std::uint32_t>(z >> 32);
        a = (T[0][lo & 0xff] ^ other) ^ T[7][hi >> 24];
        b = T[1][(lo >> 8) & 0xff] ^ T[2][(lo >> 16) & 0xff];
        c = T[3][lo >> 24] ^ T[4][hi & 0xff];
        d = T[5][(hi >> 8) & 0xff] ^ T[6][(hi >> 16) & 0xff];
    }
    keepTreeShape(a);
    keepTreeShape(b);
    keepTreeShape(c);
    keepTreeShape(d);
    return (a ^ b) ^ (c ^ d);
}

// F(X, K), given z = X ^ K in memory byte order.
inline std::uint64_t camF(std::uint64_t z) { return camFXor(z, 0); }

// Writes exactly camExpandedKeyBytes(keySize) bytes of expandedKey and reads
// exactly camKeyBytes(keySize) key bytes. Does nothing for keySize above 2.
void camKeyExpansion(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey);

// The key schedule as the raw-key wrapper (raw_key.h) wants it.
struct CamKeySchedule {
    static constexpr std::uint32_t kMaxKeySizeCode = kCamMaxKeySizeCode;
    static constexpr std::size_t kMaxBytes = kCamExpandedKeyMaxBytes;
    static constexpr void (*expand)(std::uint32_t keySize, const std::uint8_t* key,
                                    std::uint8_t* schedule) = camKeyExpansion;
};

}  // namespace blockforge::camellia
