// The wide AES-NI block ciphers: the AES-NI ciphers (aes_ni_cipher.h) with
// ECB, CTR and CBC decryption on VAES, several blocks per vector register
// and eight registers in flight. CBC encryption, CBC-MAC, single blocks and
// the tails that do not fill all eight registers stay on the 128-bit
// instructions of the AES-NI ciphers.
//
// Included only by the files of the wide engines, each compiled for its
// vector width alone; a file defines the traits of its vector (Wide below)
// and builds its routine table from these templates:
//   struct Wide {
//       using Vec;                            // the vector type
//       static constexpr std::size_t kBlocks; // 16-byte blocks per vector
//       load, store, broadcast, xor, add (32-bit lanes), shuffle (bytes in
//       each 128-bit lane), aesenc, aesenclast, aesdec, aesdeclast,
//       counterSteps(n) (n, n + 1, ... in the counter lane of successive
//       blocks, zero elsewhere),
//       withPreviousBlocks(chain, v) (v's blocks moved up by one, chain in
//       the first)
//   };
#pragma once

#include "aes_ni_cipher.h"

#if defined(__GNUC__) && (!defined(__VAES__) || !defined(__AVX2__))
#error "aes_vaes_cipher.h needs -mvaes -mavx2 (see library/CMakeLists.txt)"
#endif

namespace blockforge {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Vector registers of blocks in flight: enough to hide the latency of the
// AES instructions behind their throughput.
inline constexpr std::size_t kWideVectors = 8;

// The round keys, each repeated in every 128-bit lane, on the stack and
// wiped on destruction (the registers are cleared by the 128-bit key copy
// that every wide cipher also holds).
template <class Wide>
struct WideRoundKeys {
    using Vec = typename Wide::Vec;
    Vec key[kMaxRoundKeys];

    WideRoundKeys() = default;
    WideRoundKeys(const WideRoundKeys&) = delete;
    WideRoundKeys& operator=(const WideRoundKeys&) = delete;
    // Whole-vector volatile stores: as sure as a byte loop and, at up to
    // 960 bytes, quick enough not to show on short calls.
    ~WideRoundKeys() {
        volatile Vec* wiped = key;
        for (std::size_t r = 0; r < kMaxRoundKeys; ++r) wiped[r] = Vec{};
    }

    // As RoundKeys::operands: the keys stay memory operands of this copy.
    const Vec* operands() const {
        const Vec* p = key;
#if defined(__GNUC__)
        __asm__ volatile("" : "+r"(p));
#endif
        return p;
    }
};

// Runs N vectors through everything but the last round, as
// roundsBeforeLast does for 128-bit blocks.
template <class Wide, bool kDecrypt, std::size_t N>
[[gnu::always_inline]] inline void wideRoundsBeforeLast(const typename Wide::Vec* key, u32 rounds,
                                                        typename Wide::Vec (&b)[N]) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) b[i] = Wide::xor_(b[i], key[0]);
    auto round = [&b](typename Wide::Vec roundKey) {
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i)
            b[i] = kDecrypt ? Wide::aesdec(b[i], roundKey) : Wide::aesenc(b[i], roundKey);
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

template <class Wide>
class VaesEncryptor : public AesNiEncryptor {
public:
    using Vec = typename Wide::Vec;
    static constexpr std::size_t kLanes = kWideVectors * Wide::kBlocks;

    VaesEncryptor(const u8* expandedKey, u32 rounds)
        : AesNiEncryptor(expandedKey, rounds), rounds_(rounds) {
        for (u32 r = 0; r <= rounds; ++r)
            wide_.key[r] = Wide::broadcast(load(expandedKey + 16 * r));
    }

