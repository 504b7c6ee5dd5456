// The byte-sliced Camellia engines against the one-block engine, byte for
// byte: every wide mode (ECB both ways, CBC decryption, CTR) and CBC
// encryption, every key size, every length from 0 to 1,100 bytes and the
// lengths around multiples of each engine's width, a large buffer, in place
// and into a separate buffer, at odd addresses, and CTR counters whose
// carries cross a wide batch; the engines' key expansions and raw-key
// routines, CBC-MAC included. Bytes past the end of the output must stay as
// they were. Engines that this processor cannot run are left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "camellia_key_schedule.h"
#include "camellia_routine_table.h"

namespace {

namespace cam = blockforge::camellia;
using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

using aes_test::AesEngine;
using blockforge::CamelliaRoutineTable;

// The byte-sliced engines this processor runs; the table engine is the
// reference.
std::vector<AesEngine> vectorEngines() {
    std::vector<AesEngine> engines;
    for (const AesEngine& engine : aes_test::camelliaEngines())
        if (engine.routines != &cam::kCamelliaTableRoutines) engines.push_back(engine);
    return engines;
}

// The widest batch of any engine, in bytes (64 blocks); the narrower ones
// divide it.
constexpr std::uint32_t kWidestBatchBytes = 64 * 16;

enum class Mode { EcbEncrypt, EcbDecrypt, CbcEncrypt, CbcDecrypt, Ctr };
const Mode kModes[] = {Mode::EcbEncrypt, Mode::EcbDecrypt, Mode::CbcEncrypt, Mode::CbcDecrypt,
                       Mode::Ctr};

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::EcbEncrypt:
            return "ECB encryption";
        case Mode::EcbDecrypt:
            return "ECB decryption";
        case Mode::CbcEncrypt:
            return "CBC encryption";
        case Mode::CbcDecrypt:
            return "CBC decryption";
        default:
            return "CTR";
    }
}

struct Inputs {
    std::uint32_t keySize;
    const std::uint8_t* schedule;
    const std::uint8_t* iv;     // also the CTR ivec (its first 8 bytes)
    const std::uint8_t* nonce;  // 4 bytes
    std::uint32_t counter;
};

void run(const CamelliaRoutineTable& r, Mode mode, const Inputs& a, const std::uint8_t* in,
         std::uint8_t* out, std::uint32_t length) {
    switch (mode) {
        case Mode::EcbEncrypt:
            r.ECB_encryptExp(a.keySize, a.schedule, in, out, length);
            break;
        case Mode::EcbDecrypt:
            r.ECB_decryptExp(a.keySize, a.schedule, in, out, length);
            break;
        case Mode::CbcEncrypt:
            r.CBC_encryptExp(a.keySize, a.schedule, a.iv, in, out, length);
            break;
        case Mode::CbcDecrypt:
            r.CBC_decryptExp(a.keySize, a.schedule, a.iv, in, out, length);
            break;
        case Mode::Ctr:
            r.CTR_encryptExp(a.keySize, a.schedule, a.iv, a.nonce, in, out, length, a.counter);
            break;
    }
}

class CamelliaVectorEngine : public ::testing::TestWithParam<AesEngine> {
protected:
    void SetUp() override {
        for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize) {
            const Bytes key = randomBytes(cam::camKeyBytes(keySize), 40 + keySize);
            schedules[keySize].assign(cam::kCamExpandedKeyMaxBytes, 0);
            cam::kCamelliaTableRoutines.keyExpansion(keySize, key.data(),
                                                     schedules[keySize].data());
        }
    }

    Inputs inputs(std::uint32_t keySize, std::uint32_t counter = 7) const {
        return {keySize, schedules[keySize].data(), iv.data(), nonce.data(), counter};
    }

    // One comparison: the engine and the one-block engine on the same input,
    // at byte offset `offset` of their buffers, either in place or into a
    // separate buffer. Both outputs start as the same filler, so bytes the
    // engine must not touch are compared too (including 64 bytes past the
    // end).
    ::testing::AssertionResult matches(Mode mode, const Inputs& a, std::uint32_t length,
                                       bool inPlace, std::size_t offset = 0) const {
        const CamelliaRoutineTable& engine = *GetParam().routines;
        const CamelliaRoutineTable& reference = cam::kCamelliaTableRoutines;
        const std::size_t size = offset + length + 64;
        const Bytes source = randomBytes(size, length * 31 + offset);
        const Bytes filler = randomBytes(size, length * 17 + 5);
        Bytes expected = inPlace ? source : filler;
        Bytes actual = expected;
        if (inPlace) {
            run(reference, mode, a, expected.data() + offset, expected.data() + offset, length);
            run(engine, mode, a, actual.data() + offset, actual.data() + offset, length);
        } else {
            run(reference, mode, a, source.data() + offset, expected.data() + offset, length);
            run(engine, mode, a, source.data() + offset, actual.data() + offset, length);
        }
        if (expected == actual) return ::testing::AssertionSuccess();
        std::size_t first = 0;
        while (expected[first] == actual[first]) ++first;
        return ::testing::AssertionFailure()
               << GetParam().name << ", " << modeName(mode) << ", key size code " << a.keySize
               << ", length " << length << (inPlace ? ", in place" : ", separate") << ", offset "
               << offset << ", counter " << a.counter << ": first difference at byte "
               << first - offset;
    }

    Bytes schedules[3];
    const Bytes iv = randomBytes(16, 11);
    const Bytes nonce = randomBytes(4, 12);
};

TEST_P(CamelliaVectorEngine, EveryLengthUpTo1100MatchesTheOneBlockEngine) {
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (std::uint32_t length = 0; length <= 1100; ++length)
                for (bool inPlace : {false, true})
                    ASSERT_TRUE(matches(mode, inputs(keySize), length, inPlace));
}

