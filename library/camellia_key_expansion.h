// The Camellia key expansion (RFC 3713) over a round function: the portable
// key schedule runs it with the lookup tables, the vector engines with their
// one-block F-function (camellia_one_block.h), so that their key schedules
// look nothing up with the key either. Apart from the F-functions it only
// copies, XORs and rotates; the rotations and sources come from the
// constant subkey plans, never from the key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camellia_cipher.h"
#include "camellia_key_schedule.h"
#include "isa_namespace.h"
#include "wipe.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

namespace key_expansion {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

inline u64 sigma(const HalfBlock& s) { return loadHalf(s.data()); }

inline u32 loadWordBigEndian(const u8* p) {
    return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | u32{p[3]};
}

inline void storeWordBigEndian(u8* p, u32 v) {
    p[0] = static_cast<u8>(v >> 24);
    p[1] = static_cast<u8>(v >> 16);
    p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
}

// KL, KA, KR and KB, 16 bytes each, at the word offsets of KeySource; the
// same bytes also as big-endian 32-bit words for the rotations.
struct WorkArea {
    u8 bytes[64];
    u32 words[16];

    ~WorkArea() {
        secureWipe(bytes, sizeof bytes);
        secureWipe(words, sizeof words);
    }
};

// The left 64 bits of the 128-bit value at word offset `source`, rotated
// left by `rotation` bits, stored as 8 bytes in the standard's order.
inline void storeRotated(const WorkArea& area, u8 rotation, u8 source, u8* subkey) {
    const u32* w = area.words + source;
    const unsigned q = rotation / 32;
    const unsigned s = rotation % 32;
    const u32 w0 = w[q % 4], w1 = w[(q + 1) % 4], w2 = w[(q + 2) % 4];
    u32 upper = w0, lower = w1;
    if (s != 0) {
        upper = (w0 << s) | (w1 >> (32 - s));
        lower = (w1 << s) | (w2 >> (32 - s));
    }
    storeWordBigEndian(subkey, upper);
    storeWordBigEndian(subkey + 4, lower);
}

template <std::size_t Rows>
void walkPlan(const WorkArea& area, const SubkeyPlan<Rows>& plan, u8* expandedKey) {
    static_assert(Rows % 2 == 0);
    for (std::size_t i = 0; i < Rows; i += 2, expandedKey += 16) {
        storeRotated(area, plan.rotation[i], plan.source[i], expandedKey);
        storeRotated(area, plan.rotation[i + 1], plan.source[i + 1], expandedKey + 8);
    }
}

}  // namespace key_expansion

// Writes exactly camExpandedKeyBytes(keySize) bytes of expandedKey and reads
// exactly camKeyBytes(keySize) key bytes. Does nothing for keySize above 2.
// Round as TableRound (camellia_cipher.h).
template <class Round>
void expandCamelliaKey(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey) {
    using namespace key_expansion;
    if (keySize > kCamMaxKeySizeCode) return;
    const typename Round::Context context = Round::context();
    auto camF = [&](u64 z) { return Round::fXor(context, z, 0); };

    WorkArea area{};
    u8* kl = area.bytes + 4 * KL;
    u8* ka = area.bytes + 4 * KA;
    u8* kr = area.bytes + 4 * KR;
    u8* kb = area.bytes + 4 * KB;

    std::memcpy(kl, key, 16);
    if (keySize == 1) {
        std::memcpy(kr, key + 16, 8);
        for (int i = 0; i < 8; ++i) kr[8 + i] = static_cast<u8>(~key[16 + i]);
    } else if (keySize == 2) {
        std::memcpy(kr, key + 16, 16);
    }  // a 128-bit key leaves KR zero

    const u64 kl1 = loadHalf(kl), kl2 = loadHalf(kl + 8);
    const u64 kr1 = loadHalf(kr), kr2 = loadHalf(kr + 8);
    u64 d1 = kl1 ^ kr1, d2 = kl2 ^ kr2;
    d2 ^= camF(d1 ^ sigma(Sigma1));
    d1 ^= camF(d2 ^ sigma(Sigma2));
    d1 ^= kl1;
    d2 ^= kl2;
    d2 ^= camF(d1 ^ sigma(Sigma3));
    d1 ^= camF(d2 ^ sigma(Sigma4));
    storeHalf(ka, d1);
    storeHalf(ka + 8, d2);

    if (keySize != 0) {
        d1 ^= kr1;
        d2 ^= kr2;
        d2 ^= camF(d1 ^ sigma(Sigma5));
        d1 ^= camF(d2 ^ sigma(Sigma6));
        storeHalf(kb, d1);
        storeHalf(kb + 8, d2);
    }

    for (int i = 0; i < 16; ++i) area.words[i] = loadWordBigEndian(area.bytes + 4 * i);

    if (keySize == 0)
        walkPlan(area, CamSubkeyPlan128, expandedKey);
    else
        walkPlan(area, CamSubkeyPlan256, expandedKey);
}

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
