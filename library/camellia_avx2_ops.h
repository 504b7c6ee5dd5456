// The vector operations of the byte-sliced Camellia (camellia_byte_sliced.h)
// on 256-bit AVX2 registers, two 128-bit lanes, 32 blocks per group. The
// S-boxes are the including file's: it derives its Ops from these.
//
// Included only by files compiled for AVX2 (each with its own
// BLOCKFORGE_ISA_NAMESPACE).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "isa_namespace.h"

#if defined(__GNUC__) && !defined(__AVX2__)
#error "camellia_avx2_ops.h belongs to files compiled with -mavx2"
#endif

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

struct Avx2Ops {
    using Vec = __m256i;
    static constexpr std::size_t kBlocksPerVector = 2;

    static Vec load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
    }
    static void store(std::uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<Vec*>(p), v); }
    // A partial vector is one block: the low lane.
    static Vec loadBlocks(const std::uint8_t* p, std::size_t) {
        return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void storeBlocks(std::uint8_t* p, Vec v, std::size_t) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
    }
    static Vec bitXor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    // One VPTERNLOG where AVX-512 VL is at hand (the AVX-512 engine's
    // narrower batches), on 32-bit elements so that a key word can be
    // broadcast from memory into it.
    static Vec xor3(Vec a, Vec b, Vec c) {
#if defined(__AVX512VL__)
        return _mm256_ternarylogic_epi32(a, b, c, 0x96);
#else
        return _mm256_xor_si256(_mm256_xor_si256(a, b), c);
#endif
    }
    static Vec bitAnd(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec bitOr(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec unpackLow(Vec a, Vec b) { return _mm256_unpacklo_epi8(a, b); }
    static Vec unpackHigh(Vec a, Vec b) { return _mm256_unpackhi_epi8(a, b); }
    // t + t, minus -1 where next's top bit is set.
    static Vec shiftInTopBit(Vec t, Vec next) {
        return _mm256_sub_epi8(_mm256_add_epi8(t, t),
                               _mm256_cmpgt_epi8(_mm256_setzero_si256(), next));
    }
    static Vec addBytes(Vec a, Vec b) { return _mm256_add_epi8(a, b); }
    static Vec maxBytes(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
    static Vec equalBytes(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
    static Vec splat(std::uint8_t v) { return _mm256_set1_epi8(static_cast<char>(v)); }
    static Vec splatWord(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static Vec withLeadingBlock(const std::uint8_t* block, const std::uint8_t* in) {
        return _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), 1);
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
