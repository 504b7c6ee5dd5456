// The byte-sliced Camellia's vector operations (camellia_byte_sliced.h) on
// 256-bit AVX2 registers with GFNI S-boxes: each S-box one GF2P8AFFINEQB
// (the map into the AES field) and one GF2P8AFFINEINVQB (inversion and the
// map out of it), see camellia_sbox_affine.h. The GFNI AVX2 engine runs on
// them, and the AVX-512 engine for batches of up to 32 blocks.
//
// Included only by files compiled for AVX2 and GFNI (each with its own
// BLOCKFORGE_ISA_NAMESPACE).
#pragma once

#include <immintrin.h>

#include "camellia_avx2_ops.h"
#include "camellia_one_block.h"
#include "camellia_sbox_affine.h"
#include "isa_namespace.h"

#if defined(__GNUC__) && (!defined(__AVX2__) || !defined(__GFNI__))
#error "camellia_gfni_avx2_ops.h belongs to files compiled with -mavx2 -mgfni"
#endif

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

struct GfniAvx2Ops : Avx2Ops {
    using Round = GfniRound;

    // t + t, and next's top bit moved to the bottom by a bit matrix (result
    // bit 0 is input bit 7; the two never overlap).
    static Vec shiftInTopBit(Vec t, Vec next) {
        constexpr auto kTopBitDown = static_cast<long long>(0x8000000000000000ull);
        return _mm256_xor_si256(
            _mm256_add_epi8(t, t),
            _mm256_gf2p8affine_epi64_epi8(next, _mm256_set1_epi64x(kTopBitDown), 0));
    }

    template <int N>
    static Vec sbox(Vec x) {
        constexpr sbox_affine::GfniSbox s = sbox_affine::gfniSbox(N);
        const Vec pre = _mm256_gf2p8affine_epi64_epi8(
            x, _mm256_set1_epi64x(static_cast<long long>(s.preMatrix)), s.preConstant);
        return _mm256_gf2p8affineinv_epi64_epi8(
            pre, _mm256_set1_epi64x(static_cast<long long>(s.postMatrix)), s.postConstant);
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
