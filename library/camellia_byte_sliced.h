// Byte-sliced Camellia: many independent blocks at once, with no table
// lookups indexed by secret data.
//
// Sixteen vectors hold one group of blocks, one vector per byte position: the
// "plane" j holds byte j of every block. The F-function then works on whole
// planes: the S-boxes as one vector operation per plane (on GFNI or on
// AESENCLAST, see camellia_sbox_affine.h), the P-function as XORs of planes,
// FL and FL^-1 as ANDs, ORs and per-byte shifts. Round keys are the same for
// every block: in a short call each subkey byte is broadcast from the
// schedule into a plane of its own where a round needs it (one
// VPBROADCASTB). A run of many batches first prepares its subkeys
// (camellia_absorbed_keys.h): every round key folded into XORs the rounds
// do anyway, each byte in a word that an instruction broadcasts from
// memory as its operand; the preparing and wiping costs about what two
// or three batches save.
//
// The instruction-set files supply Ops, the vector operations:
//   using Vec;                                 // a vector of 16 * kBlocksPerVector bytes
//   static constexpr std::size_t kBlocksPerVector;  // its 128-bit lanes
//   static Vec load(const u8*); static void store(u8*, Vec);   // unaligned
//   static Vec loadBlocks(const u8*, std::size_t n);
//   static void storeBlocks(u8*, Vec, std::size_t n);
//       // the first n < kBlocksPerVector blocks only: the rest of the
//       // vector zero on loading, the memory past them untouched on storing
//   static Vec bitXor(Vec, Vec), bitAnd(Vec, Vec), bitOr(Vec, Vec);
//   static Vec xor3(Vec, Vec, Vec);            // a ^ b ^ c
//   static Vec unpackLow(Vec, Vec), unpackHigh(Vec, Vec);  // PUNPCK[LH]BW
//   static Vec shiftInTopBit(Vec t, Vec next); // per byte (t << 1) | (next >> 7)
//   static Vec addBytes(Vec, Vec), maxBytes(Vec, Vec) (unsigned), equalBytes(Vec, Vec);
//   static Vec splat(u8);
//   static Vec withLeadingBlock(const u8* block, const u8* in);
//       // block, then the first kBlocksPerVector - 1 blocks at in
//   template <int N> static Vec sbox(Vec);     // SBOX1 to SBOX4 on every byte
// and may name the operations on a vector of half the width:
//   using Narrower;  // Ops of 8 * kBlocksPerVector blocks per batch
// Calls of no more blocks than a batch of those then run on them, which
// does the same instructions on narrower registers: faster where the
// processor issues narrow vector instructions on more ports.
// They also name the one-block F-function on the same instructions:
//   using Round;  // camellia_one_block.h
//
// Block order: vector r of a group is loaded from the 16 * kBlocksPerVector
// bytes at offset r * 16 * kBlocksPerVector, so its lane L holds block
// kBlocksPerVector * r + L. After the transposition byte r of lane L of plane
// j is byte j of that block. Any fixed order would do, as long as the way
// back is the same; this one lets every load and store be one full vector.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_modes.h"
#include "camellia_absorbed_keys.h"
#include "camellia_cipher.h"
#include "camellia_key_expansion.h"
#include "camellia_one_block.h"
#include "camellia_plane_round.h"
#include "isa_namespace.h"
#include "vector_registers.h"
#include "wipe.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// Transposes 16 vectors of 16-byte lanes, lane by lane: four rounds of byte
// interleaving. Number a byte by its vector r and position p (4 bits each);
// one round sends (r, p) to (r', p') with r'p' = rotate-left-by-one of rp,
// so four rounds swap r and p. Applied twice it restores its input.
template <class Ops>
[[gnu::always_inline]] inline void transposeLanes(typename Ops::Vec (&x)[16]) {
    using Vec = typename Ops::Vec;
#pragma GCC unroll 4
    for (int round = 0; round < 4; ++round) {
        Vec y[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            y[2 * i] = Ops::unpackLow(x[i], x[i + 8]);
            y[2 * i + 1] = Ops::unpackHigh(x[i], x[i + 8]);
        }
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) x[i] = y[i];
    }
}

