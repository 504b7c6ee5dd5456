// Camellia's F-function on one block without lookup tables, for the serial
// modes, single blocks and the key schedules of the vector engines: the
// S-boxes are the byte-sliced engines' (camellia_sbox_affine.h), applied to
// all eight bytes of the F input at once, and the P-function is byte
// shuffles and XORs. OneBlockCamellia below runs the cipher on it with the
// halves in vector registers; the Rounds also serve the key expansion
// (camellia_key_expansion.h) in the form TableRound has (camellia_cipher.h).
//
// After the S-boxes two 16-byte registers hold every S-box of every byte of
// z = X ^ K:
//   A = SBOX1(z) | SBOX4(z)   (bytes 0-7 | bytes 8-15)
//   B = SBOX2(z) | SBOX3(z)
// Byte j of the F-function uses the S-box the standard gives it (1, 2, 3,
// 4, 2, 3, 4, 1), so its value y_j lies in A or B, in the low or the high
// half. Output byte i of P is the XOR of y_j over a set of five or six j;
// two shuffles of each register gather those terms into the four 8-byte
// slots (two per shuffle), and the XOR of all slots is F.
//
// Included only by the 64-bit vector engines (SSE4.1 at least), each with
// its own BLOCKFORGE_ISA_NAMESPACE.
#pragma once

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "camellia_sbox_affine.h"
#include "isa_namespace.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

namespace one_block {

using Bytes16 = std::array<std::uint8_t, 16>;

constexpr int kSboxOfByte[8] = {1, 2, 3, 4, 2, 3, 4, 1};

// The terms of P's output bytes (RFC 3713): bit j of kTerms[i] is set when
// output byte i takes y_j.
constexpr std::uint8_t terms(std::initializer_list<int> js) {
    std::uint8_t mask = 0;
    for (int j : js) mask = static_cast<std::uint8_t>(mask | 1 << j);
    return mask;
}
constexpr std::uint8_t kTerms[8] = {
    terms({0, 2, 3, 5, 6, 7}), terms({0, 1, 3, 4, 6, 7}), terms({0, 1, 2, 4, 5, 7}),
    terms({1, 2, 3, 4, 5, 6}), terms({0, 1, 5, 6, 7}),    terms({1, 2, 4, 6, 7}),
    terms({2, 3, 4, 5, 7}),    terms({0, 3, 4, 5, 6}),
};

constexpr bool inA(int j) { return kSboxOfByte[j] == 1 || kSboxOfByte[j] == 4; }
// Where y_j lies in its register.
constexpr std::uint8_t positionOf(int j) {
    const int s = kSboxOfByte[j];
    return static_cast<std::uint8_t>(s == 4 || s == 3 ? 8 + j : j);
}

// PSHUFB operands: a0, a1 on A, b0, b1 on B. Slot k of a register's terms
// for output byte i is byte i + 8 * (k % 2) of shuffle k / 2; 0x80 gives 0.
struct PShuffles {
    Bytes16 a0, a1, b0, b1;
};

constexpr PShuffles pShuffles() {
    PShuffles s{};
    for (Bytes16* t : {&s.a0, &s.a1, &s.b0, &s.b1}) t->fill(0x80);
    for (int i = 0; i < 8; ++i) {
        int slotA = 0, slotB = 0;
        for (int j = 0; j < 8; ++j) {
            if (!((kTerms[i] >> j) & 1)) continue;
            int& slot = inA(j) ? slotA : slotB;
            Bytes16& table = inA(j) ? (slot < 2 ? s.a0 : s.a1) : (slot < 2 ? s.b0 : s.b1);
            table[i + 8 * (slot % 2)] = positionOf(j);
            ++slot;
        }
    }
    return s;
}

// Four slots per register are enough for every output byte.
constexpr bool slotsSuffice() {
    for (int i = 0; i < 8; ++i) {
        int a = 0, b = 0;
        for (int j = 0; j < 8; ++j)
            if ((kTerms[i] >> j) & 1) ++(inA(j) ? a : b);
        if (a > 4 || b > 4) return false;
    }
    return true;
}
static_assert(slotsSuffice());

inline constexpr PShuffles kPShuffles = pShuffles();

// Where AESENCLAST's ShiftRows moves byte r + 4c of a register: to
// r + 4(c - r).
constexpr std::uint8_t shiftRowsTarget(std::uint8_t p) {
    const int r = p % 4, c = p / 4;
    return static_cast<std::uint8_t>(r + 4 * ((c - r) & 3));
}

// The shuffles for registers whose bytes ShiftRows has moved.
constexpr PShuffles shiftedPShuffles() {
    PShuffles s = kPShuffles;
    for (Bytes16* t : {&s.a0, &s.a1, &s.b0, &s.b1})
        for (std::uint8_t& index : *t)
            if (!(index & 0x80)) index = shiftRowsTarget(index);
    return s;
}

inline constexpr PShuffles kShiftedPShuffles = shiftedPShuffles();

// 0xff where ShiftRows has moved a byte of the high half.
constexpr Bytes16 shiftedHighHalf() {
    Bytes16 mask{};
    for (std::uint8_t p = 8; p < 16; ++p) mask[shiftRowsTarget(p)] = 0xff;
    return mask;
}

constexpr std::uint8_t shuffleByte(const Bytes16& v, std::uint8_t index) {
    return (index & 0x80) ? 0 : v[index & 15];
}

// What P makes of a constant that B carries in every byte (c2 in the low
// half, c3 in the high half), as the 64-bit word of the F output's bytes.
constexpr std::uint64_t pOfConstantB(std::uint8_t c2, std::uint8_t c3) {
    Bytes16 b{};
    for (int i = 0; i < 16; ++i) b[i] = i < 8 ? c2 : c3;
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t v = 0;
        for (int half = 0; half < 2; ++half)
            for (const Bytes16* t : {&kPShuffles.b0, &kPShuffles.b1})
                v ^= shuffleByte(b, (*t)[i + 8 * half]);
        word |= std::uint64_t{v} << (8 * i);
    }
    return word;
}

