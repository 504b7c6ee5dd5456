// The Camellia mode exports at their edges: zero and partial lengths, the
// residual-block tail, CBC-MAC padding and chaining, the CTR counter block,
// its limit and its wrap, continuing streams over several calls, argument
// checks, and several threads sharing one schedule. The block cipher itself
// is proven by the known-answer tests; E here is one ECB block.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "aes_engines.h"
#include "blockforge.h"
#include "camellia_engine.h"
#include "camellia_key_schedule.h"

namespace {

namespace cam = blockforge::camellia;
using Bytes = std::vector<std::uint8_t>;
using Block = std::array<std::uint8_t, 16>;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

class CamelliaModes : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        keySize = GetParam();
        key = randomBytes(cam::camKeyBytes(keySize), 100 + keySize);
        schedule.assign(cam::kCamExpandedKeyMaxBytes, 0);
        ASSERT_EQ(CAM_keyExpansion(keySize, key.data(), schedule.data()), 0);
    }

    Block E(const std::uint8_t* block) const {
        Block out{};
        CAM_ECB_encryptExp(keySize, schedule.data(), block, out.data(), 16);
        return out;
    }

    Block counterBlock(std::uint32_t value) const {
        Block block{};
        std::memcpy(block.data(), nonce.data(), 4);
        std::memcpy(block.data() + 4, ivec.data(), 8);
        block[12] = static_cast<std::uint8_t>(value >> 24);
        block[13] = static_cast<std::uint8_t>(value >> 16);
        block[14] = static_cast<std::uint8_t>(value >> 8);
        block[15] = static_cast<std::uint8_t>(value);
        return block;
    }

    Bytes ctr(const Bytes& in, std::uint32_t counter) const {
        Bytes out(in.size());
        EXPECT_EQ(CAM_CTR_encryptExp(keySize, schedule.data(), ivec.data(), nonce.data(), in.data(),
                                     out.data(), static_cast<std::uint32_t>(in.size()), counter),
                  0);
        return out;
    }

    std::uint32_t keySize = 0;
    Bytes key, schedule;
    const Bytes iv = randomBytes(16, 7);
    const Bytes ivec = randomBytes(8, 8);
    const Bytes nonce = randomBytes(4, 9);
};

TEST_P(CamelliaModes, ZeroLengthWritesNothingAndSucceeds) {
    const Bytes in(16, 0x42);
    const Bytes untouched(16, 0xcc);
    Bytes out = untouched;
    const std::uint8_t* k = key.data();
    const std::uint8_t* s = schedule.data();
    const std::int32_t results[] = {
        CAM_CBC_encryptExp(keySize, s, iv.data(), in.data(), out.data(), 0),
        CAM_CBC_decryptExp(keySize, s, iv.data(), in.data(), out.data(), 0),
        CAM_CBC_encrypt(keySize, k, iv.data(), in.data(), out.data(), 0),
        CAM_CBC_decrypt(keySize, k, iv.data(), in.data(), out.data(), 0),
        CAM_CBC_mac(keySize, k, iv.data(), in.data(), out.data(), 0),
        CAM_ECB_encryptExp(keySize, s, in.data(), out.data(), 0),
        CAM_ECB_decryptExp(keySize, s, in.data(), out.data(), 0),
        CAM_ECB_encrypt(keySize, k, in.data(), out.data(), 0),
        CAM_ECB_decrypt(keySize, k, in.data(), out.data(), 0),
        CAM_CTR_encryptExp(keySize, s, ivec.data(), nonce.data(), in.data(), out.data(), 0, 5),
        CAM_CTR_encrypt(keySize, k, ivec.data(), nonce.data(), in.data(), out.data(), 0,
                        0xffffffffu),
    };
    for (std::int32_t result : results) EXPECT_EQ(result, 0);
    EXPECT_EQ(out, untouched);
}

TEST_P(CamelliaModes, EcbLeavesThePartialBlockAlone) {
    const Bytes in = randomBytes(20, 1);
    Bytes out(20, 0xcc);
    ASSERT_EQ(CAM_ECB_encrypt(keySize, key.data(), in.data(), out.data(), 20), 0);
    const Block first = E(in.data());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
    EXPECT_EQ(Bytes(out.begin() + 16, out.end()), Bytes(4, 0xcc));

    Bytes short15(15, 0xcc);
    ASSERT_EQ(CAM_ECB_encryptExp(keySize, schedule.data(), in.data(), short15.data(), 15), 0);
    ASSERT_EQ(CAM_ECB_decrypt(keySize, key.data(), in.data(), short15.data(), 15), 0);
    EXPECT_EQ(short15, Bytes(15, 0xcc));
}