// The lane Ops reaches block kBlocksPerVector * r + L through, as a byte
// per position: the offset of that block within its group.
template <class Ops>
struct BlockIndexPlane {
    alignas(64) std::uint8_t bytes[64] = {};
    constexpr BlockIndexPlane() {
        for (std::size_t lane = 0; lane < Ops::kBlocksPerVector; ++lane)
            for (std::size_t r = 0; r < 16; ++r)
                bytes[16 * lane + r] = static_cast<std::uint8_t>(Ops::kBlocksPerVector * r + lane);
    }
};

// A block cipher for the mode layer (block_modes.h) over a CamExpandedKey.
// Groups: 3 for 128-bit keys, 4 for 192- and 256-bit keys (as
// CamelliaCipher). Single blocks, the CBC tail and the serial modes run on
// the one-block cipher with Ops' table-free F-function; ECB, CBC
// decryption and CTR run kLanes blocks at a time byte-sliced, and so do the
// whole blocks after the last full batch: one batch, padded with zero
// blocks. The work of a batch is the same for any number of blocks in it,
// and below it the one-block cipher would take longer from about five
// blocks on.
template <class Ops, int Groups>
class ByteSlicedCamellia {
public:
    using Vec = typename Ops::Vec;
    static constexpr std::size_t kLanes = 16 * Ops::kBlocksPerVector;

