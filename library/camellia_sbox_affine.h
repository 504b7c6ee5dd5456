// Camellia's S-boxes as AES-field inversions between affine maps, for the
// byte-sliced engines:
//   SBOX1(x) = Post(inv(Pre(x))),  inv the inverse in GF(2^8) modulo
//   x^8 + x^4 + x^3 + x + 1 (0 maps to 0), the field of AES and of GFNI.
// SBOX2 and SBOX3 rotate SBOX1's output and SBOX4 rotates its input, so
// their maps are Pre and Post with a rotation folded in.
//
// The two maps come from tools/derive_camellia_affine.cpp, which finds them
// from SBOX1 alone; the static_asserts at the end check every value of all
// four S-boxes through each form the engines use:
//  - GFNI: GF2P8AFFINEQB with Pre, then GF2P8AFFINEINVQB with Post (the
//    instruction's matrix and constant encodings);
//  - AES instructions: the pre-map, then AESENCLAST's SubBytes (inversion
//    followed by the AES affine map), then a post-map that undoes the AES
//    affine map before applying Post; each map as two 16-entry nibble tables
//    for PSHUFB.
// Everything here is evaluated at compile time only: each result initialises
// a constexpr variable, so no code of it lands in any object file. (The
// functions are constexpr rather than consteval because clang 14, which
// builds the fuzz targets, rejects consteval calls that depend on a template
// parameter.)
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "camellia_tables.h"
#include "gf256.h"

namespace blockforge::camellia::sbox_affine {

// A map on bytes as the images of bits 0 to 7, plus a constant XORed last.
struct AffineMap {
    std::array<std::uint8_t, 8> columns;
    std::uint8_t constant;
};

// SBOX1(x) = Post(inv(Pre(x))), as derived by the tool.
inline constexpr AffineMap kPre = {{0x01, 0x19, 0xb1, 0xab, 0xa7, 0x93, 0x61, 0xd9}, 0x08};
inline constexpr AffineMap kPost = {{0xf1, 0xbb, 0x8e, 0x09, 0xfa, 0xd7, 0x21, 0xe1}, 0x6e};

constexpr std::uint8_t apply(const AffineMap& map, std::uint8_t x) {
    std::uint8_t y = map.constant;
    for (int bit = 0; bit < 8; ++bit)
        if ((x >> bit) & 1) y ^= map.columns[bit];
    return y;
}

constexpr std::uint8_t rotl(std::uint8_t v, int n) {
    return static_cast<std::uint8_t>((v << n) | (v >> (8 - n)));
}

// Pre for S-box `number` (1 to 4): SBOX4 first rotates its input left by one.
constexpr AffineMap preMap(int number) {
    AffineMap map = kPre;
    if (number == 4)
        for (int bit = 0; bit < 8; ++bit) map.columns[bit] = kPre.columns[(bit + 1) % 8];
    return map;
}

// Post for S-box `number`: SBOX2 rotates SBOX1's output left by one, SBOX3
// right by one.
constexpr AffineMap postMap(int number) {
    const int rotation = number == 2 ? 1 : number == 3 ? 7 : 0;
    AffineMap map = kPost;
    for (auto& column : map.columns) column = rotl(column, rotation);
    map.constant = rotl(kPost.constant, rotation);
    return map;
}

// GF2P8AFFINEQB's matrix operand: byte 7 - i of the 64-bit value holds the
// bits of the input that output bit i is the parity of.
constexpr std::uint64_t gfniMatrix(const AffineMap& map) {
    std::uint64_t matrix = 0;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t row = 0;
        for (int j = 0; j < 8; ++j)
            if ((map.columns[j] >> i) & 1) row |= std::uint64_t{1} << j;
        matrix |= row << (8 * (7 - i));
    }
    return matrix;
}

