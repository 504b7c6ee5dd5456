// The AES-NI block ciphers: every AES operation on the processor's AES
// instructions, no table lookups. ECB, CTR and CBC decryption run several
// independent blocks at once (eight in the 64-bit build, six in the 32-bit
// build) with the round keys as memory operands on an aligned stack copy;
// the serial CBC encryption and CBC-MAC keep the chaining value and, in the
// 64-bit build, the round keys in registers.
//
// Only files compiled for the AES instructions include this header: the
// AES-NI engine and the wide engines built on it. Everything here lives in
// the including file's BLOCKFORGE_ISA_NAMESPACE (isa_namespace.h), so no
// copy compiled for one instruction set can stand in for another.
//
// The ciphers read the forward schedule that aesKeyExpansion writes, at any
// address, and never write it. Decryption keys are derived from it with
// AESIMC at the start of every decrypting call (the key order of the
// equivalent inverse cipher, FIPS-197 5.3.5). All key copies live on the
// call's stack and are wiped before it returns.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "aes_routine_table.h"
#include "isa_namespace.h"

#if defined(__GNUC__) && (!defined(__AES__) || !defined(__SSSE3__))
#error "aes_ni_cipher.h needs -maes -mssse3 (see library/CMakeLists.txt)"
#endif

namespace blockforge {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Zeroes the vector registers, which held keys and blocks. Files built for
// AVX clear all of them at once (VZEROALL covers the whole of registers 0
// to 15); AVX-512 adds sixteen more.
inline void clearVectorRegisters() {
#if defined(__AVX__)
    __asm__ volatile("vzeroall" ::
                         : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7"
#if defined(__x86_64__)
                           ,
                           "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"
#endif
    );
#if defined(__AVX512F__)
    __asm__ volatile(
        "vpxord %%zmm16, %%zmm16, %%zmm16\n\tvpxord %%zmm17, %%zmm17, %%zmm17\n\t"
        "vpxord %%zmm18, %%zmm18, %%zmm18\n\tvpxord %%zmm19, %%zmm19, %%zmm19\n\t"
        "vpxord %%zmm20, %%zmm20, %%zmm20\n\tvpxord %%zmm21, %%zmm21, %%zmm21\n\t"
        "vpxord %%zmm22, %%zmm22, %%zmm22\n\tvpxord %%zmm23, %%zmm23, %%zmm23\n\t"
        "vpxord %%zmm24, %%zmm24, %%zmm24\n\tvpxord %%zmm25, %%zmm25, %%zmm25\n\t"
        "vpxord %%zmm26, %%zmm26, %%zmm26\n\tvpxord %%zmm27, %%zmm27, %%zmm27\n\t"
        "vpxord %%zmm28, %%zmm28, %%zmm28\n\tvpxord %%zmm29, %%zmm29, %%zmm29\n\t"
        "vpxord %%zmm30, %%zmm30, %%zmm30\n\tvpxord %%zmm31, %%zmm31, %%zmm31"
        :
        :
        : "xmm16", "xmm17", "xmm18", "xmm19", "xmm20", "xmm21", "xmm22", "xmm23", "xmm24", "xmm25",
          "xmm26", "xmm27", "xmm28", "xmm29", "xmm30", "xmm31");
#endif
#elif defined(__GNUC__)
    __asm__ volatile(
        "pxor %%xmm0, %%xmm0\n\tpxor %%xmm1, %%xmm1\n\tpxor %%xmm2, %%xmm2\n\t"
        "pxor %%xmm3, %%xmm3\n\tpxor %%xmm4, %%xmm4\n\tpxor %%xmm5, %%xmm5\n\t"
        "pxor %%xmm6, %%xmm6\n\tpxor %%xmm7, %%xmm7"
        :
        :
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
#if defined(__x86_64__)
    __asm__ volatile(
        "pxor %%xmm8, %%xmm8\n\tpxor %%xmm9, %%xmm9\n\tpxor %%xmm10, %%xmm10\n\t"
        "pxor %%xmm11, %%xmm11\n\tpxor %%xmm12, %%xmm12\n\tpxor %%xmm13, %%xmm13\n\t"
        "pxor %%xmm14, %%xmm14\n\tpxor %%xmm15, %%xmm15"
        :
        :
        : "xmm8", "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15");
#endif
#endif
}

using Block = __m128i;

constexpr std::size_t kMaxRoundKeys = 15;

// Independent blocks in flight in ECB, CTR and CBC decryption. With sixteen
// XMM registers eight blocks leave room for a round key and the chaining
// values; the 32-bit build has eight XMM registers, keeps six blocks in
// them and takes the round keys as memory operands.
#if defined(__x86_64__)
constexpr std::size_t kInterleave = 8;
#else
constexpr std::size_t kInterleave = 6;
#endif

// Compiler barriers (GCC and Clang; other compilers go without): the value
// or pointer passes through an empty asm, so the optimiser can no longer
// see where it came from.
inline void opaque(Block& value) {
#if defined(__GNUC__)
    __asm__("" : "+x"(value));
#else
    (void)value;
#endif
}

inline const Block* opaquePointer(const Block* p) {
#if defined(__GNUC__)
    __asm__ volatile("" : "+r"(p));
#endif
    return p;
}

inline Block load(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const Block*>(p)); }
inline void store(u8* p, Block b) { _mm_storeu_si128(reinterpret_cast<Block*>(p), b); }

// Round keys on the stack, 16-byte aligned so that AES instructions can take
// them as memory operands. On destruction the copy is zeroed through
// volatile stores and the XMM registers, which held keys and blocks, are
// cleared.
struct RoundKeys {
    Block key[kMaxRoundKeys];
    u32 rounds;