TEST_P(CamelliaVectorEngine, LengthsAroundMultiplesOfTheWidthMatch) {
    const std::uint32_t span = kWidestBatchBytes / 2;
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (std::uint32_t multiple = 1; multiple <= 10; ++multiple)
                for (std::uint32_t length = multiple * span - 33; length <= multiple * span + 33;
                     ++length)
                    ASSERT_TRUE(matches(mode, inputs(keySize), length, length % 2 == 0));
}

TEST_P(CamelliaVectorEngine, LargeBuffersMatch) {
    const std::uint32_t length = (1u << 20) + 16 * 37 + 5;
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (bool inPlace : {false, true})
                ASSERT_TRUE(matches(mode, inputs(keySize), length, inPlace));
}

TEST_P(CamelliaVectorEngine, UnalignedBuffersMatch) {
    const std::uint32_t span = kWidestBatchBytes;
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (std::size_t offset : {1, 3, 8, 15, 17, 33})
                for (bool inPlace : {false, true})
                    ASSERT_TRUE(matches(mode, inputs(keySize), 3 * span + 21, inPlace, offset));
}

// Counters chosen so that the wrap of the 32-bit counter, and the carries
// into its second, third and fourth byte, fall inside a wide batch (and at
// its first and last block). The shorter length is less than the widest
// batch, so its carries fall inside the engines' tail code.
TEST_P(CamelliaVectorEngine, CtrCarriesAndWrapInsideABatchMatch) {
    const std::uint32_t lanes = kWidestBatchBytes / 16;
    const std::uint32_t lengths[] = {16 * 3 * lanes + 9, 16 * (lanes - 3) + 9};
    const std::uint32_t counters[] = {
        0xffffffffu - 5,
        0xffffffffu - lanes,
        0xffffffffu,
        0xfffffffeu,
        0x00ffffffu - 17,
        0x0000ffffu - 3,
        0x000000ffu - 40,
        0x0001fff0u,
        0xfeffffffu - lanes,
        0x12345678u,
        0,
        0xffffffffu - 2 * lanes + 1,
    };
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (std::uint32_t counter : counters)
            for (std::uint32_t length : lengths)
                for (bool inPlace : {false, true})
                    ASSERT_TRUE(matches(Mode::Ctr, inputs(keySize, counter), length, inPlace));
}

// The engines' own key expansions (on their one-block F-function) and the
// routines that run them: the schedule and every raw-key routine, CBC-MAC
// included, equal the table engine's for keys of every size, with the key
// and the schedule at odd addresses.
TEST_P(CamelliaVectorEngine, KeyExpansionAndRawKeyRoutinesMatch) {
    const CamelliaRoutineTable& engine = *GetParam().routines;
    const CamelliaRoutineTable& reference = cam::kCamelliaTableRoutines;
    struct RawKeyRoutine {
        const char* name;
        void (*run)(const CamelliaRoutineTable&, std::uint32_t keySize, const std::uint8_t* key,
                    const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                    std::uint32_t length);
    };
    const RawKeyRoutine kRoutines[] = {
        {"CBC_encrypt", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                           const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                           std::uint32_t n) { r.CBC_encrypt(ks, k, iv, in, out, n); }},
        {"CBC_decrypt", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                           const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                           std::uint32_t n) { r.CBC_decrypt(ks, k, iv, in, out, n); }},
        {"CBC_mac", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                       const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                       std::uint32_t n) { r.CBC_mac(ks, k, iv, in, out, n); }},
        {"ECB_encrypt", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                           const std::uint8_t*, const std::uint8_t* in, std::uint8_t* out,
                           std::uint32_t n) { r.ECB_encrypt(ks, k, in, out, n); }},
        {"ECB_decrypt", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                           const std::uint8_t*, const std::uint8_t* in, std::uint8_t* out,
                           std::uint32_t n) { r.ECB_decrypt(ks, k, in, out, n); }},
        {"CTR_encrypt", [](const CamelliaRoutineTable& r, std::uint32_t ks, const std::uint8_t* k,
                           const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
                           std::uint32_t n) { r.CTR_encrypt(ks, k, iv, iv + 8, in, out, n, 5); }},
    };
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize) {
        for (std::uint32_t seed = 0; seed < 24; ++seed) {
            SCOPED_TRACE(::testing::Message() << "key size code " << keySize << " seed " << seed);
            const Bytes key = randomBytes(cam::camKeyBytes(keySize) + 1, 1000 * keySize + seed);
            Bytes expected(cam::kCamExpandedKeyMaxBytes + 8, 0x5a), actual = expected;
            reference.keyExpansion(keySize, key.data() + 1, expected.data() + 3);
            engine.keyExpansion(keySize, key.data() + 1, actual.data() + 3);
            ASSERT_EQ(actual, expected) << "key expansion";
            if (seed % 8 != 0) continue;
            for (std::uint32_t length : {1u, 5u, 16u, 21u, 48u, 100u, 16u * 33 + 7}) {
                const Bytes in = randomBytes(length, length + seed);
                const Bytes iv = randomBytes(16, seed + 77);
                for (const RawKeyRoutine& routine : kRoutines) {
                    Bytes want(length + 32, 0xc3), got = want;
                    routine.run(reference, keySize, key.data() + 1, iv.data(), in.data(),
                                want.data(), length);
                    routine.run(engine, keySize, key.data() + 1, iv.data(), in.data(), got.data(),
                                length);
                    ASSERT_EQ(got, want) << routine.name << ", " << length << " bytes";
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CamelliaVectorEngine, ::testing::ValuesIn(vectorEngines()),
                         aes_test::engineTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CamelliaVectorEngine);

}  // namespace