// The same terms without the fold, for XOR trees of three inputs: shuffle
// k of a register gives its k-th term of output byte i in bytes i and
// i + 8 alike, so the eight shuffles of both registers XOR straight into F
// in both halves.
struct FullShuffles {
    Bytes16 a[4], b[4];
};

constexpr FullShuffles fullShuffles() {
    FullShuffles s{};
    for (Bytes16& t : s.a) t.fill(0x80);
    for (Bytes16& t : s.b) t.fill(0x80);
    for (int i = 0; i < 8; ++i) {
        int slotA = 0, slotB = 0;
        for (int j = 0; j < 8; ++j) {
            if (!((kTerms[i] >> j) & 1)) continue;
            Bytes16& table = inA(j) ? s.a[slotA++] : s.b[slotB++];
            table[i] = table[i + 8] = positionOf(j);
        }
    }
    return s;
}

inline constexpr FullShuffles kFullShuffles = fullShuffles();

inline __m128i load16(const Bytes16& bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data()));
}

// other ^ F from the two registers: the four shuffles, their XOR, and the
// two halves folded together, so that both halves hold the result. other
// joins before the fold's shuffle is back, one XOR off the path.
inline __m128i pFunctionXor(__m128i a, __m128i b, const __m128i (&shuffles)[4], __m128i other) {
    const __m128i t = _mm_xor_si128(
        _mm_xor_si128(_mm_shuffle_epi8(a, shuffles[0]), _mm_shuffle_epi8(a, shuffles[1])),
        _mm_xor_si128(_mm_shuffle_epi8(b, shuffles[2]), _mm_shuffle_epi8(b, shuffles[3])));
    return _mm_xor_si128(_mm_xor_si128(t, other), _mm_shuffle_epi32(t, 0x4e));
}

#if defined(__AVX512VL__)
// other ^ F as above, from the eight unfolded shuffles in two levels of
// three-input XORs: every simple vector operation costs a latency on the
// chain from round to round, and this is four fewer than the fold's.
inline __m128i xor3(__m128i a, __m128i b, __m128i c) {
    return _mm_ternarylogic_epi64(a, b, c, 0x96);
}
inline __m128i pFunctionXor(__m128i a, __m128i b, const __m128i (&shuffles)[8], __m128i other) {
    const __m128i t0 = xor3(_mm_shuffle_epi8(a, shuffles[0]), _mm_shuffle_epi8(a, shuffles[1]),
                            _mm_shuffle_epi8(a, shuffles[2]));
    const __m128i t1 = xor3(_mm_shuffle_epi8(a, shuffles[3]), _mm_shuffle_epi8(b, shuffles[4]),
                            _mm_shuffle_epi8(b, shuffles[5]));
    const __m128i t2 =
        xor3(_mm_shuffle_epi8(b, shuffles[6]), _mm_shuffle_epi8(b, shuffles[7]), other);
    return xor3(t0, t1, t2);
}

