// Byte-sliced Camellia on AVX-512 and GFNI: 64 blocks at a time in 512-bit
// registers, each S-box one GF2P8AFFINEQB (the map into the AES field) and
// one GF2P8AFFINEINVQB (inversion and the map out of it), see
// camellia_sbox_affine.h. The 32 registers hold all sixteen planes and the
// F-function's temporaries.
//
// This file alone is compiled with -mavx512f -mavx512bw -mgfni and its own
// BLOCKFORGE_ISA_NAMESPACE; everything in it has internal linkage or lies in
// that namespace apart from kCamelliaGfniAvx512Routines, which the dispatch offers
// only when the processor and the operating system support AVX-512 F and BW
// and GFNI.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "camellia_byte_sliced.h"
#include "camellia_gfni_avx2_ops.h"
#include "camellia_one_block.h"
#include "camellia_routine_table.h"
#include "camellia_sbox_affine.h"

#if defined(__GNUC__) && (!defined(__AVX512F__) || !defined(__AVX512BW__) || !defined(__GFNI__))
#error "camellia_gfni_avx512_engine.cpp is compiled with -mavx512f -mavx512bw -mgfni"
#endif

namespace blockforge::camellia {

namespace {

struct GfniAvx512Ops {
    using Round = GfniRound;

    // The bit matrix of x >> 7 on every byte: result bit 0 is input bit 7.
    static constexpr long long kTopBitDown = static_cast<long long>(0x8000000000000000ull);

    using Vec = __m512i;
    static constexpr std::size_t kBlocksPerVector = 4;
    static constexpr bool kBroadcastOperands = true;
    // Up to 32 blocks run faster as one batch on YMM registers, whose
    // instructions issue on more ports.
    using Narrower = GfniAvx2Ops;

    static Vec load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void store(std::uint8_t* p, Vec v) { _mm512_storeu_si512(p, v); }
    // Masked by 64-bit elements, two per block; the processor neither
    // reads nor writes the masked-off memory.
    static __mmask8 blockMask(std::size_t blocks) {
        return static_cast<__mmask8>((1u << (2 * blocks)) - 1);
    }
    static Vec loadBlocks(const std::uint8_t* p, std::size_t blocks) {
        return _mm512_maskz_loadu_epi64(blockMask(blocks), p);
    }
    static void storeBlocks(std::uint8_t* p, Vec v, std::size_t blocks) {
        _mm512_mask_storeu_epi64(p, blockMask(blocks), v);
    }
    static Vec bitXor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    // VPTERNLOG with the truth table of a ^ b ^ c, on 32-bit elements so
    // that a key word can be broadcast from memory into it.
    static Vec xor3(Vec a, Vec b, Vec c) { return _mm512_ternarylogic_epi32(a, b, c, 0x96); }
    static Vec bitAnd(Vec a, Vec b) { return _mm512_and_si512(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm512_or_si512(a, b); }
    static Vec unpackLow(Vec a, Vec b) { return _mm512_unpacklo_epi8(a, b); }
    static Vec unpackHigh(Vec a, Vec b) { return _mm512_unpackhi_epi8(a, b); }
    // t + t, and next's top bit moved to the bottom by a bit matrix (the
    // two never overlap): an XOR that the one with the FL half joins.
    static Vec shiftInTopBit(Vec t, Vec next) {
        return _mm512_xor_si512(
            _mm512_add_epi8(t, t),
            _mm512_gf2p8affine_epi64_epi8(next, _mm512_set1_epi64(kTopBitDown), 0));
    }
    // The bit matrix m (GF2P8AFFINEQB's) applied to every byte; taken as
    // an operand broadcast from memory.
    static Vec affine(Vec x, std::uint64_t m) {
        return _mm512_gf2p8affine_epi64_epi8(x, _mm512_set1_epi64(static_cast<long long>(m)), 0);
    }
    static Vec addBytes(Vec a, Vec b) { return _mm512_add_epi8(a, b); }
    static Vec maxBytes(Vec a, Vec b) { return _mm512_max_epu8(a, b); }
    static Vec equalBytes(Vec a, Vec b) { return _mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a, b)); }
    static Vec splat(std::uint8_t v) { return _mm512_set1_epi8(static_cast<char>(v)); }
    static Vec splatWord(std::uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    // The block in the top lane of the second operand, shifted in below the
    // first three blocks at in. (The all-ones masks of the masked forms
    // change nothing; GCC 12 warns about the unmasked ones' undefined
    // source operand.)
    static Vec withLeadingBlock(const std::uint8_t* block, const std::uint8_t* in) {
        const Vec leading =
            _mm512_maskz_broadcast_i32x4(static_cast<__mmask16>(0xffff),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(block)));
        return _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xff), load(in), leading, 6);
    }

    template <int N>
    static Vec sbox(Vec x) {
        constexpr sbox_affine::GfniSbox s = sbox_affine::gfniSbox(N);
        const Vec pre = _mm512_gf2p8affine_epi64_epi8(
            x, _mm512_set1_epi64(static_cast<long long>(s.preMatrix)), s.preConstant);
        return _mm512_gf2p8affineinv_epi64_epi8(
            pre, _mm512_set1_epi64(static_cast<long long>(s.postMatrix)), s.postConstant);
    }
};

}  // namespace

constinit const CamelliaRoutineTable kCamelliaGfniAvx512Routines =
    ModeRoutines<ByteSlicedCamelliaEngine<GfniAvx512Ops>>::table;

}  // namespace blockforge::camellia
