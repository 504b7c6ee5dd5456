// Every engine of both ciphers against its cipher's table engine, which does
// one block at a time, byte for byte: every routine (raw and expanded key,
// CBC-MAC included) and key size, every length from 0 to 1,100 bytes,
// lengths around the multiples of the engine's own batch (its row's
// batchBlocks) and of half a batch, large buffers, in place and into a
// separate buffer, with every buffer and the schedule at odd addresses,
// CTR counters whose wrap and carries fall inside a batch, and the
// engines' own key expansions. Inputs must stay as they were and the bytes
// around the output untouched. Engines this processor cannot run are not
// listed; under qemu-user with an older model the suite runs over fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "aes_mode_routines.h"
#include "camellia_key_schedule.h"
#include "camellia_routine_table.h"

namespace {

using namespace aes_test;
using blockforge::CipherRoutineTable;

// What the suite needs to know of a cipher.
struct Cipher {
    const char* name;
    const CipherRoutineTable* reference;  // the table engine
    u32 maxKeySizeCode;                   // the routines take codes 0 to this
    std::vector<u32> exportKeySizes;      // the codes the exports pass
    std::size_t scheduleBytes;            // the largest schedule
};

const Cipher kAes{"AES",
                  &blockforge::kAesTableRoutines,
                  blockforge::kAesMaxKeySizeCode,
                  {0, 2, 4},
                  blockforge::kAesMaxScheduleBytes};
const Cipher kCamellia{"Camellia",
                       &blockforge::camellia::kCamelliaTableRoutines,
                       blockforge::camellia::kCamMaxKeySizeCode,
                       {0, 1, 2},
                       blockforge::camellia::kCamExpandedKeyMaxBytes};

// One row of the suite: an engine and its cipher.
struct EngineCase {
    AesEngine engine;
    const Cipher* cipher;
};

void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.engine.name; }

std::string caseName(const testing::TestParamInfo<EngineCase>& info) {
    return engineTestName(testing::TestParamInfo<AesEngine>(info.param.engine, info.index));
}

// The engines of both ciphers this processor runs, except the references.
std::vector<EngineCase> enginesUnderTest() {
    std::vector<EngineCase> cases;
    for (const Cipher* cipher : {&kAes, &kCamellia}) {
        const auto rows = cipher == &kAes ? aesEngines() : camelliaEngines();
        for (const AesEngine& engine : rows)
            if (engine.routines != cipher->reference) cases.push_back({engine, cipher});
    }
    return cases;
}