TEST_P(CamelliaModes, CbcResidualTail) {
    // Five bytes alone: XOR with the first five bytes of E(iv), both ways.
    const Bytes five = randomBytes(5, 2);
    Bytes out(5);
    ASSERT_EQ(CAM_CBC_encrypt(keySize, key.data(), iv.data(), five.data(), out.data(), 5), 0);
    const Block keystream = E(iv.data());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], five[i] ^ keystream[i]);
    ASSERT_EQ(CAM_CBC_decrypt(keySize, key.data(), iv.data(), out.data(), out.data(), 5), 0);
    EXPECT_EQ(out, five);

    // Twenty bytes: the tail uses E(first ciphertext block).
    const Bytes twenty = randomBytes(20, 3);
    Bytes cipher(20);
    ASSERT_EQ(
        CAM_CBC_encryptExp(keySize, schedule.data(), iv.data(), twenty.data(), cipher.data(), 20),
        0);
    Block chained{};
    for (int i = 0; i < 16; ++i) chained[i] = twenty[i] ^ iv[i];
    const Block c0 = E(chained.data());
    EXPECT_TRUE(std::equal(c0.begin(), c0.end(), cipher.begin()));
    const Block tailKey = E(c0.data());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cipher[16 + i], twenty[16 + i] ^ tailKey[i]);
}

TEST_P(CamelliaModes, CbcRoundTripOfEveryShortLengthKeepsIv) {
    const Bytes ivBefore = iv;
    for (std::uint32_t length = 1; length <= 64; ++length) {
        SCOPED_TRACE(length);
        const Bytes plain = randomBytes(length, length);
        Bytes cipher(length), back(length);
        ASSERT_EQ(
            CAM_CBC_encrypt(keySize, key.data(), iv.data(), plain.data(), cipher.data(), length),
            0);
        ASSERT_EQ(CAM_CBC_decryptExp(keySize, schedule.data(), iv.data(), cipher.data(),
                                     back.data(), length),
                  0);
        EXPECT_EQ(back, plain);
        // In place gives the same bytes.
        Bytes inPlace = cipher;
        ASSERT_EQ(
            CAM_CBC_decrypt(keySize, key.data(), iv.data(), inPlace.data(), inPlace.data(), length),
            0);
        EXPECT_EQ(inPlace, plain);
    }
    EXPECT_EQ(iv, ivBefore);
}

TEST_P(CamelliaModes, CbcContinuesOverCalls) {
    const Bytes plain = randomBytes(48, 4);
    Bytes whole(48), parts(48);
    CAM_CBC_encryptExp(keySize, schedule.data(), iv.data(), plain.data(), whole.data(), 48);
    CAM_CBC_encryptExp(keySize, schedule.data(), iv.data(), plain.data(), parts.data(), 32);
    CAM_CBC_encryptExp(keySize, schedule.data(), parts.data() + 16, plain.data() + 32,
                       parts.data() + 32, 16);
    EXPECT_EQ(parts, whole);
}

TEST_P(CamelliaModes, CbcMacPadsWithZerosAndMayOverwriteIv) {
    const Bytes message = randomBytes(17, 5);
    Bytes padded = message;
    padded.resize(32, 0);
    Block mac17{}, mac32{};
    ASSERT_EQ(CAM_CBC_mac(keySize, key.data(), iv.data(), message.data(), mac17.data(), 17), 0);
    ASSERT_EQ(CAM_CBC_mac(keySize, key.data(), iv.data(), padded.data(), mac32.data(), 32), 0);
    EXPECT_EQ(mac17, mac32);

    // The MAC of 16 bytes is their CBC encryption.
    Bytes cbc(16);
    CAM_CBC_encrypt(keySize, key.data(), iv.data(), padded.data(), cbc.data(), 16);
    Block mac16{};
    CAM_CBC_mac(keySize, key.data(), iv.data(), padded.data(), mac16.data(), 16);
    EXPECT_TRUE(std::equal(mac16.begin(), mac16.end(), cbc.begin()));

    // mac == iv: chaining two calls over 16 + 16 bytes equals one call.
    Block chain{};
    std::memcpy(chain.data(), iv.data(), 16);
    CAM_CBC_mac(keySize, key.data(), chain.data(), padded.data(), chain.data(), 16);
    CAM_CBC_mac(keySize, key.data(), chain.data(), padded.data() + 16, chain.data(), 16);
    EXPECT_EQ(chain, mac32);
}