inline void loadPShuffles(__m128i (&shuffles)[8]) {
    for (int k = 0; k < 4; ++k) {
        shuffles[k] = load16(kFullShuffles.a[k]);
        shuffles[4 + k] = load16(kFullShuffles.b[k]);
    }
}
#endif

// An 8-byte half in both halves of a register, and back.
inline __m128i twice(std::uint64_t half) { return _mm_set1_epi64x(static_cast<long long>(half)); }
inline std::uint64_t once(__m128i halves) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(halves));
}

inline void loadPShuffles(__m128i (&shuffles)[4], const PShuffles& from = kPShuffles) {
    shuffles[0] = load16(from.a0);
    shuffles[1] = load16(from.a1);
    shuffles[2] = load16(from.b0);
    shuffles[3] = load16(from.b1);
}

}  // namespace one_block

#if defined(__GFNI__)
// The S-boxes on GF2P8AFFINEQB and GF2P8AFFINEINVQB, whose matrix operand
// is per 64-bit half: each half gets its S-box's maps.
struct GfniRound {
    struct Context {
        __m128i preA, postA, preB, postB;
#if defined(__AVX512VL__)
        __m128i shuffles[8];
#else
        __m128i shuffles[4];
#endif
    };
    static Context context() {
        using sbox_affine::gfniSbox;
        constexpr sbox_affine::GfniSbox s1 = gfniSbox(1), s2 = gfniSbox(2), s3 = gfniSbox(3),
                                        s4 = gfniSbox(4);
        Context c;
        c.preA = _mm_set_epi64x(static_cast<long long>(s4.preMatrix),
                                static_cast<long long>(s1.preMatrix));
        c.postA = _mm_set_epi64x(static_cast<long long>(s4.postMatrix),
                                 static_cast<long long>(s1.postMatrix));
        c.preB = _mm_set1_epi64x(static_cast<long long>(s2.preMatrix));
        c.postB = _mm_set_epi64x(static_cast<long long>(s3.postMatrix),
                                 static_cast<long long>(s2.postMatrix));
        one_block::loadPShuffles(c.shuffles);
        return c;
    }
    // other ^ F, with z = X ^ K and other in both halves of a register.
    static __m128i fXor(const Context& c, __m128i z, __m128i other) {
        constexpr sbox_affine::GfniSbox s1 = sbox_affine::gfniSbox(1),
                                        s2 = sbox_affine::gfniSbox(2),
                                        s3 = sbox_affine::gfniSbox(3),
                                        s4 = sbox_affine::gfniSbox(4);
        static_assert(s1.preConstant == s4.preConstant && s1.preConstant == s2.preConstant &&
                      s1.postConstant == s4.postConstant);
        // B's two post-maps end in different constants, and the instruction
        // takes one: B is mapped without it, and P of the constants joins
        // the result instead.
        constexpr std::uint64_t kBConstants =
            one_block::pOfConstantB(s2.postConstant, s3.postConstant);
        const __m128i a = _mm_gf2p8affineinv_epi64_epi8(
            _mm_gf2p8affine_epi64_epi8(z, c.preA, s1.preConstant), c.postA, s1.postConstant);
        const __m128i b = _mm_gf2p8affineinv_epi64_epi8(
            _mm_gf2p8affine_epi64_epi8(z, c.preB, s2.preConstant), c.postB, 0);
        return one_block::pFunctionXor(a, b, c.shuffles,
                                       _mm_xor_si128(other, one_block::twice(kBConstants)));
    }
    static std::uint64_t fXor(const Context& c, std::uint64_t z, std::uint64_t other) {
        return one_block::once(fXor(c, one_block::twice(z), one_block::twice(other)));
    }
};
#endif

