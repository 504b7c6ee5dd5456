// The FIPS-197 key expansion on the AES instructions, for the engines built
// on them: the same bytes as aesKeyExpansion, with no table lookup, so that
// neither the key nor anything derived from it picks a memory address.
//
// SubWord is AESENCLAST with a zero round key on a vector whose four
// columns hold the same word: ShiftRows then moves every byte onto a copy
// of itself, MixColumns is not part of the last round, and what is left is
// SubBytes on each byte. SubWord works bytewise, so RotWord can follow it.
// Every branch and address below depends on the key size only.
//
// This file alone is compiled with -maes (and its own
// BLOCKFORGE_ISA_NAMESPACE, aesni_schedule); its one function with external
// linkage lies in that namespace and is reached only through the routine
// tables of engines that need AES-NI.
#include <immintrin.h>

#include <cstdint>

#include "aes_key_schedule.h"
#include "vector_registers.h"

#if defined(__GNUC__) && !defined(__AES__)
#error "aes_ni_key_schedule.cpp is compiled with -maes (see library/CMakeLists.txt)"
#endif

namespace blockforge {
inline namespace aesni_schedule {

namespace {

using Words = __m128i;

Words loadWords(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const Words*>(p));
}
void storeWords(std::uint8_t* p, Words v) { _mm_storeu_si128(reinterpret_cast<Words*>(p), v); }

// Word w of v in all four columns.
template <int W>
Words broadcastWord(Words v) {
    return _mm_shuffle_epi32(v, W * 0x55);
}

// SubWord of a word held in every column, in every column.
Words subWord(Words broadcast) { return _mm_aesenclast_si128(broadcast, _mm_setzero_si128()); }

// RotWord in every column: the word's bytes in memory order b0 b1 b2 b3
// become b1 b2 b3 b0, a right rotation by 8 of the little-endian number.
Words rotWord(Words v) { return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24)); }

// Word i becomes the XOR of words 0 to i: the recurrence w[i] = w[i-1] ^
// w[i-Nk] for the words of one step that take no SubWord.
Words prefixXor(Words v) {
    v = _mm_xor_si128(v, _mm_slli_si128(v, 4));
    return _mm_xor_si128(v, _mm_slli_si128(v, 8));
}

// The word that starts a new Nk-word group: SubWord(RotWord(last)) ^ Rcon.
template <int W>
Words groupStart(Words last, std::uint8_t roundConstant) {
    return _mm_xor_si128(rotWord(subWord(broadcastWord<W>(last))), _mm_set1_epi32(roundConstant));
}

constexpr std::uint8_t kRoundConstants[10] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                              0x20, 0x40, 0x80, 0x1b, 0x36};

// Nk = 4: each step makes the next four words from the previous four.
void expand128(const std::uint8_t* key, std::uint8_t* out) {
    Words a = loadWords(key);
    storeWords(out, a);
    for (int step = 0; step < 10; ++step) {
        a = _mm_xor_si128(prefixXor(a), groupStart<3>(a, kRoundConstants[step]));
        storeWords(out + 16 * (step + 1), a);
    }
}

// Nk = 6: words 0-3 in a, words 4-5 in the low half of b. A step makes six
// words; the last one needs only four (52 words in all).
void expand192(const std::uint8_t* key, std::uint8_t* out) {
    Words a = loadWords(key);
    Words b = _mm_loadl_epi64(reinterpret_cast<const Words*>(key + 16));
    storeWords(out, a);
    _mm_storel_epi64(reinterpret_cast<Words*>(out + 16), b);
    for (int step = 0; step < 8; ++step) {
        a = _mm_xor_si128(prefixXor(a), groupStart<1>(b, kRoundConstants[step]));
        storeWords(out + 24 * (step + 1), a);
        if (step == 7) break;
        // Words 4 and 5 of the group: w[i-6] ^ w[i-1], running on from a's
        // last word.
        b = _mm_xor_si128(_mm_xor_si128(b, _mm_slli_si128(b, 4)), broadcastWord<3>(a));
        _mm_storel_epi64(reinterpret_cast<Words*>(out + 24 * (step + 1) + 16), b);
    }
}

// Nk = 8: words 0-3 in a, 4-7 in b. Words 4-7 of a group start with
// SubWord alone, without RotWord or Rcon. The last step needs only a (60
// words in all).
void expand256(const std::uint8_t* key, std::uint8_t* out) {
    Words a = loadWords(key);
    Words b = loadWords(key + 16);
    storeWords(out, a);
    storeWords(out + 16, b);
    for (int step = 0; step < 7; ++step) {
        a = _mm_xor_si128(prefixXor(a), groupStart<3>(b, kRoundConstants[step]));
        storeWords(out + 32 * (step + 1), a);
        if (step == 6) break;
        b = _mm_xor_si128(prefixXor(b), subWord(broadcastWord<3>(a)));
        storeWords(out + 32 * (step + 1) + 16, b);
    }
}

}  // namespace

void aesNiKeyExpansion(std::uint32_t keySize, const std::uint8_t* key, std::uint8_t* expandedKey) {
    switch (keySize) {
        case 0:
            expand128(key, expandedKey);
            break;
        case 2:
            expand192(key, expandedKey);
            break;
        case 4:
            expand256(key, expandedKey);
            break;
        default:
            // The odd codes (160- and 224-bit keys) never come through the
            // exports; the portable expansion knows their rows.
            if (keySize <= kAesMaxKeySizeCode) aesKeyExpansion(keySize, key, expandedKey);
            return;
    }
    // The registers held the key and its schedule.
    clearVectorRegisters();
}

}  // namespace aesni_schedule
}  // namespace blockforge