TEST_P(CamelliaModes, CtrCounterBlockLayout) {
    const Bytes zeros(16, 0);
    const struct {
        std::uint32_t counter;
        std::uint32_t firstValue;
    } cases[] = {{0, 1}, {255, 256}, {0xfffffffeu, 0xffffffffu}, {0xffffffffu, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counter);
        const Bytes keystream = ctr(zeros, c.counter);
        const Block expected = E(counterBlock(c.firstValue).data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), keystream.begin()));
    }
}

// Through the wrap: 0xffffffff, then 0, then 1, the ivec bytes unchanged.
TEST_P(CamelliaModes, CtrExpWrapsWithoutCarry) {
    const Bytes plain = randomBytes(40, 6);
    const Bytes out = ctr(plain, 0xfffffffeu);
    const std::uint32_t values[] = {0xffffffffu, 0, 1};
    for (int b = 0; b < 3; ++b) {
        const Block k = E(counterBlock(values[b]).data());
        for (int i = 0; i < 16 && 16 * b + i < 40; ++i)
            ASSERT_EQ(out[16 * b + i], plain[16 * b + i] ^ k[i]) << "block " << b;
    }
}

TEST_P(CamelliaModes, CtrSplitsIntoCallsAndInverts) {
    const Bytes plain = randomBytes(100, 7);
    const Bytes whole = ctr(plain, 0);
    const Bytes head(plain.begin(), plain.begin() + 48), tail(plain.begin() + 48, plain.end());
    Bytes joined = ctr(head, 0);
    const Bytes rest = ctr(tail, 3);
    joined.insert(joined.end(), rest.begin(), rest.end());
    EXPECT_EQ(joined, whole);
    EXPECT_EQ(ctr(whole, 0), plain);

    // A tail of 1 to 15 bytes takes the next counter value.
    for (std::size_t t = 1; t < 16; ++t) {
        const Bytes in = randomBytes(32 + t, static_cast<std::uint32_t>(t));
        const Bytes out = ctr(in, 9);
        const Block k = E(counterBlock(12).data());
        for (std::size_t i = 0; i < t; ++i) ASSERT_EQ(out[32 + i], in[32 + i] ^ k[i]);
    }
}

