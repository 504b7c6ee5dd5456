// The AES key expansion against the schedules printed in FIPS-197
// Appendix A, and the bounds of what it writes.
#include "aes_key_schedule.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "aes_engines.h"
#include "aes_mode_routines.h"
#include "cpu_features.h"
#include "test_hex.h"

namespace {

using namespace aes_test;

// Expands AES keys and compares the result with published schedules, then checks that the bytes
// around the schedule kept their guard value. A ScheduleExample carries the expected values. Most
// tests decode its key, take a buffer from guarded(), run one route to the expansion and leave the
// judging to expectSchedule(). The routes are the direct call, the engine tables, the exported
// function with a selector, and the AES-NI routine. The buffer has to be filled before the
// expansion runs, because the check afterwards looks for that same fill value.
struct ScheduleExample {
    u32 keySize;
    std::size_t keyBytes;
    std::size_t scheduleBytes;
    const char* key;
    const char* schedule;  // words w[0] ... w[4(Nr + 1) - 1]
};

// From FIPS-197, Appendix A.1 to A.3 (the key expansion examples).
const ScheduleExample kFips197AppendixA[] = {
    {0, 16, 176, "2b7e151628aed2a6abf7158809cf4f3c",
     "2b7e1516 28aed2a6 abf71588 09cf4f3c a0fafe17 88542cb1 23a33939 2a6c7605"
     "f2c295f2 7a96b943 5935807a 7359f67f 3d80477d 4716fe3e 1e237e44 6d7a883b"
     "ef44a541 a8525b7f b671253b db0bad00 d4d1c6f8 7c839d87 caf2b8bc 11f915bc"
     "6d88a37a 110b3efd dbf98641 ca0093fd 4e54f70e 5f5fc9f3 84a64fb2 4ea6dc4f"
     "ead27321 b58dbad2 312bf560 7f8d292f ac7766f3 19fadc21 28d12941 575c006e"
     "d014f9a8 c9ee2589 e13f0cc8 b6630ca6"},
    {2, 24, 208, "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "8e73b0f7 da0e6452 c810f32b 809079e5 62f8ead2 522c6b7b fe0c91f7 2402f5a5"
     "ec12068e 6c827f6b 0e7a95b9 5c56fec2 4db7b4bd 69b54118 85a74796 e92538fd"
     "e75fad44 bb095386 485af057 21efb14f a448f6d9 4d6dce24 aa326360 113b30e6"
     "a25e7ed5 83b1cf9a 27f93943 6a94f767 c0a69407 d19da4e1 ec1786eb 6fa64971"
     "485f7032 22cb8755 e26d1352 33f0b7b3 40beeb28 2f18a259 6747d26b 458c553e"
     "a7e1466c 9411f1df 821f750a ad07d753 ca400538 8fcc5006 282d166a bc3ce7b5"
     "e98ba06f 448c773c 8ecc7204 01002202"},
    {4, 32, 240, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "603deb10 15ca71be 2b73aef0 857d7781 1f352c07 3b6108d7 2d9810a3 0914dff4"
     "9ba35411 8e6925af a51a8b5f 2067fcde a8b09c1a 93d194cd be49846e b75d5b9a"
     "d59aecb8 5bf3c917 fee94248 de8ebe96 b5a9328a 2678a647 98312229 2f6c79b3"
     "812c81ad dadf48ba 24360af2 fab8b464 98c5bfc9 bebd198e 268c3ba7 09e04214"
     "68007bac b2df3316 96e939e4 6c518d80 c814e204 76a9fb8a 5025c02d 59c58239"
     "de136967 6ccc5a71 fa256395 9674ee15 5886ca5d 2e2f31d7 7e0af1fa 27cf73c3"
     "749c47ab 18501dda e2757e4f 7401905a cafaaae3 e4d59b34 9adf6ace bd10190d"
     "fe4890d1 e6188d0b 046df344 706c631e"},
};

// The schedule and guard areas share one buffer, so a stray write shows up only where it changes
// this value.
constexpr u8 kGuard = 0xa5;

// A schedule buffer with guard bytes behind the longest schedule.
using GuardedSchedule = std::array<u8, 256>;

// Returns a fresh buffer with all 256 bytes set to the guard. The longest schedule takes 240
// bytes, which leaves 16 guard bytes behind it; the 176-byte one leaves 80.
GuardedSchedule guarded() {
    GuardedSchedule buffer;
    buffer.fill(kGuard);
    return buffer;
}

// The ASSERT macros in here return from this helper only, so after a fatal failure the caller's
// loop still goes on to its next example.
void expectSchedule(const ScheduleExample& example, const GuardedSchedule& buffer) {
    const Bytes key = testing_hex::decode(example.key);
    const Bytes words = testing_hex::decode(example.schedule);
    // Checks the example itself first: the decoded words must fill scheduleBytes exactly, for
    // instance 44 words of 4 bytes for 176, or the comparison below would use the wrong length.
    ASSERT_EQ(words.size(), example.scheduleBytes);
    // Comparing hex text rather than raw memory makes a failure print both schedules in readable
    // form.
    EXPECT_EQ(testing_hex::encode(buffer.data(), example.scheduleBytes),
              testing_hex::encode(words.data(), words.size()));
    // The key expansion copies the key unchanged into the first words, so a 24-byte key must
    // reappear as w[0] to w[5].
    EXPECT_EQ(std::memcmp(buffer.data(), key.data(), example.keyBytes), 0)
        << "the schedule starts with the key";
    // For a 208-byte schedule this walks bytes 208 to 255. It stops at the first damaged byte, so
    // one overrun gives one message.
    for (std::size_t i = example.scheduleBytes; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], kGuard) << "written past the schedule at byte " << i;
}

