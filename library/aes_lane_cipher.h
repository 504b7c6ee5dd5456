// The AES block ciphers on the processor's AES instructions, one template
// over the vector that carries the blocks: Xmm (one block per register, the
// AES-NI engine, defined below), Ymm (two, 256-bit VAES) and Zmm (four,
// 512-bit VAES), the last two in their engines' files. No table lookups.
//
// ECB, CTR and CBC decryption run kVectors registers of independent blocks
// at once, with the round keys read from memory as they are needed
// (broadcast into every lane as they are loaded, which costs a wide vector
// no more than a plain load). Fewer blocks than that, the tails of
// the modes, run the same code on fewer registers, the last one partly
// filled where the vector carries more than one block, so a call of n
// blocks takes one pass through the rounds for up to kLanes blocks. A
// single block runs on an XMM register instead, whose AES instructions
// have the shorter latency (measured: from two blocks on, the wide
// vectors are as fast or faster). The serial CBC encryption and CBC-MAC work on one
// 128-bit block at a time and keep the chaining value and, in the 64-bit
// build, the round keys in registers.
//
// A Traits type for the template provides, on its vector type Vec:
//   static constexpr std::size_t kBlocksPerVector;  // its 128-bit lanes
//   load(p), store(p, v)                  // whole vectors, unaligned
//   loadBlocks(p, n), storeBlocks(p, v, n)
//       // only the first n < kBlocksPerVector blocks: the rest of the
//       // vector zero on loading, the memory past them untouched on
//       // storing (needed only where kBlocksPerVector > 1)
//   broadcast(Block)                      // one block into every lane
//   bitXor, add (32-bit lanes), shuffle (bytes within each lane)
//   aesenc, aesenclast, aesdec, aesdeclast
//   counterSteps(n)   // n, n + 1, ... in the counter lane (32-bit element
//                     // 3) of successive blocks, zero elsewhere
//   withLeadingBlock(Block chain, Vec v)
//       // chain in the first block, then the first kBlocksPerVector - 1
//       // blocks of v
// and optionally kKeysInRegisters (RegisterRoundKeys) and a Narrow Traits
// with kNarrowBlocks (AesLanes::forTail).
// (the names of the byte-sliced Camellia's vector operations where they
// do the same thing).
//
// Only files compiled for the AES instructions include this header. Every
// thing here lives in the including file's BLOCKFORGE_ISA_NAMESPACE
// (isa_namespace.h), so no copy compiled for one instruction set can stand
// in for another.
//
// The ciphers read the forward schedule that aesKeyExpansion writes, at any
// address, and never write it. Encryption reads its keys from it in place.
// Decryption keys are derived from it with AESIMC (the key order of the
// equivalent inverse cipher, FIPS-197 5.3.5): in registers, round by
// round, for single blocks and tails, and into a copy on the call's stack
// when the first whole batch needs them. The few key copies live on the
// call's stack and are wiped, and the vector registers cleared, before it
// returns. A short call so makes no copy at all: its fixed cost is about
// the latency of its rounds.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "aes_routine_table.h"
#include "isa_namespace.h"
#include "vector_registers.h"
#include "wipe.h"

#if defined(__GNUC__) && (!defined(__AES__) || !defined(__SSSE3__))
#error "aes_lane_cipher.h needs -maes -mssse3 (see library/CMakeLists.txt)"
#endif

namespace blockforge {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

using Block = __m128i;

constexpr std::size_t kMaxRoundKeys = 15;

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

template <class T>
inline const T* opaquePointer(const T* p) {
#if defined(__GNUC__)
    __asm__ volatile("" : "+r"(p));
#endif
    return p;
}

inline Block loadBlock(const u8* p) { return _mm_loadu_si128(reinterpret_cast<const Block*>(p)); }
inline void storeBlock(u8* p, Block b) { _mm_storeu_si128(reinterpret_cast<Block*>(p), b); }

// One block per vector: the AES-NI engine's lanes, and the single blocks
// and serial modes of every engine.
struct Xmm {
    using Vec = __m128i;
    static constexpr std::size_t kBlocksPerVector = 1;