    explicit ByteSlicedCamellia(const std::uint8_t* expandedKey)
        : schedule_(expandedKey), single_(expandedKey) {}
    ByteSlicedCamellia(const ByteSlicedCamellia&) = delete;
    ByteSlicedCamellia& operator=(const ByteSlicedCamellia&) = delete;
    // The registers held broadcast subkeys and blocks.
    ~ByteSlicedCamellia() { clearVectorRegisters(); }

    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        single_.encryptBlock(in, out);
    }
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        single_.decryptBlock(in, out);
    }
    // CBC encryption and CBC-MAC are serial: block by block on the
    // one-block cipher, the chaining value kept in its registers.
    void cbcEncryptBlocks(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t blocks) const {
        single_.template cbcBlocks<true>(chain, in, out, blocks);
    }
    void cbcMacBlocks(std::uint8_t* state, const std::uint8_t* in, std::size_t blocks) const {
        single_.template cbcBlocks<false>(state, in, nullptr, blocks);
    }

    void encryptLanes(const std::uint8_t* in, std::uint8_t* out) const {
        ecbBatch<false, false, false>(in, out, kLanes, nullptr);
    }
    void decryptLanes(const std::uint8_t* in, std::uint8_t* out) const {
        ecbBatch<true, false, false>(in, out, kLanes, nullptr);
    }
    void cbcDecryptLanes(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out) const {
        cbcDecryptBatch<false, false>(chain, in, out, kLanes, nullptr);
    }

    // Runs of whole batches. A long run first prepares the subkeys for its
    // pass (camellia_absorbed_keys.h): fewer instructions a batch, for a
    // fixed cost that a batch or two would not make up for.
    void encryptBatches(const std::uint8_t* in, std::uint8_t* out, std::size_t batches) const {
        if constexpr (kPreparedRuns)
            if (batches >= kPreparedKeysFromBatches) return ecbPrepared<false>(in, out, batches);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            encryptLanes(in, out);
    }
    void decryptBatches(const std::uint8_t* in, std::uint8_t* out, std::size_t batches) const {
        if constexpr (kPreparedRuns)
            if (batches >= kPreparedKeysFromBatches) return ecbPrepared<true>(in, out, batches);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            decryptLanes(in, out);
    }
    void cbcDecryptBatches(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                           std::size_t batches) const {
        if constexpr (kPreparedRuns)
            if (batches >= kPreparedKeysFromBatches)
                return cbcDecryptPrepared(chain, in, out, batches);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            cbcDecryptLanes(chain, in, out);
    }

    // Fewer than kLanes blocks: one batch whose vectors past the blocks
    // are zero, loaded and stored only as far as the blocks go; on the
    // narrower Ops where they hold the blocks.
    void encryptTail(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
        if constexpr (kHasNarrower) {
            if (blocks <= Narrower<>::kLanes)
                return Narrower<>(schedule_).encryptTail(in, out, blocks);
        }
        ecbBatch<false, true, false>(in, out, blocks, nullptr);
    }
    void decryptTail(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
        if constexpr (kHasNarrower) {
            if (blocks <= Narrower<>::kLanes)
                return Narrower<>(schedule_).decryptTail(in, out, blocks);
        }
        ecbBatch<true, true, false>(in, out, blocks, nullptr);
    }
    void cbcDecryptTail(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                        std::size_t blocks) const {
        if constexpr (kHasNarrower) {
            if (blocks <= Narrower<>::kLanes)
                return Narrower<>(schedule_).cbcDecryptTail(chain, in, out, blocks);
        }
        cbcDecryptBatch<true, false>(chain, in, out, blocks, nullptr);
    }

    // CTR: the counter block nonce || ivec || 32-bit big-endian counter.
    // The first twelve bytes are the same in every block, so their planes
    // are broadcasts; the counter's four planes are built from the block
    // offsets within a group.
    // The counter also keeps the state after the first round of the
    // counter blocks without their counter bytes: it is the same for every
    // block of a call, so it is computed once, at the first batch (a
    // round of the one-block cipher, whose latency a batch would otherwise
    // wait for every time), and wiped with the counter. It keeps that state
    // twice: bare, and with the halves carrying the subkeys of the rounds
    // that read them next, for batches on prepared keys.
    class Counter {
    public:
        Counter(const std::uint8_t* ivec, const std::uint8_t* nonce, std::uint32_t counter)
            : value_(counter) {
            std::memcpy(prefix_, nonce, 4);
            std::memcpy(prefix_ + 4, ivec, 8);
        }
        Counter(const Counter&) = delete;
        Counter& operator=(const Counter&) = delete;
        ~Counter() {
            if (haveFirstRound_) {
                secureWipe(firstRound_, sizeof firstRound_);
                secureWipe(keyedFirstRound_, sizeof keyedFirstRound_);
            }
        }

    private:
        friend class ByteSlicedCamellia;
        template <class, int>
        friend class ByteSlicedCamellia;
        Counter(const std::uint8_t* prefix, std::uint32_t value) : value_(value) {
            std::memcpy(prefix_, prefix, 12);
        }
        std::uint8_t prefix_[12];
        std::uint32_t value_;
        alignas(16) std::uint8_t firstRound_[16] = {};
        alignas(16) std::uint8_t keyedFirstRound_[16] = {};
        bool haveFirstRound_ = false;
    };

    void ctrBlock(Counter& counter, const std::uint8_t* in, std::uint8_t* out,
                  std::size_t bytes) const {
        std::uint8_t block[modes::kBlockBytes];
        const std::uint32_t value = ++counter.value_;
        std::memcpy(block, counter.prefix_, 12);
        block[12] = static_cast<std::uint8_t>(value >> 24);
        block[13] = static_cast<std::uint8_t>(value >> 16);
        block[14] = static_cast<std::uint8_t>(value >> 8);
        block[15] = static_cast<std::uint8_t>(value);
        single_.encryptBlock(block, block);
        modes::xorBytes(in, block, out, bytes);
    }

    void ctrLanes(Counter& counter, const std::uint8_t* in, std::uint8_t* out) const {
        ctrBatch<false, false>(counter, in, out, kLanes, nullptr);
    }
    void ctrBatches(Counter& counter, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t batches) const {
        if constexpr (kPreparedRuns)
            if (batches >= kPreparedKeysFromBatches) return ctrPrepared(counter, in, out, batches);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            ctrLanes(counter, in, out);
    }
    void ctrTail(Counter& counter, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t blocks) const {
        if constexpr (kHasNarrower) {
            if (blocks <= Narrower<>::kLanes) {
                typename Narrower<>::Counter narrow(counter.prefix_, counter.value_);
                Narrower<>(schedule_).ctrTail(narrow, in, out, blocks);
                counter.value_ += static_cast<std::uint32_t>(blocks);
                return;
            }
        }
        ctrBatch<true, false>(counter, in, out, blocks, nullptr);
    }