#if defined(__AES__)
// The S-boxes on AESENCLAST between nibble-table maps (PSHUFB), as the
// byte-sliced AES-instruction engine computes them. The maps work on every
// byte alike, so A's input is SBOX1's pre-map in the low half and SBOX4's
// in the high half, and B's output SBOX2's post-map in the low half and
// SBOX3's in the high half. AESENCLAST's ShiftRows is left in place: the
// maps after it work on every byte alike, and the B blend and the P
// shuffles take each byte where ShiftRows has put it.
struct AesniRound {
    struct Context {
        __m128i pre1Low, pre1High, pre4Low, pre4High;
        __m128i post1Low, post1High, post2Low, post2High, post3Low, post3High;
        __m128i highHalf;  // B's SBOX3 bytes
        __m128i shuffles[4];
    };
    static Context context() {
        using sbox_affine::aesSbox;
        constexpr sbox_affine::AesSbox s1 = aesSbox(1), s2 = aesSbox(2), s3 = aesSbox(3),
                                       s4 = aesSbox(4);
        static_assert(s1.post.low == s4.post.low && s1.post.high == s4.post.high);
        Context c;
        c.pre1Low = one_block::load16(s1.pre.low);
        c.pre1High = one_block::load16(s1.pre.high);
        c.pre4Low = one_block::load16(s4.pre.low);
        c.pre4High = one_block::load16(s4.pre.high);
        c.post1Low = one_block::load16(s1.post.low);
        c.post1High = one_block::load16(s1.post.high);
        c.post2Low = one_block::load16(s2.post.low);
        c.post2High = one_block::load16(s2.post.high);
        c.post3Low = one_block::load16(s3.post.low);
        c.post3High = one_block::load16(s3.post.high);
        c.highHalf = one_block::load16(one_block::shiftedHighHalf());
        one_block::loadPShuffles(c.shuffles, one_block::kShiftedPShuffles);
        return c;
    }
    // other ^ F, with z = X ^ K and other in both halves of a register.
    static __m128i fXor(const Context& c, __m128i z, __m128i other) {
        const __m128i mask = _mm_set1_epi8(0x0f);
        const __m128i zLow = _mm_and_si128(z, mask);
        const __m128i zHigh = _mm_and_si128(_mm_srli_epi16(z, 4), mask);
        const __m128i pre1 =
            _mm_xor_si128(_mm_shuffle_epi8(c.pre1Low, zLow), _mm_shuffle_epi8(c.pre1High, zHigh));
        const __m128i pre4 =
            _mm_xor_si128(_mm_shuffle_epi8(c.pre4Low, zLow), _mm_shuffle_epi8(c.pre4High, zHigh));
        const __m128i zero = _mm_setzero_si128();
        const __m128i fieldA = _mm_aesenclast_si128(_mm_unpacklo_epi64(pre1, pre4), zero);
        const __m128i fieldB = _mm_aesenclast_si128(pre1, zero);
        const __m128i aLow = _mm_and_si128(fieldA, mask);
        const __m128i aHigh = _mm_and_si128(_mm_srli_epi16(fieldA, 4), mask);
        const __m128i bLow = _mm_and_si128(fieldB, mask);
        const __m128i bHigh = _mm_and_si128(_mm_srli_epi16(fieldB, 4), mask);
        const __m128i a =
            _mm_xor_si128(_mm_shuffle_epi8(c.post1Low, aLow), _mm_shuffle_epi8(c.post1High, aHigh));
        const __m128i b2 =
            _mm_xor_si128(_mm_shuffle_epi8(c.post2Low, bLow), _mm_shuffle_epi8(c.post2High, bHigh));
        const __m128i b3 =
            _mm_xor_si128(_mm_shuffle_epi8(c.post3Low, bLow), _mm_shuffle_epi8(c.post3High, bHigh));
        const __m128i b = _mm_blendv_epi8(b2, b3, c.highHalf);
        return one_block::pFunctionXor(a, b, c.shuffles, other);
    }
    static std::uint64_t fXor(const Context& c, std::uint64_t z, std::uint64_t other) {
        return one_block::once(fXor(c, one_block::twice(z), one_block::twice(other)));
    }
};
#endif

// The Camellia block cipher on one block with a Round above: the same
// walk of the schedule as CamelliaCipher (camellia_cipher.h), but the
// halves stay in vector registers from load to store, each in both halves
// of its register, so that no round pays for moves between general and
// vector registers. FL works on the words as bytes: AND, OR, and the
// one-bit rotation of a big-endian word as byte shuffles and shifts.
template <int Groups, class Round>
class OneBlockCamellia {
public:
    explicit OneBlockCamellia(const std::uint8_t* expandedKey) : k_(expandedKey) {}