    static Vec load(const u8* p) { return loadBlock(p); }
    static void store(u8* p, Vec v) { storeBlock(p, v); }
    static Vec broadcast(Block block) { return block; }
    static Vec bitXor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
    static Vec add(Vec a, Vec b) { return _mm_add_epi32(a, b); }
    static Vec shuffle(Vec a, Vec mask) { return _mm_shuffle_epi8(a, mask); }
    static Vec aesenc(Vec a, Vec k) { return _mm_aesenc_si128(a, k); }
    static Vec aesenclast(Vec a, Vec k) { return _mm_aesenclast_si128(a, k); }
    static Vec aesdec(Vec a, Vec k) { return _mm_aesdec_si128(a, k); }
    static Vec aesdeclast(Vec a, Vec k) { return _mm_aesdeclast_si128(a, k); }
    static Vec counterSteps(u32 n) { return _mm_setr_epi32(0, 0, 0, static_cast<int>(n)); }
    static Vec withLeadingBlock(Block chain, Vec) { return chain; }
};

// Registers of blocks in flight in ECB, CTR and CBC decryption: enough to
// hide the latency of the AES instructions behind their throughput. With
// sixteen XMM registers eight blocks leave room for a round key and the
// chaining values; the 32-bit build has eight XMM registers, keeps six
// blocks in them and takes the round keys as memory operands.
#if defined(__x86_64__)
inline constexpr std::size_t kVectorsInFlight = 8;
#else
inline constexpr std::size_t kVectorsInFlight = 6;
#endif

// The round keys a cipher reads, 16 bytes each from base: the caller's
// forward schedule itself, so that encrypting makes no copy of it that
// would have to be wiped, or an aligned copy of a call's keys on its stack
// (AesLanes::laneKeys).
struct RoundKeys {
    const u8* base;
    u32 rounds;

    // The keys for loops that hold several blocks at once. The empty asm
    // hides where the pointer comes from, so the compiler reads the keys
    // from memory inside the loop instead of hoisting more of them into
    // registers than there are and spilling them to stack slots that
    // nobody wipes.
    const u8* operands() const { return opaquePointer(base); }

    // Round key r, in every lane of a Traits vector.
    template <class Traits = Xmm>
    [[gnu::always_inline]] typename Traits::Vec at(u32 r) const {
        return Traits::broadcast(loadBlock(operands() + 16 * r));
    }
    template <class Traits = Xmm>
    [[gnu::always_inline]] typename Traits::Vec last() const {
        return at<Traits>(rounds);
    }
};

// The decryption keys of the equivalent inverse cipher derived from the
// forward schedule as they are needed, in registers: dk[0] = rk[Nr],
// dk[r] = InvMixColumns(rk[Nr - r]), dk[Nr] = rk[0]. A short call runs
// its few vectors through the rounds once, so an AESIMC per round costs
// less than writing the inverse keys to memory (and wiping them) before
// the first round can start.
struct DerivedInverseKeys {
    const u8* schedule;
    u32 rounds;

    template <class Traits = Xmm>
    [[gnu::always_inline]] typename Traits::Vec at(u32 r) const {
        const u8* keys = opaquePointer(schedule);
        const Block key = loadBlock(keys + 16 * (rounds - r));
        return Traits::broadcast(r == 0 ? key : _mm_aesimc_si128(key));
    }
    template <class Traits = Xmm>
    [[gnu::always_inline]] typename Traits::Vec last() const {
        return Traits::broadcast(loadBlock(opaquePointer(schedule)));
    }
};

// A run's round keys in vector registers, each broadcast once from its
// source (RoundKeys, DerivedInverseKeys) for a loop of many batches. Only
// where the registers hold them beside a batch's blocks (Traits with
// kKeysInRegisters): they are never written to memory, and the cipher's
// destructor clears the registers.
template <class Traits, u32 kRounds>
struct RegisterRoundKeys {
    static constexpr u32 rounds = kRounds;
    typename Traits::Vec key[kRounds + 1];

    template <class Source>
    [[gnu::always_inline]] explicit RegisterRoundKeys(const Source& source) {
#pragma GCC unroll 14
        for (u32 r = 0; r < kRounds; ++r) key[r] = source.template at<Traits>(r);
        key[kRounds] = source.template last<Traits>();
    }
    template <class V = Traits>
    [[gnu::always_inline]] typename Traits::Vec at(u32 r) const {
        static_assert(std::is_same_v<V, Traits>);
        return key[r];
    }
    template <class V = Traits>
    [[gnu::always_inline]] typename Traits::Vec last() const {
        static_assert(std::is_same_v<V, Traits>);
        return key[kRounds];
    }
};

template <class Traits>
inline constexpr bool kKeysInRegisters = requires {
    requires Traits::kKeysInRegisters;
};

// Zeroes n round keys with one store each, through volatile stores that
// the optimiser keeps.
template <std::size_t N>
inline void wipeRoundKeys(Block (&keys)[N]) {
    volatile Block* wiped = keys;
#pragma GCC unroll 15
    for (std::size_t r = 0; r < N; ++r) wiped[r] = _mm_setzero_si128();
}

// Round keys copied onto the stack of one call, aligned so that AES
// instructions take them as memory operands; zeroed on destruction.
template <std::size_t N>
struct StackRoundKeys {
    alignas(16) Block key[N];