    RoundKeys() = default;
    RoundKeys(const RoundKeys&) = delete;
    RoundKeys& operator=(const RoundKeys&) = delete;
    ~RoundKeys() {
        volatile Block* wiped = key;
        for (std::size_t r = 0; r < kMaxRoundKeys; ++r) wiped[r] = _mm_setzero_si128();
        clearXmmRegisters();
    }

    // The keys for loops that hold several blocks at once. The empty asm
    // hides where the pointer comes from, so the compiler reads the keys
    // from this copy inside the loop instead of hoisting more of them into
    // registers than there are and spilling them to stack slots that
    // nobody wipes.
    const Block* operands() const { return opaquePointer(key); }

    static void clearXmmRegisters() { clearVectorRegisters(); }
};

// Runs N blocks through everything but the last round: the XOR of key 0,
// then AESENC or AESDEC with keys 1 to Nr - 1. Rounds 1 to 9 are common to
// every key size; the longer keys branch into one to four more. The caller
// does the last round, whose key operand may also carry a block to XOR in.
template <bool kDecrypt, std::size_t N>
[[gnu::always_inline]] inline void roundsBeforeLast(const Block* key, u32 rounds, Block (&b)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) b[i] = _mm_xor_si128(b[i], key[0]);
    auto round = [&b](Block roundKey) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i)
            b[i] = kDecrypt ? _mm_aesdec_si128(b[i], roundKey) : _mm_aesenc_si128(b[i], roundKey);
    };
#pragma GCC unroll 9
    for (std::size_t r = 1; r < 10; ++r) round(key[r]);
    if (rounds > 10) {
        round(key[10]);
        if (rounds > 11) {
            round(key[11]);
            if (rounds > 12) {
                round(key[12]);
                if (rounds > 13) round(key[13]);
            }
        }
    }
}

// The counter block with its 32-bit block counter held natively in lane 3;
// next() adds one to that lane (no carry into the ivec bytes) and returns
// the block with the counter byte-swapped into its big-endian place.
class NativeCounter {
public:
    NativeCounter(const u8* ivec, const u8* nonce, u32 counter) {
        u8 bytes[16];
        std::memcpy(bytes, nonce, 4);
        std::memcpy(bytes + 4, ivec, 8);
        std::memcpy(bytes + 12, &counter, 4);
        value_ = load(bytes);
    }

