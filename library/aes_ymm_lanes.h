// The vector of the 256-bit VAES engine: two blocks per YMM register. The
// 512-bit engine runs its shortest tails on it too. Only files compiled for
// VAES and AVX2 include this header; like aes_lane_cipher.h, it lives in
// the including file's BLOCKFORGE_ISA_NAMESPACE.
#pragma once

#include "aes_lane_cipher.h"

#if defined(__GNUC__) && (!defined(__VAES__) || !defined(__AVX2__))
#error "aes_ymm_lanes.h needs -mvaes -mavx2 (see library/CMakeLists.txt)"
#endif

namespace blockforge {
inline namespace BLOCKFORGE_ISA_NAMESPACE {
// Internal to each file that includes it, as the engines' other vectors
// are: the compiler inlines the templates instantiated on them more freely.
namespace {

struct Ymm {
    using Vec = __m256i;
    static constexpr std::size_t kBlocksPerVector = 2;

    static Vec load(const u8* p) { return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p)); }
    static void store(u8* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    // A partial vector is one block: the low lane.
    static Vec loadBlocks(const u8* p, std::size_t) { return _mm256_zextsi128_si256(loadBlock(p)); }
    static void storeBlocks(u8* p, Vec v, std::size_t) { storeBlock(p, _mm256_castsi256_si128(v)); }
    static Vec broadcast(__m128i block) { return _mm256_broadcastsi128_si256(block); }
    static Vec bitXor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    static Vec add(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
    static Vec shuffle(Vec a, Vec mask) { return _mm256_shuffle_epi8(a, mask); }
    static Vec aesenc(Vec a, Vec k) { return _mm256_aesenc_epi128(a, k); }
    static Vec aesenclast(Vec a, Vec k) { return _mm256_aesenclast_epi128(a, k); }
    static Vec aesdec(Vec a, Vec k) { return _mm256_aesdec_epi128(a, k); }
    static Vec aesdeclast(Vec a, Vec k) { return _mm256_aesdeclast_epi128(a, k); }
    static Vec counterSteps(u32 n) {
        return _mm256_setr_epi32(0, 0, 0, static_cast<int>(n), 0, 0, 0, static_cast<int>(n + 1));
    }
    // Low half: the chain; high half: v's first block. (An insertion, not
    // VPERM2I128, which qemu-user 7.2 emulates wrongly here.)
    static Vec withLeadingBlock(Block chain, Vec v) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(chain), _mm256_castsi256_si128(v), 1);
    }
};

}  // namespace
}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