    StackRoundKeys() = default;
    StackRoundKeys(const StackRoundKeys&) = delete;
    StackRoundKeys& operator=(const StackRoundKeys&) = delete;
    ~StackRoundKeys() { wipeRoundKeys(key); }
    // Key r, read from memory each time (see RoundKeys::operands).
    Block at(std::size_t r) const { return _mm_load_si128(opaquePointer(key) + r); }
};

// Calls body.template operator()<Nr>() with the round count as a constant,
// so that loops over the keys unroll for each key size.
template <class Body>
[[gnu::always_inline]] inline void withRoundCount(u32 rounds, Body&& body) {
    switch (rounds) {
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

// Tails of up to this many blocks run on XMM registers, one block each.
inline constexpr std::size_t kXmmBlocks = 1;

// One round of N vectors with one key.
template <class Traits, bool kDecrypt, std::size_t N>
[[gnu::always_inline]] inline void aesRound(typename Traits::Vec (&b)[N],
                                            typename Traits::Vec roundKey) {
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i)
        b[i] = kDecrypt ? Traits::aesdec(b[i], roundKey) : Traits::aesenc(b[i], roundKey);
}

// Runs N vectors through everything but the last round: the XOR of key 0,
// then AESENC or AESDEC with keys 1 to Nr - 1. Rounds 1 to 9 are common to
// every key size; the longer keys branch into one to four more. The caller
// does the last round, whose key operand may also carry a block to XOR in.
// keys.at<Traits>(r) gives round key r as a Traits::Vec (RoundKeys,
// DerivedInverseKeys). No lambda stands between the keys and the rounds:
// where the compiler leaves one out of line, the 64-bit Windows calling
// convention passes and returns a 256- or 512-bit vector through memory,
// which would leave round keys on the stack.
template <class Traits, bool kDecrypt, std::size_t N, class Keys>
[[gnu::always_inline]] inline void roundsBeforeLast(const Keys& keys,
                                                    typename Traits::Vec (&b)[N]) {
    const typename Traits::Vec first = keys.template at<Traits>(0);
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) b[i] = Traits::bitXor(b[i], first);
#pragma GCC unroll 9
    for (u32 r = 1; r < 10; ++r) aesRound<Traits, kDecrypt>(b, keys.template at<Traits>(r));
    const u32 rounds = keys.rounds;
    if (rounds > 10) {
        aesRound<Traits, kDecrypt>(b, keys.template at<Traits>(10));
        if (rounds > 11) {
            aesRound<Traits, kDecrypt>(b, keys.template at<Traits>(11));
            if (rounds > 12) {
                aesRound<Traits, kDecrypt>(b, keys.template at<Traits>(12));
                if (rounds > 13) aesRound<Traits, kDecrypt>(b, keys.template at<Traits>(13));
            }
        }
    }
}

// Calls body.template operator()<N, kPartial>(lastBlocks) with N the
// number of vectors that hold `blocks` (1 to kVectors * kPerVector - 1)
// blocks; kPartial when the last of them holds only lastBlocks of its
// kPerVector blocks.
template <std::size_t kVectors, std::size_t kPerVector, class Body>
[[gnu::always_inline]] inline void forBlockCount(std::size_t blocks, Body&& body) {
    const std::size_t vectors = (blocks + kPerVector - 1) / kPerVector;
    const std::size_t lastBlocks = blocks - (vectors - 1) * kPerVector;
    auto run = [&]<std::size_t N>() {
        if constexpr (kPerVector > 1) {
            if (lastBlocks != kPerVector) return body.template operator()<N, true>(lastBlocks);
        }
        body.template operator()<N, false>(kPerVector);
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (void)((vectors == I + 1 && (run.template operator()<I + 1>(), true)) || ...);
    }
    (std::make_index_sequence<kVectors>{});
}

// The counter block with its 32-bit block counter held natively in lane 3;
// next() adds one to that lane (no carry into the ivec bytes) and returns
// the block with the counter byte-swapped into its big-endian place.
class NativeCounter {
public:
    // Built from 32-bit pieces in registers: three narrow stores and one
    // wide load of the same bytes would wait for the stores to retire (no
    // store forwarding), which costs a short call more than its rounds.
    NativeCounter(const u8* ivec, const u8* nonce, u32 counter) {
        u32 n, low, high;
        std::memcpy(&n, nonce, 4);
        std::memcpy(&low, ivec, 4);
        std::memcpy(&high, ivec + 4, 4);
        value_ = _mm_setr_epi32(static_cast<int>(n), static_cast<int>(low), static_cast<int>(high),
                                static_cast<int>(counter));
    }