    Block next() {
        value_ = _mm_add_epi32(value_, _mm_setr_epi32(0, 0, 0, 1));
        return _mm_shuffle_epi8(value_, byteSwapCounter());
    }

    // For wide engines: the last counter block used, counter in native
    // order, and a jump over blocks that they encrypted themselves.
    Block current() const { return value_; }
    void advance(u32 blocks) {
        value_ = _mm_add_epi32(value_, _mm_setr_epi32(0, 0, 0, static_cast<int>(blocks)));
    }

    // The PSHUFB mask that turns the native counter lane into big-endian
    // bytes; the same mask in every 128-bit lane serves wide vectors.
    static Block byteSwapCounter() {
        return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12);
    }

private:
    Block value_;
};

class AesNiEncryptor {
public:
    static constexpr std::size_t kLanes = kInterleave;
    using Counter = NativeCounter;

    AesNiEncryptor(const u8* expandedKey, u32 rounds) {
        keys_.rounds = rounds;
        for (u32 r = 0; r <= rounds; ++r) {
            Block key = load(expandedKey + 16 * r);
            // Keeps the compiler from turning the copy into a call of the C
            // library's memcpy, which would leave key bytes in vector
            // registers that this engine does not clear.
            opaque(key);
            keys_.key[r] = key;
        }
    }

    void encryptBlock(const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[1] = {load(in)};
        roundsBeforeLast<false>(k, keys_.rounds, b);
        store(out, _mm_aesenclast_si128(b[0], k[keys_.rounds]));
    }

    void encryptLanes(const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[kLanes];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i) b[i] = load(in + 16 * i);
        roundsBeforeLast<false>(k, keys_.rounds, b);
        const Block last = k[keys_.rounds];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i)
            store(out + 16 * i, _mm_aesenclast_si128(b[i], last));
    }

    // AESENCLAST ends with the XOR of its key operand, so the input block is
    // folded into the last round key and the keystream XOR costs nothing.
    void ctrLanes(Counter& counter, const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[kLanes];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i) b[i] = counter.next();
        roundsBeforeLast<false>(k, keys_.rounds, b);
        const Block last = k[keys_.rounds];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i)
            store(out + 16 * i, _mm_aesenclast_si128(b[i], _mm_xor_si128(last, load(in + 16 * i))));
    }

    void ctrBlock(Counter& counter, const u8* in, u8* out, std::size_t bytes) const {
        const Block* k = keys_.operands();
        Block b[1] = {counter.next()};
        roundsBeforeLast<false>(k, keys_.rounds, b);
        const Block keystream = _mm_aesenclast_si128(b[0], k[keys_.rounds]);
        if (bytes == 16) {
            store(out, _mm_xor_si128(keystream, load(in)));
            return;
        }
        u8 block[16];
        store(block, keystream);
        for (std::size_t j = 0; j < bytes; ++j) out[j] = in[j] ^ block[j];
    }

    void cbcEncryptBlocks(u8* chain, const u8* in, u8* out, std::size_t blocks) const {
        withRounds([&]<u32 kRounds>() { serialCbc<kRounds, true>(chain, in, out, blocks); });
    }

    void cbcMacBlocks(u8* state, const u8* in, std::size_t blocks) const {
        withRounds([&]<u32 kRounds>() { serialCbc<kRounds, false>(state, in, nullptr, blocks); });
    }

