// Byte-sliced Camellia on AVX2 and GFNI: 32 blocks at a time, each S-box
// one GF2P8AFFINEQB (the map into the AES field) and one GF2P8AFFINEINVQB
// (inversion and the map out of it), see camellia_sbox_affine.h.
//
// This file alone is compiled with -mavx2 -mgfni and its own
// BLOCKFORGE_ISA_NAMESPACE; everything in it has internal linkage or lies in
// that namespace apart from kCamelliaGfniAvx2Routines, which the dispatch offers only
// when the processor and the operating system support AVX2 and GFNI.
#include <immintrin.h>

#include "camellia_avx2_ops.h"
#include "camellia_byte_sliced.h"
#include "camellia_engine.h"
#include "camellia_one_block.h"
#include "camellia_sbox_affine.h"

#if defined(__GNUC__) && (!defined(__AVX2__) || !defined(__GFNI__))
#error "camellia_gfni_avx2_engine.cpp is compiled with -mavx2 -mgfni (see library/CMakeLists.txt)"
#endif

namespace blockforge::camellia {

namespace {

struct GfniAvx2Ops : Avx2Ops {
    using Round = GfniRound;

    template <int N>
    static Vec sbox(Vec x) {
        constexpr sbox_affine::GfniSbox s = sbox_affine::gfniSbox(N);
        const Vec pre = _mm256_gf2p8affine_epi64_epi8(
            x, _mm256_set1_epi64x(static_cast<long long>(s.preMatrix)), s.preConstant);
        return _mm256_gf2p8affineinv_epi64_epi8(
            pre, _mm256_set1_epi64x(static_cast<long long>(s.postMatrix)), s.postConstant);
    }
};

}  // namespace

constinit const CamelliaRoutineTable kCamelliaGfniAvx2Routines =
    ModeRoutines<ByteSlicedCamelliaEngine<GfniAvx2Ops>>::table;

}  // namespace blockforge::camellia