// A copy of some bytes at an odd address inside a larger buffer, so a
// routine that assumed alignment or read out of place would show; the
// 64 guard bytes behind exceed a partly filled batch's widest store.
class OddBuffer {
public:
    OddBuffer(const Bytes& content, std::size_t offset)
        : storage_(content.size() + offset + 64, 0xA5), offset_(offset), size_(content.size()) {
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

// Where the data buffers start inside their storage.
struct Offsets {
    std::size_t in = 1;
    std::size_t out = 3;
};

// Runs one routine of one engine on copies of the call's buffers at odd
// addresses and returns the output storage, guard bytes included, and the
// output's offset in it. Every buffer the routine only reads must come
// back unchanged.
struct Result {
    Bytes storage;
    std::size_t at;
};
Result runOnce(const CipherRoutineTable& engine, const ModeRoutine& routine, const Material& m,
               const Bytes& input, Output where, Offsets offsets = {}) {
    const Bytes key(m.key.begin(), m.key.end()), schedule(m.schedule.begin(), m.schedule.end()),
        iv(m.iv.begin(), m.iv.end()), ivec(m.ivec.begin(), m.ivec.end()),
        nonce(m.nonce.begin(), m.nonce.end());
    OddBuffer keyAt(key, 9), scheduleAt(schedule, 5), ivAt(iv, 7), ivecAt(ivec, 11),
        nonceAt(nonce, 13), in(input, offsets.in);
    const bool mac = routine.mode == Mode::CbcMac;
    OddBuffer out(Bytes(mac ? 16 : input.size(), 0x5C), offsets.out);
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
    if (inPlace) return {in.storage(), offsets.in};
    EXPECT_EQ(in.content(), input);
    return {out.storage(), offsets.out};
}

// Where two outputs first differ (kNone if they are equal), which says more
// than a dump of a megabyte buffer.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
std::size_t firstDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return std::min(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return i;
    return kNone;
}

const ModeRoutine& expandedCtrRoutine() {
    for (const ModeRoutine& routine : modeRoutines())
        if (routine.mode == Mode::Ctr && !routine.rawKey) return routine;
    throw std::logic_error("no expanded-key CTR routine");
}

// Lengths in bytes around the multiples of a batch of `batch` blocks and of
// half a batch (where a narrower pass takes over), up to ten batches: every
// length within two blocks and a byte either side, which holds 1, w - 1,
// w, w + 1, 2w - 1, 2w and 2w + 1 blocks and partial final blocks around
// them; and a few odd block counts with a partial block.
std::vector<u32> lengthsAroundBatches(u32 batch) {
    const u32 step = std::max(batch / 2, 1u);
    std::vector<u32> lengths;
    for (u32 blocks = step; blocks <= 10 * batch; blocks += step)
        for (int delta = -33; delta <= 33; ++delta)
            if (static_cast<int>(16 * blocks) + delta >= 0)
                lengths.push_back(static_cast<u32>(static_cast<int>(16 * blocks) + delta));
    for (u32 blocks : {1u, batch - 1, batch + 1, 2 * batch + 1, 7 * batch + 3, 11 * batch - 5})
        for (u32 tail : {0u, 9u}) lengths.push_back(16 * blocks + tail);
    std::sort(lengths.begin(), lengths.end());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
    return lengths;
}

class EngineEquivalence : public testing::TestWithParam<EngineCase> {
protected:
    const CipherRoutineTable& engine() const { return *GetParam().engine.routines; }
    const CipherRoutineTable& reference() const { return *GetParam().cipher->reference; }
    u32 batch() const { return GetParam().engine.batchBlocks; }

    std::vector<u32> allKeySizes() const {
        std::vector<u32> sizes;
        for (u32 k = 0; k <= GetParam().cipher->maxKeySizeCode; ++k) sizes.push_back(k);
        return sizes;
    }
    const std::vector<u32>& exportKeySizes() const { return GetParam().cipher->exportKeySizes; }

    Material material(u32 keySize, u32 counter) {
        return Material::random(rng_, keySize, counter, reference());
    }

    // One routine on the engine and on the reference, same inputs, same
    // placement; the outputs with the bytes around them must be equal.
    void expectSame(const ModeRoutine& routine, const Material& m, const Bytes& input, Output where,
                    Offsets offsets = {}) {
        SCOPED_TRACE(testing::Message()
                     << routine.name << " keySize " << m.keySize << " length " << input.size()
                     << (where == Output::InPlace ? " in place" : " separate") << " offsets "
                     << offsets.in << "/" << offsets.out << " counter " << m.counter);
        const Result expected = runOnce(reference(), routine, m, input, where, offsets);
        const Result actual = runOnce(engine(), routine, m, input, where, offsets);
        const std::size_t first = firstDifference(actual.storage, expected.storage);
        ASSERT_EQ(first, kNone) << "first difference at byte "
                                << static_cast<long long>(first) - static_cast<long long>(actual.at)
                                << " of the output";
    }

    // Compares every routine with the reference for each length and key
    // size, in place and into a separate buffer; or, for a dense run of
    // lengths, in place for even lengths and separately for odd ones.
    enum class Placements { Both, ByParity };
    void compare(const std::vector<u32>& lengths, const std::vector<u32>& keySizes,
                 Placements placements = Placements::Both) {
        for (const ModeRoutine& routine : modeRoutines()) {
            for (u32 keySize : keySizes) {
                const Material m = material(keySize, static_cast<u32>(rng_()));
                for (u32 length : lengths) {
                    const Bytes input = randomBytes(rng_, length);
                    for (Output where : {Output::Separate, Output::InPlace}) {
                        if (placements == Placements::ByParity &&
                            (where == Output::InPlace) != (length % 2 == 0))
                            continue;
                        expectSame(routine, m, input, where);
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }

    std::mt19937 rng_{20261215};
};

// The routines work for every row of the key-schedule table, so AES's odd
// codes (11 and 13 rounds) are compared too.
TEST_P(EngineEquivalence, EveryLengthUpTo1100) {
    std::vector<u32> lengths;
    for (u32 n = 0; n <= 1100; ++n) lengths.push_back(n);
    compare(lengths, allKeySizes());
}

TEST_P(EngineEquivalence, AroundMultiplesOfTheBatch) {
    compare(lengthsAroundBatches(batch()), exportKeySizes(), Placements::ByParity);
}

TEST_P(EngineEquivalence, LargeBuffers) {
    compare({65536 + 13, 262144 + 5, (1u << 20) + 16 * 37 + 5}, exportKeySizes());
}

// Input and output at every kind of misalignment, separately and together:
// a call shorter than a batch, which runs on the tail code alone, and one
// of three and six batches and a partial block.
TEST_P(EngineEquivalence, UnalignedBuffers) {
    const u32 w = batch();
    for (const ModeRoutine& routine : modeRoutines()) {
        for (u32 keySize : exportKeySizes()) {
            const Material m = material(keySize, 7);
            for (u32 length : {16 * (w - 1) + 7, 16 * 3 * w + 21, 16 * 6 * w + 21}) {
                const Bytes input = randomBytes(rng_, length);
                for (std::size_t offset : {0, 1, 3, 8, 15, 17, 33}) {
                    for (Output where : {Output::Separate, Output::InPlace}) {
                        expectSame(routine, m, input, where, {offset, 64 - offset});
                        if (HasFatalFailure()) return;
                    }
                }
            }
        }
    }
}

// CTR through the expanded-key routine, which lets the counter run on from
// 0 after 0xFFFFFFFF: the wrap falls on every position of the first two
// batches, and the carries into the counter's second, third and fourth
// byte inside a batch and at its first and last block. The shortest length
// is less than a batch, so it runs on the engines' tail code alone; the
// longest is enough batches for the runs that keep keys in registers or
// prepare them.
TEST_P(EngineEquivalence, CounterWrapsAndCarriesInsideABatch) {
    const ModeRoutine& ctr = expandedCtrRoutine();
    const u32 w = batch();
    std::vector<u32> counters;
    for (u32 before = 0; before <= std::max(2 * w + 1, 33u); ++before)
        counters.push_back(0xFFFFFFFFu - before);
    for (u32 counter : {0x00ffffffu - 17, 0x0000ffffu - 3, 0x000000ffu - 40, 0x0001fff0u,
                        0xfeffffffu - w, 0x12345678u, 0u})
        counters.push_back(counter);
    const u32 lengths[] = {16 * std::max(w, 4u) - 3 * 16 + 9, 16 * 2 * w, 16 * 3 * w + 9,
                           16 * 9 * w + 9};
    for (u32 keySize : exportKeySizes()) {
        for (std::size_t i = 0; i < counters.size(); ++i) {
            Material m = material(keySize, counters[i]);
            if (i % 2 == 1) {  // all ones would show a carry out of the counter
                m.ivec.fill(0xff);
                m.nonce.fill(0xff);
            }
            for (u32 length : lengths) {
                const Bytes input = randomBytes(rng_, length);
                for (Output where : {Output::Separate, Output::InPlace}) {
                    expectSame(ctr, m, input, where);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// The engines' own key expansions (on the AES instructions, or Camellia's
// on the engine's one-block F-function) write the table engine's
// schedule, with the key and the schedule at odd addresses and nothing
// written past it; and the raw-key routines, which run them, agree.
TEST_P(EngineEquivalence, KeyExpansionAndRawKeyRoutines) {
    const std::size_t scheduleBytes = GetParam().cipher->scheduleBytes;
    for (u32 keySize : allKeySizes()) {
        for (u32 seed = 0; seed < 24; ++seed) {
            SCOPED_TRACE(testing::Message() << "key size code " << keySize << " seed " << seed);
            const Bytes key = randomBytes(rng_, 33);
            Bytes expected(scheduleBytes + 8, 0x5a), actual = expected;
            reference().keyExpansion(keySize, key.data() + 1, expected.data() + 3);
            engine().keyExpansion(keySize, key.data() + 1, actual.data() + 3);
            ASSERT_EQ(actual, expected) << "key expansion";
            if (seed % 8 != 0) continue;
            const Material m = material(keySize, 5);
            for (u32 length : {1u, 5u, 16u, 21u, 48u, 100u, 16u * 33 + 7}) {
                const Bytes input = randomBytes(rng_, length);
                for (const ModeRoutine& routine : modeRoutines()) {
                    if (!routine.rawKey) continue;
                    expectSame(routine, m, input, Output::Separate);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineEquivalence, testing::ValuesIn(enginesUnderTest()),
                         caseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EngineEquivalence);

}  // namespace
