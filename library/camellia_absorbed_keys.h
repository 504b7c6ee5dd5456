// Camellia's subkeys in the order one byte-sliced pass uses them, and the
// corrections that let every round XOR in the next round's subkey with
// the XORs that end it anyway.
//
// A round computes dst ^= F(src ^ k) for one half of the planes. Instead
// of eight XORs with k before the S-boxes, each half is kept XORed with
// the subkey of the round that reads it next: the round that updates a
// half also removes the subkey it carried and adds the next one, a
// correction c = carried ^ next that rides on the P-function's three-input
// XORs (c(i) in the term z(i) and z(i+4) share, c(i) ^ c(i+4) in z(i+4)).
// FL and FL^-1 are not linear, so around them the halves are bare: the
// sixth round of a group removes the subkey of the half it updates, and
// FL^-1 removes the other one's with XORs of its own.
//
// The corrections depend on the schedule, so a call derives them on its
// own stack (PreparedKeys) and wipes them when it returns.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "camellia_key_schedule.h"
#include "camellia_plane_round.h"
#include "isa_namespace.h"
#include "wipe.h"

#if defined(__GNUC__) && !defined(__AVX2__)
#error "camellia_absorbed_keys.h belongs to files compiled with -mavx2"
#endif

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Subkey numbers (8-byte units of the schedule) for encryption or
// decryption with 3 or 4 groups of six rounds.
template <int Groups>
struct SubkeyOrder {
    int whitenIn[2];
    int rounds[6 * Groups];
    int fl[Groups - 1][2];  // FL on the left half, FL^-1 on the right
    int whitenOut[2];
};

template <int Groups>
constexpr SubkeyOrder<Groups> subkeyOrder(bool decrypt) {
    // The schedule: kw1 kw2, then per group six round subkeys followed by
    // the two FL subkeys of the layer after it, then kw3 kw4.
    const int last = 8 * Groups;
    SubkeyOrder<Groups> order{};
    order.whitenIn[0] = decrypt ? last : 0;
    order.whitenIn[1] = decrypt ? last + 1 : 1;
    order.whitenOut[0] = decrypt ? 0 : last;
    order.whitenOut[1] = decrypt ? 1 : last + 1;
    for (int p = 0; p < Groups; ++p) {
        const int g = decrypt ? Groups - 1 - p : p;
        const int first = 2 + 8 * g;
        for (int i = 0; i < 6; ++i) order.rounds[6 * p + i] = decrypt ? first + 5 - i : first + i;
        if (p + 1 < Groups) {
            order.fl[p][0] = decrypt ? first - 1 : first + 6;
            order.fl[p][1] = decrypt ? first - 2 : first + 7;
        }
    }
    return order;
}

// Where the prepared keys lie: one 32-bit word per subkey byte, the byte
// in each of its four bytes, so that a vector instruction can take it as
// an operand broadcast from memory instead of a broadcast of its own; FL's
// left subkey words as bit matrices instead (flMatrices). The words are in
// the order a pass reads them.
template <int Groups>
struct AbsorbedKeys {
    static constexpr std::size_t kRounds = 6 * Groups;
    // The input whitening: the left half's with the first round's subkey,
    // then the right half's.
    static constexpr std::size_t kWhitenIn = 0;
    // Round t: c(0..7), then c(i) ^ c(i+4) for i = 0..3.
    static constexpr std::size_t round(std::size_t t) { return 16 + 12 * t; }
    // The FL layer after group p: the right words of FL's subkey and of
    // FL^-1's, the subkey the left half takes after FL, the one the right
    // half carries into FL^-1; then FL's and FL^-1's bit matrices (below).
    static constexpr std::size_t flLayer(std::size_t p) { return round(kRounds) + 56 * p; }
    static constexpr std::size_t kOrRight = 0, kOrRightInverse = 4, kLeftNext = 8,
                                 kRightCarried = 16, kMatrices = 24, kMatricesInverse = 40;
    // The last round's subkey and the output whitening of the half that
    // ends on the left.
    static constexpr std::size_t kWhitenOut = flLayer(Groups - 1);
    static constexpr std::size_t kWords = kWhitenOut + 8;
};

// FL's left subkey word k enters only through (x & k) rotated left by one
// bit. Per byte plane that is (x & k(j)) << 1 and (x & k(j + 1)) >> 7,
// each a linear map of x: one GF2P8AFFINEQB with a bit matrix derived from
// the key byte (row 7 - i gives output bit i). Per key byte j, the two
// matrices as 64-bit words at words 2j (shift left) and 8 + 2j (top bit
// down).
inline void flMatrices(std::uint32_t* out, std::uint32_t leftWord) {
    // Key byte j in all eight bytes of 64-bit word j, masked by the rows:
    // row 7 - i of the shift takes bit i - 1, row 7 of the other bit 7.
    const __m256i pattern = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,  //
                                             2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bytes = _mm256_shuffle_epi8(
        _mm256_broadcastd_epi32(_mm_cvtsi32_si128(static_cast<int>(leftWord))), pattern);
    const __m256i up = _mm256_and_si256(bytes, _mm256_set1_epi64x(0x0001020408102040));
    const __m256i down =
        _mm256_and_si256(bytes, _mm256_set1_epi64x(static_cast<long long>(0x8000000000000000)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), up);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8), down);
}