    Block next() {
        value_ = _mm_add_epi32(value_, _mm_setr_epi32(0, 0, 0, 1));
        return _mm_shuffle_epi8(value_, byteSwapCounter());
    }

    // The last counter block used, counter in native order, and a jump
    // over blocks encrypted from it.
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

// What encryption and decryption share: the vectors, the keys and the
// loads and stores of N vectors whose last one may be partly filled.
template <class Traits, std::size_t kVectors>
class AesLanes {
public:
    using Vec = typename Traits::Vec;
    static constexpr std::size_t kBlocksPerVector = Traits::kBlocksPerVector;
    static constexpr std::size_t kLanes = kVectors * kBlocksPerVector;
    static constexpr std::size_t kBatchBytes = kLanes * 16;

protected:
    explicit AesLanes(u32 rounds) : laneKeys_{reinterpret_cast<const u8*>(laneCopy_), rounds} {}
    AesLanes(const AesLanes&) = delete;
    AesLanes& operator=(const AesLanes&) = delete;
    // The vector registers held keys and blocks.
    ~AesLanes() {
        if (copied_) wipeRoundKeys(laneCopy_);
        clearVectorRegisters();
    }

    u32 rounds() const { return laneKeys_.rounds; }

    // The round keys of whole batches: source's keys (RoundKeys or
    // DerivedInverseKeys), copied on first use into an aligned copy on the
    // call's stack. A batch runs so many vectors through each round that
    // the keys are best read from memory, and aligned, so that no key
    // load crosses a cache line (the caller's schedule may lie at any
    // address); a short call, which fills no batch, neither writes nor
    // wipes the copy.
    template <class Source>
    const RoundKeys& laneKeys(const Source& source) const {
        if (!copied_) {
            // Unrolled per key size: the loop's branches would cost more
            // than the copy.
            withRoundCount(rounds(), [&]<u32 kRounds>() { copyKeys<kRounds>(source); });
            copied_ = true;
        }
        return laneKeys_;
    }

    // Vector i of N V vectors at base; the last one only lastBlocks long if
    // kPartial.
    template <class V, std::size_t N, bool kPartial>
    [[gnu::always_inline]] static typename V::Vec loadVector(const u8* base, std::size_t i,
                                                             std::size_t lastBlocks) {
        constexpr std::size_t kBytes = 16 * V::kBlocksPerVector;
        if constexpr (kPartial) {
            if (i == N - 1) return V::loadBlocks(base + kBytes * i, lastBlocks);
        }
        return V::load(base + kBytes * i);
    }
    template <class V, std::size_t N, bool kPartial>
    [[gnu::always_inline]] static void storeVector(u8* base, std::size_t i, typename V::Vec v,
                                                   std::size_t lastBlocks) {
        constexpr std::size_t kBytes = 16 * V::kBlocksPerVector;
        if constexpr (kPartial) {
            if (i == N - 1) return V::storeBlocks(base + kBytes * i, v, lastBlocks);
        }
        V::store(base + kBytes * i, v);
    }

    template <bool kDecrypt, class Keys>
    [[gnu::always_inline]] static Block blockRounds(const Keys& keys, Block b) {
        Block one[1] = {b};
        roundsBeforeLast<Xmm, kDecrypt>(keys, one);
        return one[0];
    }

    // N V vectors through every round, in either direction.
    template <class V, std::size_t N, bool kPartial, bool kDecrypt, class Keys>
    [[gnu::always_inline]] static void ecbVectors(const Keys& keys, const u8* in, u8* out,
                                                  std::size_t lastBlocks) {
        typename V::Vec b[N];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) b[i] = loadVector<V, N, kPartial>(in, i, lastBlocks);
        roundsBeforeLast<V, kDecrypt>(keys, b);
        const typename V::Vec last = keys.template last<V>();
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) {
            const typename V::Vec done =
                kDecrypt ? V::aesdeclast(b[i], last) : V::aesenclast(b[i], last);
            storeVector<V, N, kPartial>(out, i, done, lastBlocks);
        }
    }

