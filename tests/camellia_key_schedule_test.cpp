// The Camellia key schedule: the subkey layout against an independent
// reference of RFC 3713's subkey tables, the exact number of bytes written,
// the key bytes read, and the 192-bit rule.
#include "camellia_key_schedule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "blockforge.h"
#include "camellia_reference.h"
#include "camellia_routine_table.h"
#include "test_hex.h"

namespace {

namespace cam = blockforge::camellia;
using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, std::mt19937& random) {
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The schedule that CAM_keyExpansion writes into an exactly sized buffer.
Bytes expand(std::uint32_t keySize, const Bytes& key) {
    Bytes schedule(cam::camExpandedKeyBytes(keySize));
    EXPECT_EQ(CAM_keyExpansion(keySize, key.data(), schedule.data()), 0);
    return schedule;
}

TEST(CamelliaKeySchedule, SubkeysFollowTheStandardsTablesInOrder) {
    std::mt19937 random(26);
    for (std::uint32_t keySize = 0; keySize <= 2; ++keySize) {
        std::vector<Bytes> keys = {
            testing_hex::decode("0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff"),
            Bytes(32, 0x00), Bytes(32, 0xff)};
        for (int i = 0; i < 50; ++i) keys.push_back(randomBytes(32, random));
        for (Bytes& key : keys) {
            key.resize(cam::camKeyBytes(keySize));
            SCOPED_TRACE(testing_hex::encode(key.data(), key.size()));
            const Bytes schedule = expand(keySize, key);
            ASSERT_EQ(schedule, camellia_reference::scheduleBytes(keySize, key.data()));
            // kw1 || kw2 is KL itself.
            ASSERT_TRUE(std::equal(key.begin(), key.begin() + 16, schedule.begin()));
        }
    }
}

// Two fills behind and inside the buffer: the written part must come out
// the same from both (every byte written), the rest must keep its fill.
TEST(CamelliaKeySchedule, WritesExactly208Or272Bytes) {
    const struct {
        std::uint32_t keySize;
        std::size_t written;
    } cases[] = {{0, 208}, {1, 272}, {2, 272}};
    std::mt19937 random(208);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keySize);
        const Bytes key = randomBytes(cam::camKeyBytes(c.keySize), random);
        Bytes withZeros(300, 0x00), withOnes(300, 0xff);
        ASSERT_EQ(CAM_keyExpansion(c.keySize, key.data(), withZeros.data()), 0);
        ASSERT_EQ(CAM_keyExpansion(c.keySize, key.data(), withOnes.data()), 0);
        EXPECT_TRUE(std::equal(withZeros.begin(), withZeros.begin() + c.written, withOnes.begin()));
        for (std::size_t i = c.written; i < 300; ++i) {
            ASSERT_EQ(withZeros[i], 0x00) << "byte " << i;
            ASSERT_EQ(withOnes[i], 0xff) << "byte " << i;
        }
    }
}

// The key sits at the very end of its own allocation, so AddressSanitizer
// reports any read beyond it; and bytes placed behind it change nothing.
TEST(CamelliaKeySchedule, ReadsOnlyTheKeyBytesOfItsSize) {
    std::mt19937 random(16);
    for (std::uint32_t keySize = 0; keySize <= 2; ++keySize) {
        SCOPED_TRACE(keySize);
        const Bytes full = randomBytes(32, random);
        const Bytes exact(full.begin(), full.begin() + cam::camKeyBytes(keySize));
        Bytes otherTail = full;
        for (std::size_t i = exact.size(); i < 32; ++i) otherTail[i] ^= 0x5a;
        const Bytes schedule = expand(keySize, exact);
        EXPECT_EQ(expand(keySize, full), schedule);
        EXPECT_EQ(expand(keySize, otherTail), schedule);
    }
}

TEST(CamelliaKeySchedule, Code1IsCode2WithTheComplementedRightHalf) {
    std::mt19937 random(192);
    for (int trial = 0; trial < 20; ++trial) {
        const Bytes key192 = randomBytes(24, random);
        Bytes key256 = key192;
        for (int i = 16; i < 24; ++i) key256.push_back(static_cast<std::uint8_t>(~key192[i]));
        EXPECT_EQ(expand(1, key192), expand(2, key256));
    }
}

TEST(CamelliaKeySchedule, SameBytesInAnyBufferAndOnEveryCall) {
    std::mt19937 random(3);
    for (std::uint32_t keySize = 0; keySize <= 2; ++keySize) {
        const Bytes key = randomBytes(cam::camKeyBytes(keySize), random);
        const Bytes aligned = expand(keySize, key);
        const std::size_t size = aligned.size();
        for (std::size_t offset = 1; offset < 8; ++offset) {
            Bytes storage(size + offset);
            ASSERT_EQ(CAM_keyExpansion(keySize, key.data(), storage.data() + offset), 0);
            EXPECT_TRUE(std::equal(aligned.begin(), aligned.end(), storage.begin() + offset));
        }
        EXPECT_EQ(expand(keySize, key), aligned);
    }
}

TEST(CamelliaKeySchedule, RoutineWritesNothingForAnUnknownCode) {
    const Bytes key(32, 0x11);
    Bytes schedule(272, 0xee);
    cam::kCamelliaTableRoutines.keyExpansion(3, key.data(), schedule.data());
    EXPECT_EQ(schedule, Bytes(272, 0xee));
    EXPECT_EQ(CAM_keyExpansion(3, key.data(), schedule.data()), -1);
    EXPECT_EQ(schedule, Bytes(272, 0xee));
}

}  // namespace
