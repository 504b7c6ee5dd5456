// Finds affine maps A and B with SBOX1(x) = B(inv(A(x))) for every byte x,
// where inv is inversion in the AES field GF(2^8) mod x^8 + x^4 + x^3 + x + 1
// (0 maps to 0). Camellia's S-box is an inversion in another representation
// of GF(2^8) between two affine maps, and all representations are linearly
// isomorphic, so such A and B exist. The byte-sliced Camellia engines compute
// the S-boxes this way, on GF2P8AFFINE(INV)QB or on AESENCLAST.
//
// Method (guess and propagate): guess x0 with A(x0) = 0; then
// T(x) = SBOX1(x ^ x0) ^ SBOX1(x0) = Lb(inv(La(x))) with La, Lb linear.
// inv(l * y) = inv(l) * inv(y), so La may be scaled to La(1) = 1; guess
// La(2), and every known value of one map then fixes values of the other:
//   La(x) = y  gives  Lb(inv(y)) = T(x),
//   Lb(u) = v  gives  La(T^-1(v)) = inv(u),
// each closed under XOR, until both maps are known on all 256 bytes or a
// contradiction rules the guess out.
//
// Prints the maps as the eight column bytes (images of bits 0 to 7) and the
// constants, in the lines that library/camellia_sbox_affine.h holds; a test
// checks that the header has them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "camellia_tables.h"
#include "gf256.h"

namespace {

using blockforge::camellia::kSbox1;

// A linear map known on a subspace: the values on every point of the span
// of the pairs added so far.
struct PartialLinearMap {
    std::array<int, 256> value;
    int known = 0;

    PartialLinearMap() {
        value.fill(-1);
        value[0] = 0;
        known = 1;
    }

    // False on a contradiction. Sets `grew` when the known span doubled.
    bool add(int x, int y, bool& grew) {
        if (value[x] >= 0) return value[x] == y;
        for (int z = 0; z < 256; ++z)
            if (value[z] >= 0 && value[z ^ x] < 0) value[z ^ x] = value[z] ^ y;
        known *= 2;
        grew = true;
        return true;
    }
};

struct Decomposition {
    std::array<std::uint8_t, 8> aColumns, bColumns;
    std::uint8_t aConstant, bConstant;
};

std::optional<Decomposition> tryGuess(int x0, int guess) {
    std::array<int, 256> t{}, tInverse{};
    for (int x = 0; x < 256; ++x) t[x] = kSbox1[x ^ x0] ^ kSbox1[x0];
    for (int x = 0; x < 256; ++x) tInverse[t[x]] = x;
    auto inv = [](int v) { return blockforge::gf256::inverse(static_cast<std::uint8_t>(v)); };

    PartialLinearMap la, lb;
    bool grew = false;
    if (!la.add(1, 1, grew) || !la.add(2, guess, grew)) return std::nullopt;
    for (grew = true; grew;) {
        grew = false;
        for (int x = 0; x < 256; ++x)
            if (la.value[x] >= 0 && !lb.add(inv(la.value[x]), t[x], grew)) return std::nullopt;
        for (int u = 0; u < 256; ++u)
            if (lb.value[u] >= 0 && !la.add(tInverse[lb.value[u]], inv(u), grew))
                return std::nullopt;
    }
    if (la.known != 256 || lb.known != 256) return std::nullopt;
    for (int x = 0; x < 256; ++x)
        if (lb.value[inv(la.value[x])] != t[x]) return std::nullopt;

    // SBOX1(x) = Lb(inv(La(x) ^ La(x0))) ^ SBOX1(x0).
    Decomposition d{};
    for (int bit = 0; bit < 8; ++bit) {
        d.aColumns[bit] = static_cast<std::uint8_t>(la.value[1 << bit]);
        d.bColumns[bit] = static_cast<std::uint8_t>(lb.value[1 << bit]);
    }
    d.aConstant = static_cast<std::uint8_t>(la.value[x0]);
    d.bConstant = kSbox1[x0];
    return d;
}

// One line as library/camellia_sbox_affine.h holds it.
void printMap(const char* name, const std::array<std::uint8_t, 8>& columns, std::uint8_t constant) {
    std::printf("inline constexpr AffineMap %s = {{", name);
    for (int bit = 0; bit < 8; ++bit) std::printf("%s0x%02x", bit ? ", " : "", columns[bit]);
    std::printf("}, 0x%02x};\n", constant);
}

}  // namespace

int main() {
    for (int x0 = 0; x0 < 256; ++x0) {
        for (int guess = 2; guess < 256; ++guess) {
            if (const auto d = tryGuess(x0, guess)) {
                printMap("kPre", d->aColumns, d->aConstant);
                printMap("kPost", d->bColumns, d->bConstant);
                return 0;
            }
        }
    }
    std::fprintf(stderr, "no affine decomposition found\n");
    return 1;
}
