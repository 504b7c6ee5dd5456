// The Camellia block cipher (RFC 3713) over a CamExpandedKey, one 16-byte
// block at a time. The halves D1 (bytes 0-7) and D2 (bytes 8-15) stay in
// uint64 registers in memory byte order from load to store: each round is
// one F-function (eight table lookups and XORs), and only FL's one-bit
// rotation takes its 32-bit words as numbers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "camellia_key_schedule.h"
#include "isa_namespace.h"

namespace blockforge::camellia {
// Compiled into the vector Camellia engines too; see isa_namespace.h.
inline namespace BLOCKFORGE_ISA_NAMESPACE {

// FL and FL^-1 on a half held in memory order: the low 32 bits of the word
// are the standard's left word x1, the high 32 bits its right word x2. AND,
// OR and XOR work bytewise in any order; the rotation needs the big-endian
// value, hence the byte swaps around it.
inline std::uint32_t rotateLeftOneBigEndian(std::uint32_t v) {
    return __builtin_bswap32(std::rotl(__builtin_bswap32(v), 1));
}

inline std::uint64_t camFL(std::uint64_t x, std::uint64_t k) {
    std::uint32_t x1 = static_cast<std::uint32_t>(x), x2 = static_cast<std::uint32_t>(x >> 32);
    const std::uint32_t k1 = static_cast<std::uint32_t>(k),
                        k2 = static_cast<std::uint32_t>(k >> 32);
    x2 ^= rotateLeftOneBigEndian(x1 & k1);
    x1 ^= x2 | k2;
    return std::uint64_t{x2} << 32 | x1;
}

inline std::uint64_t camFLInverse(std::uint64_t y, std::uint64_t k) {
    std::uint32_t y1 = static_cast<std::uint32_t>(y), y2 = static_cast<std::uint32_t>(y >> 32);
    const std::uint32_t k1 = static_cast<std::uint32_t>(k),
                        k2 = static_cast<std::uint32_t>(k >> 32);
    y1 ^= y2 | k2;
    y2 ^= rotateLeftOneBigEndian(y1 & k1);
    return std::uint64_t{y2} << 32 | y1;
}

// The F-function through the eight lookup tables (CamSpTable), indexed by
// key and data, so its timing may depend on them; in the form the key
// expansion takes its round function (camellia_key_expansion.h, where the
// vector engines pass theirs, camellia_one_block.h):
//   using Context;  static Context context();  // what it keeps at hand
//   static std::uint64_t fXor(Context, std::uint64_t z, std::uint64_t other);
// computes other ^ F(X, K) from z = X ^ K.
struct TableRound {
    using Context = const SpTables&;
    // The tables' address, as one register. A 32-bit position-independent
    // build otherwise forms it from the GOT pointer and an offset, and runs
    // short of registers in every round.
    static Context context() {
        const SpTables* base = &CamSpTable;
#if defined(__GNUC__) && defined(__i386__)
        asm("" : "+r"(base));
#endif
        return *base;
    }
    static std::uint64_t fXor(Context tables, std::uint64_t z, std::uint64_t other) {
        return camFXor(z, other, tables);
    }
};

// Groups is the number of six-round groups: 3 for 128-bit keys (18 rounds),
// 4 for 192- and 256-bit keys (24 rounds). The schedule holds kw1, kw2, then
// per group six round keys followed (except after the last) by an FL pair,
// then kw3, kw4.
template <int Groups>
class CamelliaCipher {
public:
    explicit CamelliaCipher(const std::uint8_t* expandedKey) : k_(expandedKey) {}

    // E: walks the schedule from its start. in may equal out.
    void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        const std::uint8_t* const k = schedule();
        std::uint64_t d1 = loadHalf(in) ^ key(k, 0);
        std::uint64_t d2 = loadHalf(in + 8) ^ key(k, 1);
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            const int r = 2 + 8 * g;  // first round key of the group
            sixRounds<+1>(k, d1, d2, r);
            if (g + 1 < Groups) {
                d1 = camFL(d1, key(k, r + 6));
                d2 = camFLInverse(d2, key(k, r + 7));
            }
        }
        storeHalf(out, d2 ^ key(k, kWhitening));
        storeHalf(out + 8, d1 ^ key(k, kWhitening + 1));
    }

    // D: the same schedule walked from its end. in may equal out.
    void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
        const std::uint8_t* const k = schedule();
        std::uint64_t d1 = loadHalf(in) ^ key(k, kWhitening);
        std::uint64_t d2 = loadHalf(in + 8) ^ key(k, kWhitening + 1);
#pragma GCC unroll 4
        for (int g = Groups - 1; g >= 0; --g) {
            const int r = 2 + 8 * g;
            sixRounds<-1>(k, d1, d2, r + 5);
            if (g > 0) {
                d1 = camFL(d1, key(k, r - 1));
                d2 = camFLInverse(d2, key(k, r - 2));
            }
        }
        storeHalf(out, d2 ^ key(k, 0));
        storeHalf(out + 8, d1 ^ key(k, 1));
    }

private:
    // Index of kw3; kw4 follows it.
    static constexpr int kWhitening = 8 * Groups;

    static std::uint64_t key(const std::uint8_t* k, int index) { return loadHalf(k + 8 * index); }
    // The schedule, its address hidden anew for every block: the subkeys
    // are then loaded where the rounds use them. Otherwise a mode's block
    // loop hoists them out, into more registers than there are, and spills
    // them, in pairs, to stack slots that nobody wipes.
    const std::uint8_t* schedule() const {
        const std::uint8_t* k = k_;
#if defined(__GNUC__)
        asm volatile("" : "+r"(k));
#endif
        return k;
    }

    // Six Feistel rounds, D2 ^= F(D1, k), D1 ^= F(D2, k'), ..., with the
    // round keys at first, first + Step, ... The value carried from round to
    // round is the next round's F input already XORed with its key: the key
    // and the untouched half are combined off the critical path, so each
    // round costs the lookups and their XOR tree only.
    template <int Step>
    static void sixRounds(const std::uint8_t* k, std::uint64_t& d1, std::uint64_t& d2, int first) {
        const SpTables& tables = TableRound::context();
        std::uint64_t z = d1 ^ key(k, first);  // F input of the coming round
        std::uint64_t other = d2;              // the half that round changes
#pragma GCC unroll 6
        for (int i = 0; i < 5; ++i) {
            const int round = first + Step * i;
            const std::uint64_t next = camFXor(z, other ^ key(k, round + Step), tables);
            other = z ^ key(k, round);  // this round's input half, plain again
            z = next;
        }
        // Sixth round: its output half is wanted plain, not keyed.
        d1 = camFXor(z, other, tables);
        d2 = z ^ key(k, first + 5 * Step);
    }

    const std::uint8_t* k_;
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