    void encryptLanes(const u8* in, u8* out) const {
        const Vec* k = wide_.operands();
        Vec b[kWideVectors];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i) b[i] = Wide::load(in + kVecBytes * i);
        wideRoundsBeforeLast<Wide, false>(k, rounds_, b);
        const Vec last = k[rounds_];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i)
            Wide::store(out + kVecBytes * i, Wide::aesenclast(b[i], last));
    }

    // kLanes counter blocks from the counter's next value on; the 32-bit
    // additions wrap the counter lane alone, as the counter block demands.
    // The input is folded into the last round key, as in the AES-NI cipher.
    void ctrLanes(Counter& counter, const u8* in, u8* out) const {
        const Vec* k = wide_.operands();
        const Vec swap = Wide::broadcast(Counter::byteSwapCounter());
        const Vec base = Wide::broadcast(counter.current());
        Vec b[kWideVectors];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i)
            b[i] = Wide::shuffle(
                Wide::add(base, Wide::counterSteps(static_cast<u32>(1 + i * Wide::kBlocks))), swap);
        counter.advance(kLanes);
        wideRoundsBeforeLast<Wide, false>(k, rounds_, b);
        const Vec last = k[rounds_];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i)
            Wide::store(out + kVecBytes * i,
                        Wide::aesenclast(b[i], Wide::xor_(last, Wide::load(in + kVecBytes * i))));
    }

private:
    static constexpr std::size_t kVecBytes = 16 * Wide::kBlocks;
    WideRoundKeys<Wide> wide_;
    u32 rounds_;
};

template <class Wide>
class VaesDecryptor : public AesNiDecryptor {
public:
    using Vec = typename Wide::Vec;
    static constexpr std::size_t kLanes = kWideVectors * Wide::kBlocks;

    // The equivalent inverse cipher's keys, as in AesNiDecryptor.
    VaesDecryptor(const u8* expandedKey, u32 rounds)
        : AesNiDecryptor(expandedKey, rounds), rounds_(rounds) {
        wide_.key[0] = Wide::broadcast(load(expandedKey + 16 * rounds));
        for (u32 i = 1; i < rounds; ++i)
            wide_.key[i] = Wide::broadcast(_mm_aesimc_si128(load(expandedKey + 16 * (rounds - i))));
        wide_.key[rounds] = Wide::broadcast(load(expandedKey));
    }

    void decryptLanes(const u8* in, u8* out) const {
        const Vec* k = wide_.operands();
        Vec b[kWideVectors];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i) b[i] = Wide::load(in + kVecBytes * i);
        wideRoundsBeforeLast<Wide, true>(k, rounds_, b);
        const Vec last = k[rounds_];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i)
            Wide::store(out + kVecBytes * i, Wide::aesdeclast(b[i], last));
    }

    // Each block's chaining value, the ciphertext block before it (the
    // chain for the first), is folded into the last round key. The vectors
    // are stored from the last to the first, and each reads its chaining
    // values just before its store: in place, the blocks it reads that lie
    // in the vector before it are still ciphertext then.
    void cbcDecryptLanes(u8* chainBytes, const u8* in, u8* out) const {
        const Vec* k = wide_.operands();
        Vec b[kWideVectors];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < kWideVectors; ++i) b[i] = Wide::load(in + kVecBytes * i);
        wideRoundsBeforeLast<Wide, true>(k, rounds_, b);
        const Vec last = k[rounds_];
        const Block chain = load(chainBytes);
        store(chainBytes, load(in + 16 * (kLanes - 1)));
#pragma GCC unroll 8
        for (std::size_t j = 1; j < kWideVectors; ++j) {
            const std::size_t i = kWideVectors - j;
            const Vec previous = Wide::load(in + kVecBytes * i - 16);
            Wide::store(out + kVecBytes * i, Wide::aesdeclast(b[i], Wide::xor_(last, previous)));
        }
        Wide::store(out, Wide::aesdeclast(b[0], Wide::xor_(last, Wide::withPreviousBlocks(
                                                                     chain, Wide::load(in)))));
    }

private:
    static constexpr std::size_t kVecBytes = 16 * Wide::kBlocks;
    WideRoundKeys<Wide> wide_;
    u32 rounds_;
};

template <class Wide>
using VaesEngine = AesEngine<VaesEncryptor<Wide>, VaesDecryptor<Wide>>;

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