    // E: walks the schedule from its start. in may equal out.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        const std::uint8_t* const k = schedule();
        const typename Round::Context context = Round::context();
        __m128i d1 = _mm_xor_si128(loadTwice(in), key(k, 0));
        __m128i d2 = _mm_xor_si128(loadTwice(in + 8), key(k, 1));
        encryptRounds(context, k, d1, d2);
        store(out, _mm_xor_si128(d2, key(k, kWhitening)),
              _mm_xor_si128(d1, key(k, kWhitening + 1)));
    }

    // The serial loops of CBC encryption (Store: each ciphertext block to
    // out) and of CBC-MAC over whole blocks; chain holds the chaining value
    // on entry and on return. It stays in registers from block to block:
    // the output whitening of one block, the next plaintext block and the
    // input whitening are folded into one value beside the rounds, so one
    // XOR links the blocks. Each input block is read before the output
    // block at its place is written.
    template <bool Store>
    void cbcBlocks(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks) const {
        if (blocks == 0) return;
        const std::uint8_t* const k = schedule();
        const typename Round::Context context = Round::context();
        __m128i d1 = _mm_xor_si128(loadTwice(chain), _mm_xor_si128(loadTwice(in), key(k, 0)));
        __m128i d2 =
            _mm_xor_si128(loadTwice(chain + 8), _mm_xor_si128(loadTwice(in + 8), key(k, 1)));
        for (;;) {
            encryptRounds(context, k, d1, d2);
            if (--blocks == 0) break;
            if constexpr (Store) {
                store(out, _mm_xor_si128(d2, key(k, kWhitening)),
                      _mm_xor_si128(d1, key(k, kWhitening + 1)));
                out += 16;
            }
            in += 16;
            const __m128i next1 =
                _mm_xor_si128(loadTwice(in), _mm_xor_si128(key(k, kWhitening), key(k, 0)));
            const __m128i next2 =
                _mm_xor_si128(loadTwice(in + 8), _mm_xor_si128(key(k, kWhitening + 1), key(k, 1)));
            const __m128i left = d2;
            d2 = _mm_xor_si128(d1, next2);
            d1 = _mm_xor_si128(left, next1);
        }
        const __m128i left = _mm_xor_si128(d2, key(k, kWhitening));
        const __m128i right = _mm_xor_si128(d1, key(k, kWhitening + 1));
        if constexpr (Store) store(out, left, right);
        store(chain, left, right);
    }

    // D: the same schedule walked from its end. in may equal out.
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        const std::uint8_t* const k = schedule();
        const typename Round::Context context = Round::context();
        __m128i d1 = _mm_xor_si128(loadTwice(in), key(k, kWhitening));
        __m128i d2 = _mm_xor_si128(loadTwice(in + 8), key(k, kWhitening + 1));
#pragma GCC unroll 4
        for (int g = Groups - 1; g >= 0; --g) {
            const int r = 2 + 8 * g;
            sixRounds<-1>(context, k, d1, d2, r + 5);
            if (g > 0) {
                d1 = fl(d1, key(k, r - 1));
                d2 = flInverse(d2, key(k, r - 2));
            }
        }
        store(out, _mm_xor_si128(d2, key(k, 0)), _mm_xor_si128(d1, key(k, 1)));
    }

private:
    static constexpr int kWhitening = 8 * Groups;  // kw3; kw4 follows

    // Eight bytes at any address into both halves (one MOVDDUP).
    static __m128i loadTwice(const std::uint8_t* p) {
        double half;
        std::memcpy(&half, p, sizeof half);
        return _mm_castpd_si128(_mm_set1_pd(half));
    }
    static void store(std::uint8_t* out, __m128i left, __m128i right) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(left, right));
    }
    // Each subkey is loaded where its round uses it: the address is hidden
    // from the optimiser per load, so no subkey is loaded early and spilled
    // to a stack slot that outlives the call.
    static __m128i key(const std::uint8_t* k, int index) {
#if defined(__GNUC__)
        asm volatile("" : "+r"(k));
#endif
        return loadTwice(k + 8 * index);
    }
    // As CamelliaCipher: the subkeys are loaded where the rounds use them.
    const std::uint8_t* schedule() const {
        const std::uint8_t* k = k_;
#if defined(__GNUC__)
        asm volatile("" : "+r"(k));
#endif
        return k;
    }

    // In each 8-byte half the left word is bytes 0-3, the right word bytes
    // 4-7, each most significant byte first. Returns the left word rotated
    // left by one bit, in the right word's place, zero elsewhere.
    static __m128i rotatedLeftWordToRight(__m128i t) {
        // Bytes 3, 2, 1, 0 of each half into a little-endian dword, then
        // the rotation, then the bytes back in big-endian order into bytes
        // 4-7.
        const __m128i toNumber =
            _mm_setr_epi8(3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8, -1, -1, -1, -1);
        const __m128i toRightWord =
            _mm_setr_epi8(-1, -1, -1, -1, 3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8);
        const __m128i n = _mm_shuffle_epi8(t, toNumber);
        const __m128i rotated = _mm_or_si128(_mm_slli_epi32(n, 1), _mm_srli_epi32(n, 31));
        return _mm_shuffle_epi8(rotated, toRightWord);
    }
    // The right word moved into the left word's place, zero elsewhere.
    static __m128i rightWordToLeft(__m128i v) { return _mm_srli_epi64(v, 32); }

