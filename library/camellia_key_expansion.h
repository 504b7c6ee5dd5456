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
#include <utility>

#include "camellia_cipher.h"
#include "camellia_key_schedule.h"
#include "isa_namespace.h"
#include "wipe.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

namespace key_expansion {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

inline u64 sigma(const HalfBlock& s) { return loadHalf(s.data()); }

// A 128-bit key value (KL, KA, KR or KB) as two 64-bit numbers, its first
// eight bytes in `high`.
struct Value128 {
    u64 high, low;
};

// The four values, wiped when the expansion ends.
struct WorkArea {
    Value128 values[4];

    ~WorkArea() { secureWipe(values, sizeof values); }
};

inline u64 byteSwap(u64 v) { return __builtin_bswap64(v); }

// The left 64 bits of x rotated left by kRotation bits.
template <unsigned kRotation>
u64 leftOfRotated(const Value128& x) {
    if constexpr (kRotation == 0)
        return x.high;
    else if constexpr (kRotation < 64)
        return x.high << kRotation | x.low >> (64 - kRotation);
    else if constexpr (kRotation == 64)
        return x.low;
    else
        return x.low << (kRotation - 64) | x.high >> (128 - kRotation);
}

// Every subkey of the plan, 8 bytes each in the standard's order; the
// rotations and sources are constants, so each subkey costs a few shifts.
template <const auto& kPlan, std::size_t... I>
void walkPlan(const WorkArea& area, u8* expandedKey, std::index_sequence<I...>) {
    (storeHalf(expandedKey + 8 * I,
               byteSwap(leftOfRotated<kPlan.rotation[I]>(area.values[kPlan.source[I] / 4]))),
     ...);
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

    u8 kr[16] = {};  // a 128-bit key leaves KR zero
    if (keySize == 1) {
        std::memcpy(kr, key + 16, 8);
        for (int i = 0; i < 8; ++i) kr[8 + i] = static_cast<u8>(~key[16 + i]);
    } else if (keySize == 2) {
        std::memcpy(kr, key + 16, 16);
    }

    const u64 kl1 = loadHalf(key), kl2 = loadHalf(key + 8);
    const u64 kr1 = loadHalf(kr), kr2 = loadHalf(kr + 8);
    secureWipe(kr, sizeof kr);
    WorkArea area{};
    const auto value = [](u64 first, u64 second) {
        return Value128{byteSwap(first), byteSwap(second)};
    };
    area.values[KL / 4] = value(kl1, kl2);
    area.values[KR / 4] = value(kr1, kr2);
    u64 d1 = kl1 ^ kr1, d2 = kl2 ^ kr2;
    d2 ^= camF(d1 ^ sigma(Sigma1));
    d1 ^= camF(d2 ^ sigma(Sigma2));
    d1 ^= kl1;
    d2 ^= kl2;
    d2 ^= camF(d1 ^ sigma(Sigma3));
    d1 ^= camF(d2 ^ sigma(Sigma4));
    area.values[KA / 4] = value(d1, d2);

    if (keySize != 0) {
        d1 ^= kr1;
        d2 ^= kr2;
        d2 ^= camF(d1 ^ sigma(Sigma5));
        d1 ^= camF(d2 ^ sigma(Sigma6));
        area.values[KB / 4] = value(d1, d2);
    }

    if (keySize == 0)
        walkPlan<CamSubkeyPlan128>(area, expandedKey, std::make_index_sequence<26>{});
    else
        walkPlan<CamSubkeyPlan256>(area, expandedKey, std::make_index_sequence<34>{});
}

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