TEST(AesKeySchedule, Fips197AppendixAByDirectCall) {
    for (const ScheduleExample& example : kFips197AppendixA) {
        SCOPED_TRACE(example.key);
        const Bytes key = testing_hex::decode(example.key);
        GuardedSchedule buffer = guarded();
        blockforge::aesKeyExpansion(example.keySize, key.data(), buffer.data());
        expectSchedule(example, buffer);
    }
}

// Goes through the keyExpansion slot of each engine table, so a slot filled with the wrong routine
// fails here even when the direct call passes.
TEST(AesKeySchedule, Fips197AppendixAThroughEveryEngineTable) {
    for (const AesEngine& engine : aesEngines()) {
        for (const ScheduleExample& example : kFips197AppendixA) {
            SCOPED_TRACE(std::string(engine.name) + " " + example.key);
            const Bytes key = testing_hex::decode(example.key);
            GuardedSchedule buffer = guarded();
            engine.routines->keyExpansion(example.keySize, key.data(), buffer.data());
            expectSchedule(example, buffer);
        }
    }
}

TEST(AesKeySchedule, Fips197AppendixAThroughEverySelector) {
    // The bound is inclusive, so six selector values run. Each must return 0 and produce the same
    // schedule, whichever implementation the selector leads to.
    for (u32 selector = 0; selector <= 5; ++selector) {
        for (const ScheduleExample& example : kFips197AppendixA) {
            SCOPED_TRACE(testing::Message() << "selector " << selector << " " << example.key);
            const Bytes key = testing_hex::decode(example.key);
            GuardedSchedule buffer = guarded();
            // A nonzero return ends the whole test, because the buffer would have nothing worth
            // comparing.
            ASSERT_EQ(AES_keyExpansion(selector, example.keySize, key.data(), buffer.data()), 0);
            expectSchedule(example, buffer);
        }
    }
}

// The routine itself guards against a code beyond its table.
TEST(AesKeySchedule, KeySizeBeyondTableWritesNothing) {
    // 64 bytes is twice the longest AES key.
    const Bytes key(64, 0x11);
    // 5 is the first code past the last valid one, 4. The largest u32 would pass for -1 in a
    // signed comparison and so slip under an upper bound.
    for (u32 keySize : {5u, 6u, 0xffffffffu}) {
        SCOPED_TRACE(keySize);
        GuardedSchedule buffer = guarded();
        blockforge::aesKeyExpansion(keySize, key.data(), buffer.data());
        EXPECT_EQ(buffer, guarded());
        for (const AesEngine& engine : aesEngines()) {
            // The buffer is reused without refilling, since it must still be all guard bytes. Once
            // one routine writes to it, the engines after it report failures too.
            engine.routines->keyExpansion(keySize, key.data(), buffer.data());
            EXPECT_EQ(buffer, guarded()) << engine.name;
        }
    }
}