private:
    template <class Body>
    void withRounds(Body body) const {
        switch (keys_.rounds) {
            case 10:
                return body.template operator()<10>();
            case 11:
                return body.template operator()<11>();
            case 12:
                return body.template operator()<12>();
            case 13:
                return body.template operator()<13>();
            default:
                return body.template operator()<14>();
        }
    }

    // chain = E(chain ^ block), one block after the other, the chain in a
    // register throughout. In the 64-bit build round keys 1 to Nr are
    // copied into registers before the loop; key 0, XORed into the input
    // block off the chain's critical path, and in the 32-bit build every
    // key, are memory operands on the wiped copy.
    template <u32 kRounds, bool kWriteBlocks>
    void serialCbc(u8* chainBytes, const u8* in, u8* out, std::size_t blocks) const {
#if defined(__x86_64__)
        Block k[kRounds + 1];
        const Block* copy = keys_.operands();
#pragma GCC unroll 15
        for (u32 r = 1; r <= kRounds; ++r) k[r] = copy[r];
#endif
        Block chain = load(chainBytes);
        for (; blocks != 0; --blocks, in += 16) {
            const Block* stored = keys_.operands();
#if !defined(__x86_64__)
            const Block* k = stored;
#endif
            Block whitened = _mm_xor_si128(load(in), stored[0]);
            // Keeps the compiler from reassociating the two XORs, which
            // would put both on the chain's critical path.
            opaque(whitened);
            chain = _mm_xor_si128(chain, whitened);
#pragma GCC unroll 14
            for (u32 r = 1; r < kRounds; ++r) chain = _mm_aesenc_si128(chain, k[r]);
            chain = _mm_aesenclast_si128(chain, k[kRounds]);
            if constexpr (kWriteBlocks) {
                store(out, chain);
                out += 16;
            }
        }
        store(chainBytes, chain);
    }

    RoundKeys keys_;
};

class AesNiDecryptor {
public:
    static constexpr std::size_t kLanes = kInterleave;

    // dk[0] = rk[Nr], dk[i] = InvMixColumns(rk[Nr - i]), dk[Nr] = rk[0].
    AesNiDecryptor(const u8* expandedKey, u32 rounds) : schedule_(expandedKey) {
        keys_.rounds = rounds;
        keys_.key[0] = load(expandedKey + 16 * rounds);
        for (u32 i = 1; i < rounds; ++i)
            keys_.key[i] = _mm_aesimc_si128(load(expandedKey + 16 * (rounds - i)));
        keys_.key[rounds] = load(expandedKey);
    }

    void decryptBlock(const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[1] = {load(in)};
        roundsBeforeLast<true>(k, keys_.rounds, b);
        store(out, _mm_aesdeclast_si128(b[0], k[keys_.rounds]));
    }

    void decryptLanes(const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[kLanes];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i) b[i] = load(in + 16 * i);
        roundsBeforeLast<true>(k, keys_.rounds, b);
        const Block last = k[keys_.rounds];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i)
            store(out + 16 * i, _mm_aesdeclast_si128(b[i], last));
    }

    // The chaining value of each block is folded into the last round key
    // (AESDECLAST ends with the XOR of its key operand). Each ciphertext
    // block is read again before the plaintext is written over it, so the
    // next block's chaining value survives in-place calls.
    void cbcDecryptLanes(u8* chainBytes, const u8* in, u8* out) const {
        const Block* k = keys_.operands();
        Block b[kLanes];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i) b[i] = load(in + 16 * i);
        roundsBeforeLast<true>(k, keys_.rounds, b);
        const Block last = k[keys_.rounds];
        Block chain = load(chainBytes);
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kLanes; ++i) {
            const Block ciphertext = load(in + 16 * i);
            store(out + 16 * i, _mm_aesdeclast_si128(b[i], _mm_xor_si128(last, chain)));
            chain = ciphertext;
        }
        store(chainBytes, chain);
    }

    // Forward encryption, from the caller's schedule: the CBC residual tail
    // needs one block of it after the loop.
    void encryptBlock(const u8* in, u8* out) const {
        AesNiEncryptor(schedule_, keys_.rounds).encryptBlock(in, out);
    }

private:
    const u8* schedule_;
    RoundKeys keys_;
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
