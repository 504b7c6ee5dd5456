// The byte-sliced Camellia engines against the one-block engine, byte for
// byte: every wide mode (ECB both ways, CBC decryption, CTR) and CBC
// encryption, every key size, every length from 0 to 1,100 bytes and the
// lengths around multiples of each engine's width, a large buffer, in place
// and into a separate buffer, at odd addresses, and CTR counters whose
// carries cross a wide batch. Bytes past the end of the output must stay as
// they were. An engine that this processor cannot run is skipped.
#include "camellia_vector_engines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "camellia_engine.h"
#include "camellia_key_schedule.h"

namespace {

namespace cam = blockforge::camellia;
using Bytes = std::vector<std::uint8_t>;

Bytes randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Engine {
    const cam::CamelliaVectorRoutines* routines;
    std::size_t lanes;  // blocks per wide step
    bool (*runsHere)();
};

bool hasAesniAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("aes"); }
bool hasGfniAvx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni"); }
bool hasGfniAvx512() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("gfni");
}

const Engine kEngines[] = {
    {&cam::kCamelliaAesniAvx2, 32, hasAesniAvx2},
    {&cam::kCamelliaGfniAvx2, 32, hasGfniAvx2},
    {&cam::kCamelliaGfniAvx512, 64, hasGfniAvx512},
};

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

// Runs one mode through the given routines, or through the one-block engine
// when routines is null.
void run(const cam::CamelliaVectorRoutines* routines, Mode mode, const Inputs& a,
         const std::uint8_t* in, std::uint8_t* out, std::uint32_t length) {
    switch (mode) {
        case Mode::EcbEncrypt:
            (routines ? routines->ecbEncryptExp : cam::ecbEncryptExp)(a.keySize, a.schedule, in,
                                                                      out, length);
            break;
        case Mode::EcbDecrypt:
            (routines ? routines->ecbDecryptExp : cam::ecbDecryptExp)(a.keySize, a.schedule, in,
                                                                      out, length);
            break;
        case Mode::CbcEncrypt:
            (routines ? routines->cbcEncryptExp : cam::cbcEncryptExp)(a.keySize, a.schedule, a.iv,
                                                                      in, out, length);
            break;
        case Mode::CbcDecrypt:
            (routines ? routines->cbcDecryptExp : cam::cbcDecryptExp)(a.keySize, a.schedule, a.iv,
                                                                      in, out, length);
            break;
        case Mode::Ctr:
            (routines ? routines->ctrEncryptExp : cam::ctrEncryptExp)(
                a.keySize, a.schedule, a.iv, a.nonce, in, out, length, a.counter);
            break;
    }
}

class CamelliaVectorEngine : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (!GetParam().runsHere())
            GTEST_SKIP() << GetParam().routines->name << " needs instructions this processor lacks";
        for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize) {
            const Bytes key = randomBytes(cam::camKeyBytes(keySize), 40 + keySize);
            schedules[keySize].assign(cam::kCamExpandedKeyMaxBytes, 0);
            cam::keyExpansion(keySize, key.data(), schedules[keySize].data());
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
        const cam::CamelliaVectorRoutines* engine = GetParam().routines;
        const std::size_t size = offset + length + 64;
        const Bytes source = randomBytes(size, length * 31 + offset);
        const Bytes filler = randomBytes(size, length * 17 + 5);
        Bytes expected = inPlace ? source : filler;
        Bytes actual = expected;
        if (inPlace) {
            run(nullptr, mode, a, expected.data() + offset, expected.data() + offset, length);
            run(engine, mode, a, actual.data() + offset, actual.data() + offset, length);
        } else {
            run(nullptr, mode, a, source.data() + offset, expected.data() + offset, length);
            run(engine, mode, a, source.data() + offset, actual.data() + offset, length);
        }
        if (expected == actual) return ::testing::AssertionSuccess();
        std::size_t first = 0;
        while (expected[first] == actual[first]) ++first;
        return ::testing::AssertionFailure()
               << engine->name << ", " << modeName(mode) << ", key size code " << a.keySize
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
    const auto span = static_cast<std::uint32_t>(16 * GetParam().lanes);
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (std::uint32_t multiple = 1; multiple <= 5; ++multiple)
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
    const auto span = static_cast<std::uint32_t>(16 * GetParam().lanes);
    for (std::uint32_t keySize = 0; keySize <= cam::kCamMaxKeySizeCode; ++keySize)
        for (Mode mode : kModes)
            for (std::size_t offset : {1, 3, 8, 15, 17, 33})
                for (bool inPlace : {false, true})
                    ASSERT_TRUE(matches(mode, inputs(keySize), 3 * span + 21, inPlace, offset));
}

// Counters chosen so that the wrap of the 32-bit counter, and the carries
// into its second, third and fourth byte, fall inside a wide batch (and at
// its first and last block).
TEST_P(CamelliaVectorEngine, CtrCarriesAndWrapInsideABatchMatch) {
    const auto lanes = static_cast<std::uint32_t>(GetParam().lanes);
    const std::uint32_t length = 16 * 3 * lanes + 9;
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
            for (bool inPlace : {false, true})
                ASSERT_TRUE(matches(Mode::Ctr, inputs(keySize, counter), length, inPlace));
}

INSTANTIATE_TEST_SUITE_P(Engines, CamelliaVectorEngine, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             std::string name = info.param.routines->name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