    // Runs body.template operator()<V, N, kPartial>(lastBlocks) for
    // `blocks` (1 to kLanes - 1) blocks: on N XMM registers up to
    // kXmmBlocks, else on N Traits vectors, the last one lastBlocks long.
    // With kNarrow, a Traits that names a Narrow vector runs up to
    // kNarrowBlocks blocks on it instead: whole narrow vectors where the
    // wide one would be stored masked, which a load of the same bytes soon
    // after cannot take from the store buffer. ECB's and CBC decryption's
    // tails take it (measured on vaes-512, in place: ECB calls of 2 to 4
    // blocks 7-15% faster, CBC decryption of 2 and 3 blocks 11-12%);
    // CTR's would spend more on counters than they save.
    template <bool kNarrow = false, class Body>
    [[gnu::always_inline]] static void forTail(std::size_t blocks, Body&& body) {
        if constexpr (kNarrow && requires { typename Traits::Narrow; }) {
            using Narrow = typename Traits::Narrow;
            if (blocks > kXmmBlocks && blocks <= Traits::kNarrowBlocks)
                return forBlockCount<Traits::kNarrowBlocks / Narrow::kBlocksPerVector,
                                     Narrow::kBlocksPerVector>(
                    blocks, [&]<std::size_t N, bool kPartial>(std::size_t lastBlocks) {
                        body.template operator()<Narrow, N, kPartial>(lastBlocks);
                    });
        }
        if constexpr (kBlocksPerVector > 1) {
            if (blocks <= kXmmBlocks)
                return forBlockCount<kXmmBlocks, 1>(
                    blocks, [&]<std::size_t N, bool kPartial>(std::size_t lastBlocks) {
                        body.template operator()<Xmm, N, kPartial>(lastBlocks);
                    });
        }
        forBlockCount<kVectors, kBlocksPerVector>(
            blocks, [&]<std::size_t N, bool kPartial>(std::size_t lastBlocks) {
                body.template operator()<Traits, N, kPartial>(lastBlocks);
            });
    }

private:
    template <u32 kRounds, class Source>
    void copyKeys(const Source& source) const {
#pragma GCC unroll 14
        for (u32 r = 0; r < kRounds; ++r) laneCopy_[r] = source.at(r);
        laneCopy_[kRounds] = source.last();
    }

    alignas(16) mutable Block laneCopy_[kMaxRoundKeys];
    mutable bool copied_ = false;
    RoundKeys laneKeys_;
};

template <class Traits, std::size_t kVectors>
class AesLaneEncryptor : public AesLanes<Traits, kVectors> {
    using Base = AesLanes<Traits, kVectors>;

public:
    using Base::kBatchBytes;
    using Base::kBlocksPerVector;
    using Base::kLanes;
    using Counter = NativeCounter;

    // Single blocks, tails and the serial modes read the caller's schedule
    // in place; whole batches too where it is 16-byte aligned (batchKeys).
    AesLaneEncryptor(const u8* expandedKey, u32 rounds)
        : Base(rounds), keys_{expandedKey, rounds} {}

    void encryptBlock(const u8* in, u8* out) const {
        storeBlock(out, _mm_aesenclast_si128(
                            Base::template blockRounds<false>(keys_, loadBlock(in)), keys_.last()));
    }

    void encryptLanes(const u8* in, u8* out) const {
        Base::template ecbVectors<Traits, kVectors, false, false>(batchKeys(), in, out,
                                                                  kBlocksPerVector);
    }
    void encryptTail(const u8* in, u8* out, std::size_t blocks) const {
        Base::template forTail<true>(
            blocks, [&]<class V, std::size_t N, bool kPartial>(
                        std::size_t lastBlocks) __attribute__((always_inline)) {
                Base::template ecbVectors<V, N, kPartial, false>(keys_, in, out, lastBlocks);
            });
    }

    // AESENCLAST ends with the XOR of its key operand, so the input block is
    // folded into the last round key and the keystream XOR costs nothing.
    // The 32-bit additions wrap the counter lane alone, as the counter
    // block demands.
    void ctrLanes(Counter& counter, const u8* in, u8* out) const {
        ctrVectors<Traits, kVectors, false>(batchKeys(), counter, in, out, kBlocksPerVector);
    }
    void ctrTail(Counter& counter, const u8* in, u8* out, std::size_t blocks) const {
        Base::forTail(blocks, [&]<class V, std::size_t N, bool kPartial>(std::size_t lastBlocks) {
            ctrVectors<V, N, kPartial>(keys_, counter, in, out, lastBlocks);
        });
    }