#if defined(__AVX512VL__)
    // Fewer steps on the chain: the rotation in one instruction, the
    // rotated word shuffled into both word places at once, and
    // right-to-left moves taken apart (shifting commutes with OR and XOR)
    // so that three-input logic joins them.
    static __m128i rotatedLeftWord(__m128i t) {
        const __m128i toNumber =
            _mm_setr_epi8(3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8, -1, -1, -1, -1);
        return _mm_rol_epi32(_mm_shuffle_epi8(t, toNumber), 1);
    }
    static __m128i toRightWord(__m128i number) {
        return _mm_shuffle_epi8(
            number, _mm_setr_epi8(-1, -1, -1, -1, 3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8));
    }
    static __m128i toLeftWord(__m128i number) {
        return _mm_shuffle_epi8(
            number, _mm_setr_epi8(3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8, -1, -1, -1, -1));
    }
    static __m128i fl(__m128i x, __m128i k) {
        // right ^= rol1(left & kl); then left ^= right | kr, with the new
        // right word as the old one XOR the rotated word.
        const __m128i rotated = rotatedLeftWord(_mm_and_si128(x, k));
        // (A ^ B) | C: the new right word, in the left word's place, OR kr.
        const __m128i orWithKey = _mm_ternarylogic_epi64(rightWordToLeft(x), toLeftWord(rotated),
                                                         rightWordToLeft(k), 0xbe);
        return _mm_ternarylogic_epi64(x, toRightWord(rotated), orWithKey, 0x96);
    }
    static __m128i flInverse(__m128i y, __m128i k) {
        // left ^= right | kr, as A ^ (B | C); then right ^= rol1(left & kl).
        y = _mm_ternarylogic_epi64(y, rightWordToLeft(y), rightWordToLeft(k), 0x1e);
        return _mm_xor_si128(y, toRightWord(rotatedLeftWord(_mm_and_si128(y, k))));
    }
#else
    static __m128i fl(__m128i x, __m128i k) {
        x = _mm_xor_si128(x, rotatedLeftWordToRight(_mm_and_si128(x, k)));
        return _mm_xor_si128(x, rightWordToLeft(_mm_or_si128(x, k)));
    }
    static __m128i flInverse(__m128i y, __m128i k) {
        y = _mm_xor_si128(y, rightWordToLeft(_mm_or_si128(y, k)));
        return _mm_xor_si128(y, rotatedLeftWordToRight(_mm_and_si128(y, k)));
    }
#endif

    // The rounds and FL layers of E between the whitenings.
    static void encryptRounds(const typename Round::Context& context, const std::uint8_t* k,
                              __m128i& d1, __m128i& d2) {
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            const int r = 2 + 8 * g;  // first round key of the group
            sixRounds<+1>(context, k, d1, d2, r);
            if (g + 1 < Groups) {
                d1 = fl(d1, key(k, r + 6));
                d2 = flInverse(d2, key(k, r + 7));
            }
        }
    }

    // As CamelliaCipher::sixRounds: the value carried from round to round
    // is the next round's F input already XORed with its key.
    template <int Step>
    static void sixRounds(const typename Round::Context& context, const std::uint8_t* k,
                          __m128i& d1, __m128i& d2, int first) {
        __m128i z = _mm_xor_si128(d1, key(k, first));
        __m128i other = d2;
#pragma GCC unroll 6
        for (int i = 0; i < 5; ++i) {
            const int round = first + Step * i;
            const __m128i next =
                Round::fXor(context, z, _mm_xor_si128(other, key(k, round + Step)));
            other = _mm_xor_si128(z, key(k, round));
            z = next;
        }
        d1 = Round::fXor(context, z, other);
        d2 = _mm_xor_si128(z, key(k, first + 5 * Step));
    }

    const std::uint8_t* k_;
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
