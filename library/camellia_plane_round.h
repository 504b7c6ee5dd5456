// The F-function's S-boxes and P-function on the planes of byte-sliced
// Camellia (camellia_byte_sliced.h), shared by its rounds on the schedule
// and on prepared keys (camellia_absorbed_keys.h).
//
// Included only by files compiled for AVX2 (each with its own
// BLOCKFORGE_ISA_NAMESPACE).
#pragma once

#include <cstdint>

#include "isa_namespace.h"

namespace blockforge::camellia {
inline namespace BLOCKFORGE_ISA_NAMESPACE {

template <class Ops>
struct PlaneRound {
    using Vec = typename Ops::Vec;

    // SBOX1 to SBOX4 on the eight planes of one half, in place.
    [[gnu::always_inline]] static void sboxes(Vec (&y)[8]) {
        y[0] = Ops::template sbox<1>(y[0]);
        y[1] = Ops::template sbox<2>(y[1]);
        y[2] = Ops::template sbox<3>(y[2]);
        y[3] = Ops::template sbox<4>(y[3]);
        y[4] = Ops::template sbox<2>(y[4]);
        y[5] = Ops::template sbox<3>(y[5]);
        y[6] = Ops::template sbox<4>(y[6]);
        y[7] = Ops::template sbox<1>(y[7]);
    }

    // dst ^= P(y). With L = y1 ^ y2 ^ y3 ^ y4 and R = y5 ^ ... ^ y8
    // (standard numbering), for i = 1..4 and y(i+1) taken in 1..4:
    //   z(i+4) = y(i) ^ y(i+1) ^ y(i+4) ^ R,
    //   z(i)   = y(i+1) ^ y(i+4) ^ L ^ R.
    // Written as three-input XORs (one instruction on AVX-512); L and R
    // start with a two-input XOR, so that no S-box output needs a copy
    // (VPTERNLOG overwrites an operand). kCorrected: dst also takes the
    // correction c of camellia_absorbed_keys.h, from key words: c(i) at
    // correction[i] rides on the term z(i) and z(i+4) share, c(i) ^ c(i+4)
    // at correction[8 + i] on z(i+4), in XORs that are there anyway.
    template <bool kCorrected>
    [[gnu::always_inline]] static void pInto(const Vec (&y)[8], Vec* dst,
                                             const std::uint32_t* correction) {
        const Vec left = Ops::xor3(Ops::bitXor(y[0], y[1]), y[2], y[3]);
        const Vec right = Ops::xor3(Ops::bitXor(y[4], y[5]), y[6], y[7]);
        const Vec both = Ops::bitXor(left, right);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            Vec shared, upper;
            if constexpr (kCorrected) {
                shared = Ops::xor3(y[i + 4], y[(i + 1) % 4], Ops::splatWord(correction[i]));
                upper = Ops::xor3(Ops::xor3(dst[i + 4], shared, y[i]), right,
                                  Ops::splatWord(correction[8 + i]));
            } else {
                shared = Ops::bitXor(y[i + 4], y[(i + 1) % 4]);
                upper = Ops::bitXor(Ops::xor3(dst[i + 4], shared, y[i]), right);
            }
            dst[i + 4] = upper;
            dst[i] = Ops::xor3(dst[i], shared, both);
        }
    }
};

}  // namespace BLOCKFORGE_ISA_NAMESPACE
}  // namespace blockforge::camellia