TEST_P(CamelliaModes, RawCtrRefusesToPassTheCounterLimit) {
    const Bytes in = randomBytes(32, 8);
    const struct {
        std::uint32_t length;
        std::uint32_t counter;
        std::int32_t result;
    } cases[] = {
        {32, 0xfffffffdu, 0}, {32, 0xfffffffeu, -1}, {17, 0xfffffffdu, 0}, {17, 0xfffffffeu, -1},
        {16, 0xfffffffeu, 0}, {1, 0xffffffffu, -1},  {0, 0xffffffffu, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, counter " << c.counter);
        Bytes out(32, 0xcc);
        EXPECT_EQ(CAM_CTR_encrypt(keySize, key.data(), ivec.data(), nonce.data(), in.data(),
                                  out.data(), c.length, c.counter),
                  c.result);
        if (c.result != 0 || c.length == 0) {
            EXPECT_EQ(out, Bytes(32, 0xcc));
        } else {
            Bytes expected(32, 0xcc);
            CAM_CTR_encryptExp(keySize, schedule.data(), ivec.data(), nonce.data(), in.data(),
                               expected.data(), c.length, c.counter);
            EXPECT_EQ(out, expected);
        }
    }
}

// Four threads run CTR and CBC decryption on disjoint quarters with one
// shared schedule; the result equals one call over the whole buffer.
TEST_P(CamelliaModes, ThreadsShareOneSchedule) {
    constexpr std::uint32_t kQuarter = 64 * 1024;
    const Bytes plain = randomBytes(4 * kQuarter, 9);
    const Bytes ctrWhole = ctr(plain, 0);
    Bytes cbcWhole(plain.size());
    CAM_CBC_encryptExp(keySize, schedule.data(), iv.data(), plain.data(), cbcWhole.data(),
                       static_cast<std::uint32_t>(plain.size()));

    Bytes ctrParts(plain.size()), cbcParts(plain.size());
    std::vector<std::thread> threads;
    for (std::uint32_t q = 0; q < 4; ++q) {
        threads.emplace_back([&, q] {
            const std::size_t at = std::size_t{q} * kQuarter;
            CAM_CTR_encryptExp(keySize, schedule.data(), ivec.data(), nonce.data(),
                               plain.data() + at, ctrParts.data() + at, kQuarter,
                               q * kQuarter / 16);
            const std::uint8_t* chain = q == 0 ? iv.data() : cbcWhole.data() + at - 16;
            CAM_CBC_decryptExp(keySize, schedule.data(), chain, cbcWhole.data() + at,
                               cbcParts.data() + at, kQuarter);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(ctrParts, ctrWhole);
    EXPECT_EQ(cbcParts, plain);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, CamelliaModes, ::testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return "code" + std::to_string(info.param); });

TEST(CamelliaExports, RejectUnknownCodeAndNullPointers) {
    const Bytes key(32, 1), data(32, 2);
    Bytes out(32, 0xcc), schedule(272, 0xcc);
    const std::uint8_t* k = key.data();
    const std::uint8_t* in = data.data();
    std::uint8_t* o = out.data();
    const std::uint8_t* s = data.data();
    for (std::uint32_t code : {3u, 0xffffffffu}) {
        EXPECT_EQ(CAM_keyExpansion(code, k, schedule.data()), -1);
        EXPECT_EQ(CAM_ECB_encrypt(code, k, in, o, 32), -1);
        EXPECT_EQ(CAM_CBC_mac(code, k, in, in, o, 32), -1);
        EXPECT_EQ(CAM_CTR_encryptExp(code, s, in, in, in, o, 32, 0), -1);
    }
    EXPECT_EQ(CAM_keyExpansion(0, nullptr, schedule.data()), -1);
    EXPECT_EQ(CAM_keyExpansion(0, k, nullptr), -1);
    EXPECT_EQ(CAM_CBC_encryptExp(1, s, nullptr, in, o, 32), -1);
    EXPECT_EQ(CAM_CBC_decryptExp(1, nullptr, in, in, o, 32), -1);
    EXPECT_EQ(CAM_CBC_encrypt(2, k, in, nullptr, o, 32), -1);
    EXPECT_EQ(CAM_CBC_decrypt(2, k, in, in, nullptr, 32), -1);
    EXPECT_EQ(CAM_CBC_mac(0, k, in, in, nullptr, 32), -1);
    EXPECT_EQ(CAM_ECB_encryptExp(0, nullptr, in, o, 32), -1);
    EXPECT_EQ(CAM_ECB_decryptExp(0, s, nullptr, o, 32), -1);
    EXPECT_EQ(CAM_ECB_decrypt(0, k, in, nullptr, 32), -1);
    EXPECT_EQ(CAM_CTR_encrypt(0, k, in, nullptr, in, o, 32, 0), -1);
    EXPECT_EQ(CAM_CTR_encryptExp(0, s, nullptr, in, in, o, 32, 0), -1);
    EXPECT_EQ(out, Bytes(32, 0xcc));
    EXPECT_EQ(schedule, Bytes(272, 0xcc));
}

// Called directly, every engine's routines guard against a code above 2
// themselves.
TEST(CamelliaRoutines, DoNothingForAnUnknownCode) {
    const Bytes key(32, 1), data(32, 2);
    for (const auto& engine : aes_test::camelliaEngines()) {
        SCOPED_TRACE(engine.name);
        const blockforge::CamelliaRoutineTable& r = *engine.routines;
        Bytes out(32, 0xcc);
        r.keyExpansion(3, key.data(), out.data());
        r.ECB_encrypt(3, key.data(), data.data(), out.data(), 32);
        r.ECB_decryptExp(3, data.data(), data.data(), out.data(), 32);
        r.CBC_encrypt(3, key.data(), data.data(), data.data(), out.data(), 32);
        r.CBC_decryptExp(3, data.data(), data.data(), data.data(), out.data(), 32);
        r.CBC_mac(3, key.data(), data.data(), data.data(), out.data(), 32);
        r.CTR_encrypt(3, key.data(), data.data(), data.data(), data.data(), out.data(), 32, 0);
        r.CTR_encryptExp(3, data.data(), data.data(), data.data(), data.data(), out.data(), 32, 0);
        EXPECT_EQ(out, Bytes(32, 0xcc));
    }
}

}  // namespace