    // Runs of whole batches. Where the registers hold the keys beside a
    // batch, they are loaded into them once per run, from the caller's
    // schedule wherever it lies: no copy and no key loads in the batches.
    void encryptBatches(const u8* in, u8* out, std::size_t batches) const {
        if constexpr (kKeysInRegisters<Traits>) {
            if (batches == 0) return;
            withRoundCount(
                keys_.rounds, [&]<u32 kRounds>() __attribute__((always_inline)) {
                    const RegisterRoundKeys<Traits, kRounds> keys(keys_);
                    for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                        Base::template ecbVectors<Traits, kVectors, false, false>(keys, in, out,
                                                                                  kBlocksPerVector);
                });
        } else {
            for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                encryptLanes(in, out);
        }
    }
    // Runs of whole CTR batches with the keys in registers, where they fit
    // beside a batch (see encryptBatches). The mode runs them only in calls
    // of kCtrLongRunBatches batches or more, and those out of line: a short
    // call pays for the keys' loads more than it saves, and the registers
    // they take would push a short call's counter to the stack. Forced
    // inline into that out-of-line run: called, it realigned the stack and
    // spilled counter steps (calls of 4 to 16 KiB 1-2% slower). From four
    // batches the run is even or faster (two: 1 KiB 8-10% slower).
    static constexpr std::size_t kCtrLongRunBatches = 4;
    [[gnu::always_inline]] void ctrBatches(Counter& counter, const u8* in, u8* out,
                                           std::size_t batches) const requires
        kKeysInRegisters<Traits> {
        // A copy the output stores cannot alias, so it stays in a register.
        Counter local = counter;
        withRoundCount(
            keys_.rounds, [&]<u32 kRounds>() __attribute__((always_inline)) {
                const RegisterRoundKeys<Traits, kRounds> keys(keys_);
                for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                    ctrVectors<Traits, kVectors, false>(keys, local, in, out, kBlocksPerVector);
            });
        counter = local;
    }
    // The first bytes (1 to 16) of one keystream block, for the partial
    // block at the end of a CTR call.
    void ctrBlock(Counter& counter, const u8* in, u8* out, std::size_t bytes) const {
        const Block keystream = _mm_aesenclast_si128(
            Base::template blockRounds<false>(keys_, counter.next()), keys_.last());
        if (bytes == 16) {
            storeBlock(out, _mm_xor_si128(keystream, loadBlock(in)));
            return;
        }
        u8 block[16];
        storeBlock(block, keystream);
        for (std::size_t j = 0; j < bytes; ++j) out[j] = in[j] ^ block[j];
    }

    void cbcEncryptBlocks(u8* chain, const u8* in, u8* out, std::size_t blocks) const {
        withRoundCount(keys_.rounds,
                       [&]<u32 kRounds>() { serialCbc<kRounds, true>(chain, in, out, blocks); });
    }