private:
    static constexpr std::size_t kVectorBytes = 16 * Ops::kBlocksPerVector;
    static constexpr std::size_t kBatchBytes = kLanes * modes::kBlockBytes;
    static constexpr bool kHasNarrower = requires { typename Ops::Narrower; };
    // Prepared keys pay where a key word can be a broadcast operand of a
    // three-input XOR (AVX-512). With two-input XORs and a broadcast
    // instruction per key word a round costs the same either way, and
    // the preparing would be lost.
    static constexpr bool kPreparedRuns = requires { requires Ops::kBroadcastOperands; };
    // Measured: preparing the keys costs a run more than one batch saves
    // on them, less than two save.
    static constexpr std::size_t kPreparedKeysFromBatches = 2;

    // The runs on prepared keys, out of line, the keys in their frame: the
    // calls of a batch or two keep their code and stack as they were.
    template <bool kDecrypt>
    [[gnu::noinline]] void ecbPrepared(const std::uint8_t* in, std::uint8_t* out,
                                       std::size_t batches) const {
        PreparedKeys<Groups> keys;
        prepareAbsorbedKeys<Groups, kDecrypt>(schedule_, keys.words);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            ecbBatch<kDecrypt, false, true>(in, out, kLanes, keys.words);
    }
    [[gnu::noinline]] void cbcDecryptPrepared(std::uint8_t* chain, const std::uint8_t* in,
                                              std::uint8_t* out, std::size_t batches) const {
        PreparedKeys<Groups> keys;
        prepareAbsorbedKeys<Groups, true>(schedule_, keys.words);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            cbcDecryptBatch<false, true>(chain, in, out, kLanes, keys.words);
    }
    [[gnu::noinline]] void ctrPrepared(Counter& counter, const std::uint8_t* in, std::uint8_t* out,
                                       std::size_t batches) const {
        PreparedKeys<Groups> keys;
        prepareAbsorbedKeys<Groups, false>(schedule_, keys.words);
        for (; batches != 0; --batches, in += kBatchBytes, out += kBatchBytes)
            ctrBatch<false, true>(counter, in, out, kLanes, keys.words);
    }

    // The cipher on Ops::Narrower (a template, so that Ops without one
    // never name it).
    template <class O = Ops>
    using Narrower = ByteSlicedCamellia<typename O::Narrower, Groups>;

    // Vector r of a batch of `blocks` blocks at p (all kLanes unless
    // kPartial): whole, its first blocks only, or, past the blocks, zero
    // and never touched in memory.
    template <bool kPartial>
    [[gnu::always_inline]] static Vec loadVector(const std::uint8_t* p, int r, std::size_t blocks) {
        if constexpr (kPartial) {
            const std::size_t first = static_cast<std::size_t>(r) * Ops::kBlocksPerVector;
            if (first + Ops::kBlocksPerVector > blocks)
                return first < blocks ? Ops::loadBlocks(p + r * kVectorBytes, blocks - first)
                                      : Vec{};
        }
        return Ops::load(p + r * kVectorBytes);
    }
    template <bool kPartial>
    [[gnu::always_inline]] static void storeVector(std::uint8_t* p, int r, Vec v,
                                                   std::size_t blocks) {
        if constexpr (kPartial) {
            const std::size_t first = static_cast<std::size_t>(r) * Ops::kBlocksPerVector;
            if (first + Ops::kBlocksPerVector > blocks) {
                if (first < blocks) Ops::storeBlocks(p + r * kVectorBytes, v, blocks - first);
                return;
            }
        }
        Ops::store(p + r * kVectorBytes, v);
    }

    template <bool kPartial>
    [[gnu::always_inline]] static void loadGroup(const std::uint8_t* in, Vec (&x)[16],
                                                 std::size_t blocks) {
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) x[r] = loadVector<kPartial>(in, r, blocks);
        transposeLanes<Ops>(x);
    }

    // E or D on the planes of a batch, on the schedule or on prepared
    // keys.
    template <bool kDecrypt, bool kPrepared, bool kFromSecondRound = false>
    [[gnu::always_inline]] void cipherPlanes(Vec (&x)[16], const std::uint32_t* keys) const {
        if constexpr (kPrepared)
            AbsorbedKeyPlanes<Ops, Groups>::template cipher<kFromSecondRound>(hideKeys(keys), x);
        else if constexpr (kDecrypt)
            decryptPlanes(x);
        else
            encryptPlanes<kFromSecondRound>(x);
    }

    template <bool kDecrypt, bool kPartial, bool kPrepared>
    [[gnu::always_inline]] void ecbBatch(const std::uint8_t* in, std::uint8_t* out,
                                         std::size_t blocks, const std::uint32_t* keys) const {
        hideSchedule();
        Vec x[16];
        loadGroup<kPartial>(in, x, blocks);
        cipherPlanes<kDecrypt, kPrepared>(x, keys);
        transposeLanes<Ops>(x);
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) storeVector<kPartial>(out, r, x[r], blocks);
    }

    // Each output vector is XORed with the ciphertext one block before it,
    // read from `in` just before the vector is stored; going from the last
    // vector to the first, that ciphertext is still intact when out is in.
    template <bool kPartial, bool kPrepared>
    [[gnu::always_inline]] void cbcDecryptBatch(std::uint8_t* chain, const std::uint8_t* in,
                                                std::uint8_t* out, std::size_t blocks,
                                                const std::uint32_t* keys) const {
        hideSchedule();
        std::uint8_t nextChain[modes::kBlockBytes];
        std::memcpy(nextChain, in + (blocks - 1) * modes::kBlockBytes, modes::kBlockBytes);
        Vec x[16];
        loadGroup<kPartial>(in, x, blocks);
        cipherPlanes<true, kPrepared>(x, keys);
        transposeLanes<Ops>(x);
#pragma GCC unroll 16
        for (int r = 15; r > 0; --r) {
            const Vec previous = loadVector<kPartial>(in - modes::kBlockBytes, r, blocks);
            storeVector<kPartial>(out, r, Ops::bitXor(x[r], previous), blocks);
        }
        // withLeadingBlock reads a whole vector at in; a batch shorter than
        // that gives it a copy.
        const std::uint8_t* first = in;
        std::uint8_t shortFirst[kVectorBytes] = {};
        if (kPartial && blocks < Ops::kBlocksPerVector) {
            std::memcpy(shortFirst, in, blocks * modes::kBlockBytes);
            first = shortFirst;
        }
        storeVector<kPartial>(out, 0, Ops::bitXor(x[0], Ops::withLeadingBlock(chain, first)),
                              blocks);
        std::memcpy(chain, nextChain, modes::kBlockBytes);
    }

    // The first eight bytes of every counter block are the same, so the
    // whitened left half and the F-function of the first round are too:
    // they are computed once per batch on one block, and the planes enter
    // the second round. The counter moves on by the blocks taken.
    template <bool kPartial, bool kPrepared>
    [[gnu::always_inline]] void ctrBatch(Counter& counter, const std::uint8_t* in,
                                         std::uint8_t* out, std::size_t blocks,
                                         const std::uint32_t* keys) const {
        hideSchedule();
        if (!counter.haveFirstRound_) {
            std::uint8_t* first = counter.firstRound_;
            std::memcpy(first, counter.prefix_, 12);
            const std::uint64_t left = loadHalf(first) ^ loadHalf(schedule_);
            const std::uint64_t right = loadHalf(first + 8) ^ loadHalf(schedule_ + 8);
            const std::uint64_t k1 = loadHalf(schedule_ + 16), k2 = loadHalf(schedule_ + 24);
            const std::uint64_t afterF = Ops::Round::fXor(Ops::Round::context(), left ^ k1, right);
            storeHalf(first, left);
            storeHalf(first + 8, afterF);
            storeHalf(counter.keyedFirstRound_, left ^ k1);
            storeHalf(counter.keyedFirstRound_ + 8, afterF ^ k2);
            counter.haveFirstRound_ = true;
        }
        // Read from memory in every batch (the empty asm hides where the
        // pointer comes from), not hoisted into registers and spilled.
        const std::uint8_t* afterFirstRound =
            kPrepared ? counter.keyedFirstRound_ : counter.firstRound_;
#if defined(__GNUC__)
        __asm__ volatile("" : "+r"(afterFirstRound));
#endif
        Vec x[16];
#pragma GCC unroll 16
        for (int j = 0; j < 16; ++j) x[j] = Ops::splat(afterFirstRound[j]);
        Vec counterBytes[4];
        counterPlanes(counter.value_ + 1, counterBytes);
        counter.value_ += static_cast<std::uint32_t>(blocks);
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) x[12 + j] = Ops::bitXor(x[12 + j], counterBytes[j]);
        cipherPlanes<false, kPrepared, true>(x, keys);
        transposeLanes<Ops>(x);
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r)
            storeVector<kPartial>(out, r, Ops::bitXor(x[r], loadVector<kPartial>(in, r, blocks)),
                                  blocks);
    }

    static constexpr int kWhitening = 8 * Groups;  // kw3; kw4 follows

    // Byte j of subkey s in every byte of every lane.
    [[gnu::always_inline]] Vec key(int subkey, int j) const {
        return Ops::splat(schedule_[8 * subkey + j]);
    }

    // At the start of each batch: the empty asm hides where the schedule
    // pointer comes from, so the compiler broadcasts the subkeys inside the
    // batch instead of hoisting some out of a loop of batches into stack
    // slots that nobody wipes.
    [[gnu::always_inline]] void hideSchedule() const {
#if defined(__GNUC__)
        __asm__ volatile("" : "+r"(schedule_));
#endif
    }

    // Bytes 12 to 15 (big-endian) of the counters first + offset, for the
    // block offsets of a group. The offsets are below 256, so only the low
    // byte adds; a carry out of it reaches a higher byte only through bytes
    // that are 0xff in `first`, which is the same for every block.
    static void counterPlanes(std::uint32_t first, Vec* planes) {
        static constexpr BlockIndexPlane<Ops> kOffsets{};
        const Vec offsets = Ops::load(kOffsets.bytes);
        const Vec low = Ops::addBytes(Ops::splat(static_cast<std::uint8_t>(first)), offsets);
        // 0xff where the low byte did not wrap: low >= offset.
        const Vec noCarry = Ops::equalBytes(Ops::maxBytes(low, offsets), low);
        planes[3] = low;
        bool carries = true;
        for (int j = 2; j >= 0; --j) {
            const auto byte = static_cast<std::uint8_t>(first >> (8 * (3 - j)));
            // byte + carry = (byte + 1) + (0 or -1).
            planes[j] =
                carries ? Ops::addBytes(Ops::splat(static_cast<std::uint8_t>(byte + 1)), noCarry)
                        : Ops::splat(byte);
            carries = carries && byte == 0xff;
        }
    }

    // dst ^= F(src, subkey), eight planes each.
    [[gnu::always_inline]] void feistel(const Vec* src, Vec* dst, int subkey) const {
        Vec y[8];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) y[j] = Ops::bitXor(src[j], key(subkey, j));
        PlaneRound<Ops>::sboxes(y);
        PlaneRound<Ops>::template pInto<false>(y, dst, nullptr);
    }

    // FL on the planes of one half: the left word is planes 0-3 (byte 0 the
    // most significant), the right word planes 4-7.
    [[gnu::always_inline]] void fl(Vec* half, int subkey) const {
        Vec t[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) t[j] = Ops::bitAnd(half[j], key(subkey, j));
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[4 + j] = Ops::bitXor(half[4 + j], Ops::shiftInTopBit(t[j], t[(j + 1) % 4]));
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[j] = Ops::bitXor(half[j], Ops::bitOr(half[4 + j], key(subkey, 4 + j)));
    }

    [[gnu::always_inline]] void flInverse(Vec* half, int subkey) const {
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[j] = Ops::bitXor(half[j], Ops::bitOr(half[4 + j], key(subkey, 4 + j)));
        Vec t[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) t[j] = Ops::bitAnd(half[j], key(subkey, j));
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            half[4 + j] = Ops::bitXor(half[4 + j], Ops::shiftInTopBit(t[j], t[(j + 1) % 4]));
    }

    [[gnu::always_inline]] void whiten(Vec (&x)[16], int first) const {
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            x[j] = Ops::bitXor(x[j], key(first, j));
            x[8 + j] = Ops::bitXor(x[8 + j], key(first + 1, j));
        }
    }

    // The result (D2 ^ kw) || (D1 ^ kw'): swap the halves' planes, then
    // whiten.
    [[gnu::always_inline]] void swapAndWhiten(Vec (&x)[16], int first) const {
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) {
            const Vec d1 = x[j];
            x[j] = Ops::bitXor(x[8 + j], key(first, j));
            x[8 + j] = Ops::bitXor(d1, key(first + 1, j));
        }
    }

    // E on planes, walking the schedule from its start (as CamelliaCipher).
    // kFromSecondRound: the planes are already whitened and through the
    // first round.
    template <bool kFromSecondRound = false>
    [[gnu::always_inline]] void encryptPlanes(Vec (&x)[16]) const {
        if constexpr (!kFromSecondRound) whiten(x, 0);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            const int r = 2 + 8 * g;
#pragma GCC unroll 3
            for (int i = 0; i < 6; i += 2) {
                if (!kFromSecondRound || g != 0 || i != 0) feistel(x, x + 8, r + i);
                feistel(x + 8, x, r + i + 1);
            }
            if (g + 1 < Groups) {
                fl(x, r + 6);
                flInverse(x + 8, r + 7);
            }
        }
        swapAndWhiten(x, kWhitening);
    }

    // D on planes: the same schedule from its end.
    [[gnu::always_inline]] void decryptPlanes(Vec (&x)[16]) const {
        whiten(x, kWhitening);
#pragma GCC unroll 4
        for (int g = Groups - 1; g >= 0; --g) {
            const int r = 2 + 8 * g;
#pragma GCC unroll 3
            for (int i = 5; i > 0; i -= 2) {
                feistel(x, x + 8, r + i);
                feistel(x + 8, x, r + i - 1);
            }
            if (g > 0) {
                fl(x, r - 1);
                flInverse(x + 8, r - 2);
            }
        }
        swapAndWhiten(x, 0);
    }

    // In every batch, as hideSchedule: the prepared keys are read from
    // memory there, not hoisted out of the run into unwiped stack slots.
    [[gnu::always_inline]] static const std::uint32_t* hideKeys(const std::uint32_t* keys) {
#if defined(__GNUC__)
        __asm__ volatile("" : "+r"(keys));
#endif
        return keys;
    }

    mutable const std::uint8_t* schedule_;
    OneBlockCamellia<Groups, typename Ops::Round> single_;
};

