// Every hardware AES engine against the table engine, which does one block
// at a time: every routine and key size, every length from 0 to 1,100,
// lengths around multiples of each engine's width, large buffers, in place
// and into a separate buffer, with every buffer and the schedule at odd
// addresses, and CTR counters that wrap inside a wide batch. Inputs must
// stay as they were. Engines this processor cannot run are not listed; under
// qemu-user with an older model the suite runs over fewer engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "aes_mode_routines.h"

namespace {

using namespace aes_test;

// A copy of some bytes at an odd address inside a larger buffer, so a
// routine that assumed alignment or read out of place would show.
class OddBuffer {
public:
    OddBuffer(const Bytes& content, std::size_t offset)
        : storage_(content.size() + offset + 32, 0xA5), offset_(offset), size_(content.size()) {
        std::copy(content.begin(), content.end(), storage_.begin() + offset);
    }
    u8* data() { return storage_.data() + offset_; }
    Bytes content() const {
        return Bytes(storage_.begin() + offset_, storage_.begin() + offset_ + size_);
    }
    // The whole storage, guard bytes around the content included.
    const Bytes& storage() const { return storage_; }

private:
    Bytes storage_;
    std::size_t offset_;
    std::size_t size_;
};

enum class Output { InPlace, Separate };

// Runs one routine of one engine on copies of the call's buffers at odd
// addresses and returns the output storage, guard bytes included. Every
// buffer the routine only reads must come back unchanged.
Bytes runOnce(const AesRoutineTable& engine, const ModeRoutine& routine, const Material& m,
              const Bytes& input, Output where) {
    const Bytes key(m.key.begin(), m.key.end()), schedule(m.schedule.begin(), m.schedule.end()),
        iv(m.iv.begin(), m.iv.end()), ivec(m.ivec.begin(), m.ivec.end()),
        nonce(m.nonce.begin(), m.nonce.end());
    OddBuffer keyAt(key, 9), scheduleAt(schedule, 5), ivAt(iv, 7), ivecAt(ivec, 11),
        nonceAt(nonce, 13), in(input, 1);
    const bool mac = routine.mode == Mode::CbcMac;
    OddBuffer out(Bytes(mac ? 16 : input.size(), 0x5C), 3);
    const bool inPlace = where == Output::InPlace && !mac;
    const CallParams params{m.keySize,     keyAt.data(),   scheduleAt.data(), ivAt.data(),
                            ivecAt.data(), nonceAt.data(), m.counter};
    routine.run(engine, params, in.data(), inPlace ? in.data() : out.data(),
                static_cast<u32>(input.size()));
    EXPECT_EQ(keyAt.content(), key);
    EXPECT_EQ(scheduleAt.content(), schedule);
    EXPECT_EQ(ivAt.content(), iv);
    EXPECT_EQ(ivecAt.content(), ivec);
    EXPECT_EQ(nonceAt.content(), nonce);
    if (inPlace) return in.storage();
    EXPECT_EQ(in.content(), input);
    return out.storage();
}

// Where two outputs first differ (kNone if they are equal), which says more
// than a dump of a quarter-megabyte buffer.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
std::size_t firstDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return std::min(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return i;
    return kNone;
}

// Blocks per step of the engines: the AES-NI engine's six (32-bit) or
// eight, the wide engines' 16 and 32.
constexpr u32 kWidths[] = {6, 8, 16, 32};

// Lengths around multiples of every width, a block and a byte either side.
std::vector<u32> lengthsAroundWidths() {
    std::vector<u32> lengths;
    for (u32 width : kWidths)
        for (u32 multiple : {1u, 2u, 3u, 5u})
            for (int delta : {-17, -16, -15, -1, 0, 1, 15, 16, 17, 31})
                lengths.push_back(
                    static_cast<u32>(static_cast<int>(16 * width * multiple) + delta));
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

class AesEngineEquivalence : public testing::TestWithParam<AesEngine> {
protected:
    // Compares every routine of the engine with the table engine's for each
    // length, key size and output placement.
    void compare(const std::vector<u32>& lengths, const std::vector<u32>& keySizes) {
        const AesRoutineTable& reference = blockforge::kAesTableRoutines;
        for (const ModeRoutine& routine : modeRoutines()) {
            for (u32 keySize : keySizes) {
                const Material m = Material::random(rng_, keySize, static_cast<u32>(rng_()));
                for (u32 length : lengths) {
                    const Bytes input = randomBytes(rng_, length);
                    for (Output where : {Output::Separate, Output::InPlace}) {
                        SCOPED_TRACE(std::string(routine.name) + " keySize " +
                                     std::to_string(keySize) + " length " + std::to_string(length) +
                                     (where == Output::InPlace ? " in place" : " separate"));
                        const Bytes expected = runOnce(reference, routine, m, input, where);
                        const Bytes actual =
                            runOnce(*GetParam().routines, routine, m, input, where);
                        ASSERT_EQ(firstDifference(actual, expected), kNone);
                    }
                }
            }
        }
    }

    std::mt19937 rng_{20261215};
};

// Key-size codes 0, 2 and 4 are what the exports pass; the routines work
// for every row of the key-schedule table, so the odd codes (11 and 13
// rounds) are compared too.
TEST_P(AesEngineEquivalence, EveryLengthUpTo1100) {
    std::vector<u32> lengths;
    for (u32 n = 0; n <= 1100; ++n) lengths.push_back(n);
    compare(lengths, {0, 1, 2, 3, 4});
}

TEST_P(AesEngineEquivalence, AroundMultiplesOfEachWidth) {
    compare(lengthsAroundWidths(), {0, 2, 4});
}

TEST_P(AesEngineEquivalence, LargeBuffers) { compare({65536 + 13, 262144 + 5}, {0, 4}); }

// CTR through the expanded-key routine, which lets the counter run on from
// 0 after 0xFFFFFFFF: the wrap falls on every position of a wide batch, and
// of a call shorter than the widest batch (29 blocks and 9 bytes), which
// runs on the engines' tail code alone.
TEST_P(AesEngineEquivalence, CounterWrapsInsideAWideBatch) {
    const ModeRoutine* ctr = nullptr;
    for (const ModeRoutine& routine : modeRoutines())
        if (routine.mode == Mode::Ctr && !routine.rawKey) ctr = &routine;
    ASSERT_NE(ctr, nullptr);
    for (u32 keySize : {0u, 4u}) {
        for (u32 before = 0; before <= 33; ++before) {
            Material m = Material::random(rng_, keySize, 0xFFFFFFFFu - before);
            if (before % 2 == 1) {  // all ones would show a carry out of the counter
                m.ivec.fill(0xff);
                m.nonce.fill(0xff);
            }
            for (u32 length : {16u * 29 + 9, 16u * 64, 16u * 70 + 9}) {
                SCOPED_TRACE(testing::Message() << "keySize " << keySize << " counter 0xFFFFFFFF-"
                                                << before << " length " << length);
                const Bytes input = randomBytes(rng_, length);
                const Bytes expected =
                    runOnce(blockforge::kAesTableRoutines, *ctr, m, input, Output::Separate);
                const Bytes actual = runOnce(*GetParam().routines, *ctr, m, input, Output::InPlace);
                const std::size_t offsetInPlace = 1, offsetSeparate = 3;
                ASSERT_TRUE(std::equal(expected.begin() + offsetSeparate,
                                       expected.begin() + offsetSeparate + length,
                                       actual.begin() + offsetInPlace));
            }
        }
    }
}

std::vector<AesEngine> hardwareEngines() {
    std::vector<AesEngine> engines;
    for (const AesEngine& engine : aesEngines())
        if (engine.routines != &blockforge::kAesTableRoutines) engines.push_back(engine);
    return engines;
}

INSTANTIATE_TEST_SUITE_P(Engines, AesEngineEquivalence, testing::ValuesIn(hardwareEngines()),
                         engineTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AesEngineEquivalence);

}  // namespace