    void cbcMacBlocks(u8* state, const u8* in, std::size_t blocks) const {
        withRoundCount(keys_.rounds, [&]<u32 kRounds>() {
            serialCbc<kRounds, false>(state, in, nullptr, blocks);
        });
    }

private:
    template <class V, std::size_t N, bool kPartial, class Keys>
    [[gnu::always_inline]] static void ctrVectors(const Keys& keys, Counter& counter, const u8* in,
                                                  u8* out, std::size_t lastBlocks) {
        using Vec = typename V::Vec;
        const Vec swap = V::broadcast(Counter::byteSwapCounter());
        const Vec base = V::broadcast(counter.current());
        Vec b[N];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i)
            b[i] = V::shuffle(
                V::add(base, V::counterSteps(static_cast<u32>(1 + i * V::kBlocksPerVector))), swap);
        counter.advance(static_cast<u32>((N - 1) * V::kBlocksPerVector + lastBlocks));
        roundsBeforeLast<V, false>(keys, b);
        const Vec last = keys.template last<V>();
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i) {
            const Vec input = Base::template loadVector<V, N, kPartial>(in, i, lastBlocks);
            Base::template storeVector<V, N, kPartial>(
                out, i, V::aesenclast(b[i], V::bitXor(last, input)), lastBlocks);
        }
    }

    // chain = E(chain ^ block), one block after the other, the chain in a
    // register throughout. The chain carries nothing but the rounds: the
    // next block and key 0 are folded into the last round's key
    // (AESENCLAST(x, kLast ^ next ^ k0) is the next block's first round
    // input), so no XOR waits on the previous block, and the ciphertext
    // block itself, AESENCLAST(x, kLast), is computed beside the chain. In
    // the 64-bit build round keys 1 to Nr-1 are copied into registers before
    // the loop, and keys 0 and Nr, used off the chain, into an aligned copy
    // on the stack that they are read from as memory operands: with the
    // state, the folded key and the ciphertext block that fills all sixteen
    // registers, so no key is spilled to the stack (an unaligned operand
    // straight from the schedule would need one more register where the
    // build has no AVX). In the 32-bit build every key is read from the
    // schedule.
    template <u32 kRounds, bool kWriteBlocks>
    void serialCbc(u8* chainBytes, const u8* in, u8* out, std::size_t blocks) const {
        if (blocks == 0) return;
#if defined(__x86_64__)
        Block k[kRounds];
#pragma GCC unroll 14
        for (u32 r = 1; r < kRounds; ++r) k[r] = keys_.at(r);
        StackRoundKeys<2> ends;
        ends.key[0] = keys_.at(0);
        ends.key[1] = keys_.at(kRounds);
        const auto key = [&](u32 r) {
            return r == 0 ? ends.at(0) : r < kRounds ? k[r] : ends.at(1);
        };
#else
        const auto key = [&](u32 r) { return keys_.at(r); };
#endif
        Block state = _mm_xor_si128(loadBlock(chainBytes), _mm_xor_si128(loadBlock(in), key(0)));
        for (;; in += 16) {
#pragma GCC unroll 14
            for (u32 r = 1; r < kRounds; ++r) state = _mm_aesenc_si128(state, key(r));
            if (--blocks == 0) break;
            // Off the chain: the folded last-round key of this block.
            Block folded = _mm_xor_si128(loadBlock(in + 16), key(0));
            folded = _mm_xor_si128(folded, key(kRounds));
            // Keeps the compiler from turning the folded key back into XORs
            // on the chain.
            opaque(folded);
            if constexpr (kWriteBlocks) {
                storeBlock(out, _mm_aesenclast_si128(state, key(kRounds)));
                out += 16;
            }
            state = _mm_aesenclast_si128(state, folded);
        }
        const Block chain = _mm_aesenclast_si128(state, key(kRounds));
        if constexpr (kWriteBlocks) storeBlock(out, chain);
        storeBlock(chainBytes, chain);
    }

    // The keys of whole batches: the caller's schedule in place where it
    // is 16-byte aligned (no key load then crosses a cache line), else the
    // base's aligned copy. Wide vectors load each key once per batch,
    // broadcast into a register, so they read the schedule in place
    // wherever it lies: an unaligned key costs them a load that crosses a
    // line now and then, less than the copy and its wipe (measured on
    // vaes-512: CTR of 1 KiB 14% faster); one-block vectors take every key
    // as an operand of each of their AES instructions.
    const RoundKeys& batchKeys() const {
        if constexpr (kBlocksPerVector > 1) return keys_;
        if ((reinterpret_cast<std::uintptr_t>(keys_.base) & 15) == 0) return keys_;
        return Base::laneKeys(keys_);
    }

    RoundKeys keys_;
};

template <class Traits, std::size_t kVectors>
class AesLaneDecryptor : public AesLanes<Traits, kVectors> {
    using Base = AesLanes<Traits, kVectors>;

public:
    using Base::kBatchBytes;
    using Base::kBlocksPerVector;
    using Base::kLanes;

    // Single blocks and tails derive their keys in registers; whole batches
    // read them from the base's copy, derived once.
    AesLaneDecryptor(const u8* expandedKey, u32 rounds) : Base(rounds), schedule_(expandedKey) {}

    void decryptBlock(const u8* in, u8* out) const {
        const DerivedInverseKeys keys = derivedKeys();
        storeBlock(out, _mm_aesdeclast_si128(Base::template blockRounds<true>(keys, loadBlock(in)),
                                             keys.last()));
    }

    void decryptLanes(const u8* in, u8* out) const {
        Base::template ecbVectors<Traits, kVectors, false, true>(Base::laneKeys(derivedKeys()), in,
                                                                 out, kBlocksPerVector);
    }
    void decryptTail(const u8* in, u8* out, std::size_t blocks) const {
        Base::template forTail<true>(
            blocks, [&]<class V, std::size_t N, bool kPartial>(
                        std::size_t lastBlocks) __attribute__((always_inline)) {
                Base::template ecbVectors<V, N, kPartial, true>(derivedKeys(), in, out, lastBlocks);
            });
    }

    void cbcDecryptLanes(u8* chain, const u8* in, u8* out) const {
        cbcVectors<Traits, kVectors, false>(Base::laneKeys(derivedKeys()), chain, in, out,
                                            kBlocksPerVector);
    }

