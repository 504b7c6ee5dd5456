// The Camellia exports where they go beyond the mode contract that both
// ciphers share (mode_contract_test): CTR split over calls and its short
// tails, the raw-key CTR counter limit, argument checks, and several
// threads sharing one schedule. The block cipher itself is proven by the
// known-answer tests; E here is one ECB block.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "aes_engines.h"
#include "blockforge.h"
#include "camellia_key_schedule.h"
#include "camellia_routine_table.h"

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

// Zero lengths, partial ECB blocks, the CBC residual tail, CBC streams over
// calls, the CBC-MAC and the CTR counter block are the mode contract that
// both ciphers share (mode_contract_test, which also runs the CAM_
// exports); what follows is particular to the Camellia exports.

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