// Eight bytes (in memory order) as eight words.
inline void spreadBytes(std::uint32_t* out, std::uint64_t bytes) {
    const __m256i pattern = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                             4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i both = _mm256_broadcastq_epi64(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(both, pattern));
}
// Four bytes as four words.
inline void spreadBytes(std::uint32_t* out, std::uint32_t bytes) {
    const __m128i pattern = _mm_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_cvtsi32_si128(static_cast<int>(bytes)), pattern));
}

template <int Groups, bool kDecrypt>
[[gnu::always_inline]] inline void prepareAbsorbedKeys(const std::uint8_t* schedule,
                                                       std::uint32_t* out) {
    using Layout = AbsorbedKeys<Groups>;
    constexpr SubkeyOrder<Groups> order = subkeyOrder<Groups>(kDecrypt);
    constexpr int n = static_cast<int>(Layout::kRounds);
    const auto subkey = [schedule](int k) { return loadHalf(schedule + 8 * k); };
    spreadBytes(out + Layout::kWhitenIn, subkey(order.whitenIn[0]) ^ subkey(order.rounds[0]));
    spreadBytes(out + Layout::kWhitenIn + 8, subkey(order.whitenIn[1]));
#pragma GCC unroll 24
    for (int t = 0; t < n; ++t) {
        // A half updated by the first round of a group is bare (whitened,
        // or out of FL^-1); otherwise the round before read it.
        const std::uint64_t carried = t % 6 == 0 ? 0 : subkey(order.rounds[t - 1]);
        const std::uint64_t next = t == n - 1   ? subkey(order.whitenOut[1])
                                   : t % 6 == 5 ? 0
                                                : subkey(order.rounds[t + 1]);
        const std::uint64_t c = carried ^ next;
        std::uint32_t* at = out + Layout::round(static_cast<std::size_t>(t));
        spreadBytes(at, c);
        spreadBytes(at + 8, static_cast<std::uint32_t>(c ^ (c >> 32)));
    }
#pragma GCC unroll 3
    for (int p = 0; p + 1 < Groups; ++p) {
        std::uint32_t* at = out + Layout::flLayer(static_cast<std::size_t>(p));
        const std::uint64_t fl = subkey(order.fl[p][0]), flInverse = subkey(order.fl[p][1]);
        spreadBytes(at + Layout::kOrRight, static_cast<std::uint32_t>(fl >> 32));
        spreadBytes(at + Layout::kOrRightInverse, static_cast<std::uint32_t>(flInverse >> 32));
        spreadBytes(at + Layout::kLeftNext, subkey(order.rounds[6 * p + 6]));
        spreadBytes(at + Layout::kRightCarried, subkey(order.rounds[6 * p + 5]));
        flMatrices(at + Layout::kMatrices, static_cast<std::uint32_t>(fl));
        flMatrices(at + Layout::kMatricesInverse, static_cast<std::uint32_t>(flInverse));
    }
    spreadBytes(out + Layout::kWhitenOut, subkey(order.rounds[n - 1]) ^ subkey(order.whitenOut[0]));
}

// The prepared keys of one run of batches, wiped when it ends.
template <int Groups>
struct PreparedKeys {
    PreparedKeys() = default;
    PreparedKeys(const PreparedKeys&) = delete;
    PreparedKeys& operator=(const PreparedKeys&) = delete;
    ~PreparedKeys() { secureWipe(words, sizeof words); }
    alignas(64) std::uint32_t words[AbsorbedKeys<Groups>::kWords];
};

// E or D on the byte-sliced planes (camellia_byte_sliced.h) with the
// prepared keys: per round sixteen S-box instructions and 21 XORs, the
// subkey ones absorbed.
template <class Ops, int Groups>
struct AbsorbedKeyPlanes {
    using Vec = typename Ops::Vec;
    using Layout = AbsorbedKeys<Groups>;