// The instructions as documented, on one byte.
constexpr std::uint8_t gf2p8affine(std::uint8_t x, std::uint64_t matrix, std::uint8_t constant) {
    std::uint8_t y = 0;
    for (int i = 0; i < 8; ++i) {
        const auto row = static_cast<std::uint8_t>(matrix >> (8 * (7 - i)));
        if (std::popcount(static_cast<unsigned>(row & x)) & 1)
            y |= static_cast<std::uint8_t>(1 << i);
    }
    return y ^ constant;
}
constexpr std::uint8_t gf2p8affineInverse(std::uint8_t x, std::uint64_t matrix,
                                          std::uint8_t constant) {
    return gf2p8affine(gf256::inverse(x), matrix, constant);
}

// The operands of the two GFNI instructions for one S-box.
struct GfniSbox {
    std::uint64_t preMatrix;
    std::uint8_t preConstant;
    std::uint64_t postMatrix;
    std::uint8_t postConstant;
};

constexpr GfniSbox gfniSbox(int number) {
    const AffineMap pre = preMap(number), post = postMap(number);
    return {gfniMatrix(pre), pre.constant, gfniMatrix(post), post.constant};
}

// An affine map as two PSHUFB tables: map(x) = low[x & 15] ^ high[x >> 4].
struct NibbleTables {
    std::array<std::uint8_t, 16> low, high;
};

constexpr NibbleTables nibbleTables(const AffineMap& map) {
    NibbleTables tables{};
    AffineMap linear = map;
    linear.constant = 0;
    for (int n = 0; n < 16; ++n) {
        tables.low[n] = apply(map, static_cast<std::uint8_t>(n));
        tables.high[n] = apply(linear, static_cast<std::uint8_t>(n << 4));
    }
    return tables;
}

// AESENCLAST's SubBytes is A(inv(x)) ^ 0x63 with the AES linear map A. The
// post-map for the AES route is Post(A^-1(s ^ 0x63)), as one affine map.
constexpr AffineMap aesPostMap(int number) {
    const AffineMap post = postMap(number);
    // A^-1(v ^ 0x63) = inv(InvSubBytes(v)) for every byte v.
    auto undoAesAffine = [](std::uint8_t v) { return gf256::inverse(gf256::kInverseSbox[v]); };
    AffineMap map{};
    AffineMap linearPost = post;
    linearPost.constant = 0;
    for (int bit = 0; bit < 8; ++bit)
        map.columns[bit] =
            apply(linearPost, undoAesAffine(static_cast<std::uint8_t>((1 << bit) ^ 0x63)) ^
                                  undoAesAffine(0x63));
    map.constant = apply(post, undoAesAffine(0));
    return map;
}

struct AesSbox {
    NibbleTables pre, post;
};

constexpr AesSbox aesSbox(int number) {
    return {nibbleTables(preMap(number)), nibbleTables(aesPostMap(number))};
}

constexpr std::uint8_t lookup(const NibbleTables& tables, std::uint8_t x) {
    return tables.low[x & 15] ^ tables.high[x >> 4];
}

constexpr bool gfniFormMatches(int number) {
    const GfniSbox s = gfniSbox(number);
    for (int x = 0; x < 256; ++x) {
        const auto v = static_cast<std::uint8_t>(x);
        const std::uint8_t pre = gf2p8affine(v, s.preMatrix, s.preConstant);
        if (gf2p8affineInverse(pre, s.postMatrix, s.postConstant) != sbox(number, v)) return false;
    }
    return true;
}

constexpr bool aesFormMatches(int number) {
    const AesSbox s = aesSbox(number);
    for (int x = 0; x < 256; ++x) {
        const auto v = static_cast<std::uint8_t>(x);
        const std::uint8_t subBytes = gf256::kSbox[lookup(s.pre, v)];
        if (lookup(s.post, subBytes) != sbox(number, v)) return false;
    }
    return true;
}

static_assert(gfniFormMatches(1) && gfniFormMatches(2) && gfniFormMatches(3) && gfniFormMatches(4));
static_assert(aesFormMatches(1) && aesFormMatches(2) && aesFormMatches(3) && aesFormMatches(4));

}  // namespace blockforge::camellia::sbox_affine
