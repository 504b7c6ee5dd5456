// Byte-sliced Camellia on AVX2 and the AES instructions, for processors
// without GFNI: 32 blocks at a time. Each S-box is a nibble-table map into
// the AES field (two PSHUFB), AESENCLAST with a zero key for the inversion
// (its SubBytes; the ShiftRows it adds is undone in advance by one more
// PSHUFB), and a nibble-table map that removes the AES affine step and maps
// out of the field, see camellia_sbox_affine.h. AESENCLAST runs on the two
// 128-bit halves, so VAES is not needed.
//
// This file alone is compiled with -mavx2 -maes and its own
// BLOCKFORGE_ISA_NAMESPACE; everything in it has internal linkage or lies in
// that namespace apart from kCamelliaAesniAvx2Routines, which the dispatch offers
// only when the processor and the operating system support AVX2 and AES-NI.
#include <immintrin.h>

#include <array>
#include <cstdint>

#include "camellia_avx2_ops.h"
#include "camellia_byte_sliced.h"
#include "camellia_one_block.h"
#include "camellia_routine_table.h"
#include "camellia_sbox_affine.h"

#if defined(__GNUC__) && (!defined(__AVX2__) || !defined(__AES__))
#error "camellia_aesni_avx2_engine.cpp is compiled with -mavx2 -maes (see library/CMakeLists.txt)"
#endif

namespace blockforge::camellia {

namespace {

// A 16-byte PSHUFB operand repeated for both lanes.
using LaneTable = std::array<std::uint8_t, 32>;

constexpr LaneTable bothLanes(const std::array<std::uint8_t, 16>& bytes) {
    LaneTable table{};
    for (int i = 0; i < 32; ++i) table[i] = bytes[i % 16];
    return table;
}

struct AesSboxTables {
    alignas(32) LaneTable preLow, preHigh, postLow, postHigh;
};

constexpr AesSboxTables aesSboxTables(int number) {
    const sbox_affine::AesSbox s = sbox_affine::aesSbox(number);
    return {bothLanes(s.pre.low), bothLanes(s.pre.high), bothLanes(s.post.low),
            bothLanes(s.post.high)};
}

template <int N>
constexpr AesSboxTables kAesSboxTables = aesSboxTables(N);

// AESENCLAST's ShiftRows moves byte r + 4c of a lane to r + 4(c - r); taking
// byte r + 4(c - r) into place r + 4c first makes every byte end where it
// started.
constexpr LaneTable inverseShiftRows() {
    std::array<std::uint8_t, 16> order{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            order[r + 4 * c] = static_cast<std::uint8_t>(r + 4 * ((c - r) & 3));
    return bothLanes(order);
}

alignas(32) constexpr LaneTable kInverseShiftRows = inverseShiftRows();

struct AesniAvx2Ops : Avx2Ops {
    using Round = AesniRound;

    // map(x) = low[x & 15] ^ high[x >> 4] in every byte.
    static Vec nibbleMap(Vec x, const LaneTable& low, const LaneTable& high) {
        const Vec mask = _mm256_set1_epi8(0x0f);
        const Vec lowHalf = _mm256_and_si256(x, mask);
        const Vec highHalf = _mm256_and_si256(_mm256_srli_epi16(x, 4), mask);
        return _mm256_xor_si256(_mm256_shuffle_epi8(load(low.data()), lowHalf),
                                _mm256_shuffle_epi8(load(high.data()), highHalf));
    }

    template <int N>
    static Vec sbox(Vec x) {
        const AesSboxTables& t = kAesSboxTables<N>;
        const Vec field =
            _mm256_shuffle_epi8(nibbleMap(x, t.preLow, t.preHigh), load(kInverseShiftRows.data()));
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_aesenclast_si128(_mm256_castsi256_si128(field), zero);
        const __m128i high = _mm_aesenclast_si128(_mm256_extracti128_si256(field, 1), zero);
        return nibbleMap(_mm256_set_m128i(high, low), t.postLow, t.postHigh);
    }
};

}  // namespace

constinit const CamelliaRoutineTable kCamelliaAesniAvx2Routines =
    ModeRoutines<ByteSlicedCamelliaEngine<AesniAvx2Ops>>::table;

}  // namespace blockforge::camellia
