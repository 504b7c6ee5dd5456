#include "aes_table_engine.h"

#include <cstring>

#include "aes_routine_table.h"
#include "gf256.h"

namespace blockforge {

namespace {

using namespace gf256;

// One round on one column c of the state s, written to t. Forward: row k
// takes the S-box value of row k, column (c + k) mod 4 (SubBytes and
// ShiftRows), then MixColumns and the round key. Each S-box value is looked
// up once and used straight away.
inline void encryptColumn(const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* roundKey,
                          int c) {
    const std::uint8_t a0 = kSbox[s[4 * c]];
    const std::uint8_t a1 = kSbox[s[(4 * c + 5) & 15]];
    const std::uint8_t a2 = kSbox[s[(4 * c + 10) & 15]];
    const std::uint8_t a3 = kSbox[s[(4 * c + 15) & 15]];
    t[4 * c] = kTimes2[a0] ^ kTimes3[a1] ^ a2 ^ a3 ^ roundKey[4 * c];
    t[4 * c + 1] = a0 ^ kTimes2[a1] ^ kTimes3[a2] ^ a3 ^ roundKey[4 * c + 1];
    t[4 * c + 2] = a0 ^ a1 ^ kTimes2[a2] ^ kTimes3[a3] ^ roundKey[4 * c + 2];
    t[4 * c + 3] = kTimes3[a0] ^ a1 ^ a2 ^ kTimes2[a3] ^ roundKey[4 * c + 3];
}

// Last forward round on one column: SubBytes, ShiftRows, round key.
inline void encryptLastColumn(const std::uint8_t* s, std::uint8_t* out,
                              const std::uint8_t* roundKey, int c) {
    for (int k = 0; k < 4; ++k)
        out[4 * c + k] = kSbox[s[(4 * c + 5 * k) & 15]] ^ roundKey[4 * c + k];
}

// Inverse: row k takes the inverse S-box value of row k, column (c - k)
// mod 4 (InvShiftRows and InvSubBytes), then the round key, then
// InvMixColumns.
inline void decryptColumn(const std::uint8_t* s, std::uint8_t* t, const std::uint8_t* roundKey,
                          int c) {
    const std::uint8_t a0 = kInverseSbox[s[4 * c]] ^ roundKey[4 * c];
    const std::uint8_t a1 = kInverseSbox[s[(4 * c + 13) & 15]] ^ roundKey[4 * c + 1];
    const std::uint8_t a2 = kInverseSbox[s[(4 * c + 10) & 15]] ^ roundKey[4 * c + 2];
    const std::uint8_t a3 = kInverseSbox[s[(4 * c + 7) & 15]] ^ roundKey[4 * c + 3];
    t[4 * c] = kTimes14[a0] ^ kTimes11[a1] ^ kTimes13[a2] ^ kTimes9[a3];
    t[4 * c + 1] = kTimes9[a0] ^ kTimes14[a1] ^ kTimes11[a2] ^ kTimes13[a3];
    t[4 * c + 2] = kTimes13[a0] ^ kTimes9[a1] ^ kTimes14[a2] ^ kTimes11[a3];
    t[4 * c + 3] = kTimes11[a0] ^ kTimes13[a1] ^ kTimes9[a2] ^ kTimes14[a3];
}

// Last inverse round on one column: InvShiftRows, InvSubBytes, round key 0.
inline void decryptLastColumn(const std::uint8_t* s, std::uint8_t* out,
                              const std::uint8_t* roundKey, int c) {
    for (int k = 0; k < 4; ++k)
        out[4 * c + k] = kInverseSbox[s[(4 * c + 13 * k) & 15]] ^ roundKey[4 * c + k];
}

}  // namespace

// The state moves between two local 16-byte buffers, one full round per
// pass, so every byte is loaded and stored once per round.
void AesTableCipher::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    std::uint8_t state[16];
    std::uint8_t next[16];
    for (int j = 0; j < 16; ++j) state[j] = in[j] ^ roundKeys_[j];
    const std::uint8_t* roundKey = roundKeys_ + 16;
    for (std::uint32_t r = 1; r < rounds_; ++r, roundKey += 16) {
        for (int c = 0; c < 4; ++c) encryptColumn(state, next, roundKey, c);
        std::memcpy(state, next, 16);
    }
    for (int c = 0; c < 4; ++c) encryptLastColumn(state, next, roundKey, c);
    std::memcpy(out, next, 16);
}

void AesTableCipher::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
    std::uint8_t state[16];
    std::uint8_t next[16];
    const std::uint8_t* roundKey = roundKeys_ + 16 * rounds_;
    for (int j = 0; j < 16; ++j) state[j] = in[j] ^ roundKey[j];
    for (roundKey -= 16; roundKey != roundKeys_; roundKey -= 16) {
        for (int c = 0; c < 4; ++c) decryptColumn(state, next, roundKey, c);
        std::memcpy(state, next, 16);
    }
    for (int c = 0; c < 4; ++c) decryptLastColumn(state, next, roundKeys_, c);
    std::memcpy(out, next, 16);
}

constinit const AesRoutineTable kAesTableRoutines =
    ModeRoutines<AesEngine<AesTableCipher, AesTableCipher>>::table;

}  // namespace blockforge
