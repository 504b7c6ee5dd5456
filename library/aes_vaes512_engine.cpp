// The AES lane ciphers (aes_lane_cipher.h) on 512-bit VAES: four blocks per
// ZMM register, 32 in flight. This file alone is compiled with -mvaes -mavx512f -mavx512bw
// -mavx512vl -mavx2 -maes (and its own BLOCKFORGE_ISA_NAMESPACE); the
// dispatch offers kAesVaes512Routines only when CPUID reports AES-NI, VAES
// and AVX-512 F, BW and VL and the operating system saves the ZMM
// registers.
#include "aes_lane_cipher.h"
#include "aes_ymm_lanes.h"

#if defined(__GNUC__) && (!defined(__VAES__) || !defined(__AVX512F__) || !defined(__AVX512BW__))
#error "aes_vaes512_engine.cpp needs -mavx512f -mavx512bw (see library/CMakeLists.txt)"
#endif

namespace blockforge {

namespace {

struct Zmm {
    using Vec = __m512i;
    static constexpr std::size_t kBlocksPerVector = 4;
    // 32 registers: a run's fifteen round keys stay in them beside a
    // batch's eight vectors.
    static constexpr bool kKeysInRegisters = true;
    // Up to four blocks run on two YMM registers instead of one partly
    // masked ZMM register (see AesLanes::forTail).
    using Narrow = Ymm;
    static constexpr std::size_t kNarrowBlocks = 4;

    static Vec load(const u8* p) { return _mm512_loadu_si512(p); }
    static void store(u8* p, Vec v) { _mm512_storeu_si512(p, v); }
    // Masked by 64-bit elements, two per block; the processor neither
    // reads nor writes the masked-off memory.
    static __mmask8 blockMask(std::size_t blocks) {
        return static_cast<__mmask8>((1u << (2 * blocks)) - 1);
    }
    static Vec loadBlocks(const u8* p, std::size_t blocks) {
        return _mm512_maskz_loadu_epi64(blockMask(blocks), p);
    }
    static void storeBlocks(u8* p, Vec v, std::size_t blocks) {
        _mm512_mask_storeu_epi64(p, blockMask(blocks), v);
    }
    // The masked forms: GCC 12's unmasked ones start from an undefined
    // value that -Wuninitialized reports.
    static Vec broadcast(__m128i block) { return _mm512_maskz_broadcast_i32x4(0xFFFF, block); }
    static Vec bitXor(Vec a, Vec b) { return _mm512_xor_si512(a, b); }
    static Vec add(Vec a, Vec b) { return _mm512_add_epi32(a, b); }
    static Vec shuffle(Vec a, Vec mask) { return _mm512_shuffle_epi8(a, mask); }
    static Vec aesenc(Vec a, Vec k) { return _mm512_aesenc_epi128(a, k); }
    static Vec aesenclast(Vec a, Vec k) { return _mm512_aesenclast_epi128(a, k); }
    static Vec aesdec(Vec a, Vec k) { return _mm512_aesdec_epi128(a, k); }
    static Vec aesdeclast(Vec a, Vec k) { return _mm512_aesdeclast_epi128(a, k); }
    static Vec counterSteps(u32 n) {
        const int first = static_cast<int>(n);
        return _mm512_setr_epi32(0, 0, 0, first, 0, 0, 0, first + 1, 0, 0, 0, first + 2, 0, 0, 0,
                                 first + 3);
    }
    // The 1024-bit concatenation v:chain (chain in every lane) moved down
    // by six quadwords: the chain in the first block, then v's first three.
    static Vec withLeadingBlock(Block chain, Vec v) {
        return _mm512_maskz_alignr_epi64(0xFF, v, broadcast(chain), 6);
    }
};

}  // namespace

constinit const AesRoutineTable kAesVaes512Routines = ModeRoutines<AesLaneEngine<Zmm>>::table;

}  // namespace blockforge