TEST(AesKeySchedule, KeyAndScheduleAtOddAddresses) {
    for (const ScheduleExample& example : kFips197AppendixA) {
        SCOPED_TRACE(example.key);
        const Bytes key = testing_hex::decode(example.key);
        // The vector ends right at the key's last byte: a 16-byte key occupies bytes 3 to 18 of
        // 19.
        Bytes keyCopy(key.size() + 3);
        std::memcpy(keyCopy.data() + 3, key.data(), key.size());
        GuardedSchedule buffer = guarded();
        GuardedSchedule shifted = guarded();
        // With an offset of 5 the longest schedule ends at byte 245, still inside the 256-byte
        // buffer.
        blockforge::aesKeyExpansion(example.keySize, keyCopy.data() + 3, shifted.data() + 5);
        blockforge::aesKeyExpansion(example.keySize, key.data(), buffer.data());
        // Only equality with the unshifted run is tested here; the published values are compared
        // in the tests above.
        EXPECT_EQ(std::memcmp(shifted.data() + 5, buffer.data(), example.scheduleBytes), 0);
        // These are the bytes in front of the schedule, which expectSchedule() does not look at.
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shifted[i], kGuard);
    }
}

// The expansion on the AES instructions writes the same bytes as the
// table expansion: the published examples, then keys whose every byte value
// and position reaches SubWord, with the key and the schedule at odd
// addresses and guard bytes around the schedule. Runs where the processor
// has AES-NI.
TEST(AesKeySchedule, AesInstructionExpansionEqualsTableExpansion) {
    // GTEST_SKIP returns from the test, so no AES instruction is executed on a processor that
    // lacks them.
    if ((blockforge::probeCapabilities() & PROC_AESNI) == 0)
        GTEST_SKIP() << "this processor has no AES-NI";
    for (const ScheduleExample& example : kFips197AppendixA) {
        SCOPED_TRACE(example.key);
        const Bytes key = testing_hex::decode(example.key);
        GuardedSchedule buffer = guarded();
        blockforge::aesNiKeyExpansion(example.keySize, key.data(), buffer.data());
        expectSchedule(example, buffer);
    }
    struct Size {
        u32 keySize;
        std::size_t keyBytes, scheduleBytes;
    };
    // No published schedule is needed from here on, because the table expansion supplies the
    // expected bytes.
    const Size kSizes[] = {{0, 16, 176}, {2, 24, 208}, {4, 32, 240}};
    for (const Size& size : kSizes) {
        for (unsigned seed = 0; seed < 64; ++seed) {
            SCOPED_TRACE(testing::Message()
                         << "key size code " << size.keySize << " seed " << seed);
            // The key is read from key + 1, so a 32-byte key uses elements 1 to 32 of the 40.
            u8 key[40];
            // The bytes follow from seed and position alone, so a failing seed can be repeated.
            // Seed 2 at position 3 gives 134 + 87 + 6 = 227.
            for (std::size_t i = 0; i < sizeof key; ++i)
                key[i] = static_cast<u8>(seed * 67 + i * 29 + (seed * i) % 251);
            GuardedSchedule table = guarded(), instructions = guarded();
            blockforge::aesKeyExpansion(size.keySize, key + 1, table.data() + 3);
            blockforge::aesNiKeyExpansion(size.keySize, key + 1, instructions.data() + 3);
            ASSERT_EQ(testing_hex::encode(instructions.data() + 3, size.scheduleBytes),
                      testing_hex::encode(table.data() + 3, size.scheduleBytes));
            // Both buffers began with the same fill, so comparing them whole also covers the 3
            // bytes in front and those behind the schedule.
            ASSERT_EQ(instructions, table) << "bytes outside the schedule differ";
        }
    }
    GuardedSchedule buffer = guarded();
    const Bytes key(64, 0x11);
    for (u32 keySize : {5u, 6u, 0xffffffffu}) {
        // The instruction version has to reject the same codes as the table version, again by
        // leaving the buffer alone.
        blockforge::aesNiKeyExpansion(keySize, key.data(), buffer.data());
        EXPECT_EQ(buffer, guarded()) << "key size code " << keySize;
    }
}

}  // namespace