// A byte-sliced engine for the generic table builder (routine_table.h):
// the cipher for the key size both encrypts and decrypts.
template <class Ops>
struct ByteSlicedCamelliaEngine {
    // The key expansion on the engine's one-block F-function: the same
    // bytes as camKeyExpansion, without its lookups. The vector registers
    // held the key's halves.
    struct KeySchedule {
        static constexpr std::uint32_t kMaxKeySizeCode = kCamMaxKeySizeCode;
        static constexpr std::size_t kMaxBytes = kCamExpandedKeyMaxBytes;
        static void expandAndClear(std::uint32_t keySize, const std::uint8_t* key,
                                   std::uint8_t* schedule) {
            expandCamelliaKey<typename Ops::Round>(keySize, key, schedule);
            clearVectorRegisters();
        }
        static constexpr void (*expand)(std::uint32_t keySize, const std::uint8_t* key,
                                        std::uint8_t* schedule) = expandAndClear;
    };

    template <class Mode>
    static void withEncryptor(std::uint32_t keySize, const std::uint8_t* schedule, Mode&& mode) {
        if (keySize == 0)
            mode(ByteSlicedCamellia<Ops, 3>(schedule));
        else
            mode(ByteSlicedCamellia<Ops, 4>(schedule));
    }
    template <class Mode>
    static void withDecryptor(std::uint32_t keySize, const std::uint8_t* schedule, Mode&& mode) {
        withEncryptor(keySize, schedule, mode);
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