    // Runs of whole batches. Where the registers hold the keys beside a
    // batch, the inverse keys are derived into them once per run: no copy
    // to write before the first batch and wipe after the last.
    void decryptBatches(const u8* in, u8* out, std::size_t batches) const {
        if constexpr (kKeysInRegisters<Traits>) {
            if (batches == 0) return;
            withRoundCount(
                Base::rounds(), [&]<u32 kRounds>() __attribute__((always_inline)) {
                    const RegisterRoundKeys<Traits, kRounds> keys(derivedKeys());
                    for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                        Base::template ecbVectors<Traits, kVectors, false, true>(keys, in, out,
                                                                                 kBlocksPerVector);
                });
        } else {
            for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                decryptLanes(in, out);
        }
    }
    void cbcDecryptBatches(u8* chain, const u8* in, u8* out, std::size_t batches) const {
        if constexpr (kKeysInRegisters<Traits>) {
            if (batches == 0) return;
            withRoundCount(
                Base::rounds(), [&]<u32 kRounds>() __attribute__((always_inline)) {
                    const RegisterRoundKeys<Traits, kRounds> keys(derivedKeys());
                    for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                        cbcVectors<Traits, kVectors, false>(keys, chain, in, out, kBlocksPerVector);
                });
        } else {
            for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
                cbcDecryptLanes(chain, in, out);
        }
    }
    void cbcDecryptTail(u8* chain, const u8* in, u8* out, std::size_t blocks) const {
        Base::template forTail<true>(
            blocks, [&]<class V, std::size_t N, bool kPartial>(std::size_t lastBlocks)
                        __attribute__((always_inline)) {
                            cbcVectors<V, N, kPartial>(derivedKeys(), chain, in, out, lastBlocks);
                        });
    }

    // Forward encryption, straight from the caller's schedule: the CBC
    // residual tail needs one block of it after the loop. The keys pass
    // through registers only, which the destructor clears.
    void encryptBlock(const u8* in, u8* out) const {
        Block b[1] = {loadBlock(in)};
        const RoundKeys forward{schedule_, Base::rounds()};
        roundsBeforeLast<Xmm, false>(forward, b);
        storeBlock(out, _mm_aesenclast_si128(b[0], forward.last()));
    }

private:
    DerivedInverseKeys derivedKeys() const { return {schedule_, Base::rounds()}; }

    // Each block's chaining value, the ciphertext block before it (the
    // chain for the first), is folded into the last round key (AESDECLAST
    // ends with the XOR of its key operand). Every chaining value is read
    // before the first store, so in place they are all still ciphertext,
    // and the vectors are then stored first to last. (Stored last to
    // first, each just after reading its chaining values, they slowed the
    // processor's writes to memory: AES-128 on vaes-512 over 64 MiB, 40%.)
    template <class V, std::size_t N, bool kPartial, class Keys>
    [[gnu::always_inline]] static void cbcVectors(const Keys& keys, u8* chainBytes, const u8* in,
                                                  u8* out, std::size_t lastBlocks) {
        using Vec = typename V::Vec;
        Vec b[N];
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i)
            b[i] = Base::template loadVector<V, N, kPartial>(in, i, lastBlocks);
        roundsBeforeLast<V, true>(keys, b);
        const Vec last = keys.template last<V>();
        const Block chain = loadBlock(chainBytes);
        const std::size_t blocks = (N - 1) * V::kBlocksPerVector + lastBlocks;
        storeBlock(chainBytes, loadBlock(in + 16 * (blocks - 1)));
        const Vec first = V::withLeadingBlock(
            chain, Base::template loadVector<V, N, kPartial>(in, 0, lastBlocks));
        b[0] = V::aesdeclast(b[0], V::bitXor(last, first));
#pragma GCC unroll 8
        for (std::size_t i = 1; i < N; ++i) {
            const Vec previous = Base::template loadVector<V, N, kPartial>(in - 16, i, lastBlocks);
            b[i] = V::aesdeclast(b[i], V::bitXor(last, previous));
        }
#pragma GCC unroll 8
        for (std::size_t i = 0; i < N; ++i)
            Base::template storeVector<V, N, kPartial>(out, i, b[i], lastBlocks);
    }

    const u8* schedule_;
};

template <class Traits, std::size_t kVectors = kVectorsInFlight>
using AesLaneEngine =
    AesEngine<AesLaneEncryptor<Traits, kVectors>, AesLaneDecryptor<Traits, kVectors>>;

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge
