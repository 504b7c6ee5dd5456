// The mode layer's generic paths for ciphers that encrypt or decrypt
// several blocks at once but bring none of the optional hooks (their own
// CBC decryption of a lane group, their own counter): a test-only cipher
// that runs the table engine's blocks three at a time must give the bytes
// of the table engine block by block, for every mode and length, in place
// and into a separate buffer.
#include "block_modes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "aes_key_schedule.h"
#include "aes_table_engine.h"

namespace {

namespace modes = blockforge::modes;
using blockforge::AesTableCipher;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using Bytes = std::vector<u8>;

// Several blocks at once in both directions, nothing else.
class ThreeLaneCipher {
public:
    static constexpr std::size_t kLanes = 3;

    ThreeLaneCipher(const u8* schedule, u32 rounds) : block_(schedule, rounds) {}

    void encryptBlock(const u8* in, u8* out) const { block_.encryptBlock(in, out); }
    void decryptBlock(const u8* in, u8* out) const { block_.decryptBlock(in, out); }
    void encryptLanes(const u8* in, u8* out) const {
        for (std::size_t i = 0; i < kLanes; ++i) block_.encryptBlock(in + 16 * i, out + 16 * i);
    }
    void decryptLanes(const u8* in, u8* out) const {
        for (std::size_t i = 0; i < kLanes; ++i) block_.decryptBlock(in + 16 * i, out + 16 * i);
    }

private:
    AesTableCipher block_;
};

static_assert(modes::MultiBlockEncryptor<ThreeLaneCipher>);
static_assert(modes::MultiBlockDecryptor<ThreeLaneCipher>);
static_assert(!modes::CbcDecryptLanesCipher<ThreeLaneCipher>);
static_assert(!modes::CounterCipher<ThreeLaneCipher>);
static_assert(!modes::MultiBlockEncryptor<AesTableCipher>);

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes bytes(n);
    for (u8& b : bytes) b = static_cast<u8>(rng());
    return bytes;
}

// One mode over either cipher, in -> out.
struct ModeCall {
    const char* name;
    void (*withBlocks)(const AesTableCipher&, const Bytes& iv, const u8* in, u8* out, u32 n);
    void (*withLanes)(const ThreeLaneCipher&, const Bytes& iv, const u8* in, u8* out, u32 n);
};

template <class Cipher>
void ecbEncrypt(const Cipher& c, const Bytes&, const u8* in, u8* out, u32 n) {
    modes::ecbEncrypt(c, in, out, n);
}
template <class Cipher>
void ecbDecrypt(const Cipher& c, const Bytes&, const u8* in, u8* out, u32 n) {
    modes::ecbDecrypt(c, in, out, n);
}
template <class Cipher>
void cbcDecrypt(const Cipher& c, const Bytes& iv, const u8* in, u8* out, u32 n) {
    modes::cbcDecrypt(c, iv.data(), in, out, n);
}
template <class Cipher>
void ctr(const Cipher& c, const Bytes& iv, const u8* in, u8* out, u32 n) {
    modes::ctrCrypt(c, iv.data(), iv.data() + 8, in, out, n, 0xFFFFFFFAu);
}

const ModeCall kModes[] = {
    {"ECB encryption", ecbEncrypt<AesTableCipher>, ecbEncrypt<ThreeLaneCipher>},
    {"ECB decryption", ecbDecrypt<AesTableCipher>, ecbDecrypt<ThreeLaneCipher>},
    {"CBC decryption", cbcDecrypt<AesTableCipher>, cbcDecrypt<ThreeLaneCipher>},
    {"CTR", ctr<AesTableCipher>, ctr<ThreeLaneCipher>},
};

TEST(BlockModes, LaneGroupsWithoutHooksEqualOneBlockAtATime) {
    std::mt19937 rng(7);
    const Bytes key = randomBytes(rng, 32), iv = randomBytes(rng, 16);
    u8 schedule[240];
    blockforge::aesKeyExpansion(4, key.data(), schedule);
    const AesTableCipher blocks(schedule, 14);
    const ThreeLaneCipher lanes(schedule, 14);
    for (const ModeCall& mode : kModes) {
        for (u32 length = 0; length <= 200; ++length) {
            SCOPED_TRACE(std::string(mode.name) + " length " + std::to_string(length));
            const Bytes input = randomBytes(rng, length);
            Bytes expected(length, 0x5c), separate(length, 0x5c), inPlace = input;
            mode.withBlocks(blocks, iv, input.data(), expected.data(), length);
            mode.withLanes(lanes, iv, input.data(), separate.data(), length);
            mode.withLanes(lanes, iv, inPlace.data(), inPlace.data(), length);
            ASSERT_EQ(separate, expected);
            // ECB leaves a partial final block alone: in place it keeps the
            // input there, where the separate buffer kept its filler.
            if (mode.withBlocks == ecbEncrypt<AesTableCipher> ||
                mode.withBlocks == ecbDecrypt<AesTableCipher>)
                for (std::size_t i = length / 16 * 16; i < length; ++i) expected[i] = input[i];
            ASSERT_EQ(inPlace, expected);
        }
    }
}

}  // namespace