    // kFromSecondRound: the planes have been through the first round
    // already; the left half carries the first round's subkey, the right
    // half the second's.
    template <bool kFromSecondRound = false>
    [[gnu::always_inline]] static void cipher(const std::uint32_t* keys, Vec (&x)[16]) {
        if constexpr (!kFromSecondRound) {
#pragma GCC unroll 16
            for (int j = 0; j < 16; ++j) x[j] = Ops::bitXor(x[j], key(keys, Layout::kWhitenIn + j));
        }
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
#pragma GCC unroll 3
            for (int i = 0; i < 6; i += 2) {
                const std::size_t t = static_cast<std::size_t>(6 * g + i);
                if (!kFromSecondRound || t != 0) feistel(keys, x, x + 8, t);
                feistel(keys, x + 8, x, t + 1);
            }
            if (g + 1 < Groups) {
                // The left half leaves the sixth round bare; the right half
                // still carries that round's subkey.
                const std::size_t layer = Layout::flLayer(static_cast<std::size_t>(g));
                flThenKey(keys, x, layer + Layout::kMatrices, layer + Layout::kOrRight,
                          layer + Layout::kLeftNext);
                flInverseFromKeyed(keys, x + 8, layer + Layout::kMatricesInverse,
                                   layer + Layout::kOrRightInverse, layer + Layout::kRightCarried);
            }
        }
        // The result (D2 ^ kw) || (D1 ^ kw'): the left half already carries
        // kw', the right one still the last round's subkey.
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            const Vec d1 = x[j];
            x[j] = Ops::bitXor(x[8 + j], key(keys, Layout::kWhitenOut + j));
            x[8 + j] = d1;
        }
    }

private:
    // Key word i (a byte in each of its bytes) in every word of the vector:
    // an operand the instruction using it can broadcast from memory itself.
    [[gnu::always_inline]] static Vec key(const std::uint32_t* keys, std::size_t i) {
        return Ops::splatWord(keys[i]);
    }
    // The 64-bit bit matrix at words i and i + 1.
    [[gnu::always_inline]] static std::uint64_t matrix(const std::uint32_t* keys, std::size_t i) {
        std::uint64_t m;
        std::memcpy(&m, keys + i, 8);
        return m;
    }

    // dst ^= F(src) for planes src that already carry the round's subkey;
    // dst also takes the round's correction.
    [[gnu::always_inline]] static void feistel(const std::uint32_t* keys, const Vec* src, Vec* dst,
                                               std::size_t round) {
        Vec y[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) y[j] = src[j];
        PlaneRound<Ops>::sboxes(y);
        PlaneRound<Ops>::template pInto<true>(y, dst, keys + Layout::round(round));
    }

    // The two steps of FL and FL^-1 on the planes of one half (left word
    // planes 0-3, byte 0 the most significant; right word planes 4-7).
    // The right word takes the left one ANDed with the subkey's left word,
    // rotated left by one bit: two bit-matrix products per plane with the
    // matrices at `matrices` (flMatrices).
    [[gnu::always_inline]] static void carryIntoRight(const std::uint32_t* keys, Vec* half,
                                                      std::size_t matrices) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const int next = (j + 1) % 4;
            half[4 + j] =
                Ops::xor3(half[4 + j], Ops::affine(half[j], matrix(keys, matrices + 2 * j)),
                          Ops::affine(half[next], matrix(keys, matrices + 8 + 2 * next)));
        }
    }
    // The left word takes the right one ORed with the subkey's right word
    // (at `orRight`), and the left word of the subkey at `alsoKey` with it.
    [[gnu::always_inline]] static void orIntoLeft(const std::uint32_t* keys, Vec* half,
                                                  std::size_t orRight, std::size_t alsoKey) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[j] = Ops::xor3(half[j], Ops::bitOr(half[4 + j], key(keys, orRight + j)),
                                key(keys, alsoKey + j));
    }
    // The right word of the subkey at `subkeyAt` XORed into the half.
    [[gnu::always_inline]] static void rightKey(const std::uint32_t* keys, Vec* half,
                                                std::size_t subkeyAt) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[4 + j] = Ops::bitXor(half[4 + j], key(keys, subkeyAt + 4 + j));
    }

    // FL on the planes of one half, which then takes the subkey whose
    // words start at `next`.
    [[gnu::always_inline]] static void flThenKey(const std::uint32_t* keys, Vec* half,
                                                 std::size_t matrices, std::size_t orRight,
                                                 std::size_t next) {
        carryIntoRight(keys, half, matrices);
        orIntoLeft(keys, half, orRight, next);
        rightKey(keys, half, next);
    }

    // FL^-1 on the planes of one half, which carry the subkey whose words
    // start at `carried` until then.
    [[gnu::always_inline]] static void flInverseFromKeyed(const std::uint32_t* keys, Vec* half,
                                                          std::size_t matrices, std::size_t orRight,
                                                          std::size_t carried) {
        rightKey(keys, half, carried);
        orIntoLeft(keys, half, orRight, carried);
        carryIntoRight(keys, half, matrices);
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
