// Which engine each selector gets on processors with and without each
// feature, through the same choice the exports make; and that the names the
// programs print come from the same lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "blockforge.h"
#include "cpu_features.h"
#include "engine_names.h"
#include "engines.h"

namespace {

using blockforge::CpuFeatures;

constexpr std::uint32_t kLeaf1 = PROC_SSE | PROC_SSE2 | PROC_SSE3 | PROC_SSSE3;
constexpr std::uint32_t kAvx2 = blockforge::kFeatureAvx | blockforge::kFeatureAvx2;
constexpr std::uint32_t kAvx512 =
    blockforge::kFeatureAvx512F | blockforge::kFeatureAvx512BW | blockforge::kFeatureAvx512VL;

std::string aesChoice(std::uint32_t selector, CpuFeatures features) {
    return blockforge::aesEngineFor(selector, features).needs.name;
}

struct Processor {
    const char* what;
    CpuFeatures features;
    const char* automaticAes;  // what selectors 4 and 5 get
    const char* camellia;      // what the Camellia exports run
};

#if defined(__x86_64__)
constexpr const char* kAesNi = "aes-ni x8";
constexpr const char* kVaes256 = "vaes-256";
constexpr const char* kVaes512 = "vaes-512";
constexpr const char* kCamAesniAvx2 = "camellia-aesni-avx2";
constexpr const char* kCamGfniAvx2 = "camellia-gfni-avx2";
constexpr const char* kCamGfniAvx512 = "camellia-gfni-avx512";
#else
constexpr const char* kAesNi = "aes-ni x6";
constexpr const char* kVaes256 = kAesNi;  // the 32-bit build has no wide engines
constexpr const char* kVaes512 = kAesNi;
constexpr const char* kCamAesniAvx2 = "camellia-table";
constexpr const char* kCamGfniAvx2 = "camellia-table";
constexpr const char* kCamGfniAvx512 = "camellia-table";
#endif
constexpr const char* kCamTable = "camellia-table";
constexpr std::uint32_t kGfni = blockforge::kFeatureGfni;

const Processor kProcessors[] = {
    {"nothing at all", {0, 0}, "aes-table", kCamTable},
    {"SSE to SSSE3 (Nehalem)", {kLeaf1, 0}, "aes-table", kCamTable},
    {"AVX2 and VAES without AES-NI",
     {kLeaf1, kAvx2 | blockforge::kFeatureVaes},
     "aes-table",
     kCamTable},
    {"AVX2 and GFNI without AES-NI", {kLeaf1, kAvx2 | kGfni}, "aes-table", kCamGfniAvx2},
    {"AVX-512 and GFNI without AES-NI",
     {kLeaf1, kAvx2 | kAvx512 | kGfni},
     "aes-table",
     kCamGfniAvx512},
    {"AES-NI", {kLeaf1 | PROC_AESNI, 0}, kAesNi, kCamTable},
    {"AES-NI, GFNI without AVX2",
     {kLeaf1 | PROC_AESNI, blockforge::kFeatureAvx | kGfni},
     kAesNi,
     kCamTable},
    {"AES-NI, AVX2 (Haswell)", {kLeaf1 | PROC_AESNI, kAvx2}, kAesNi, kCamAesniAvx2},
    {"AES-NI, VAES without AVX2",
     {kLeaf1 | PROC_AESNI, blockforge::kFeatureVaes},
     kAesNi,
     kCamTable},
    {"AES-NI, AVX2, VAES (qemu max)",
     {kLeaf1 | PROC_AESNI, kAvx2 | blockforge::kFeatureVaes | blockforge::kFeatureVpclmulqdq},
     kVaes256,
     kCamAesniAvx2},
    {"AES-NI, AVX2, VAES, GFNI without AVX-512",
     {kLeaf1 | PROC_AESNI, kAvx2 | blockforge::kFeatureVaes | kGfni},
     kVaes256,
     kCamGfniAvx2},
    {"AES-NI, AVX-512 without VAES", {kLeaf1 | PROC_AESNI, kAvx2 | kAvx512}, kAesNi, kCamAesniAvx2},
    {"AES-NI, AVX-512 F and BW without VL, VAES, GFNI",
     {kLeaf1 | PROC_AESNI, kAvx2 | blockforge::kFeatureAvx512F | blockforge::kFeatureAvx512BW |
                               blockforge::kFeatureVaes | kGfni},
     kVaes256,
     kCamGfniAvx2},
    {"AES-NI, AVX-512F only, VAES, GFNI",
     {kLeaf1 | PROC_AESNI, kAvx2 | blockforge::kFeatureAvx512F | blockforge::kFeatureVaes | kGfni},
     kVaes256,
     kCamGfniAvx2},
    {"AES-NI, AVX-512, VAES, GFNI",
     {kLeaf1 | PROC_AESNI, kAvx2 | kAvx512 | blockforge::kFeatureVaes | kGfni},
     kVaes512,
     kCamGfniAvx512},
};

TEST(EngineChoice, EverySelectorOnEveryProcessor) {
    for (const Processor& p : kProcessors) {
        SCOPED_TRACE(p.what);
        for (std::uint32_t selector = 0; selector < blockforge::kFirstHardwareSelector; ++selector)
            EXPECT_EQ(aesChoice(selector, p.features), "aes-table") << "selector " << selector;
        EXPECT_EQ(aesChoice(4, p.features), p.automaticAes);
        EXPECT_EQ(aesChoice(5, p.features), p.automaticAes);
        EXPECT_STREQ(blockforge::camelliaEngineFor(p.features).needs.name, p.camellia);
    }
}

// The name-only lists that programs link give the same answers.
TEST(EngineChoice, NamesForProgramsMatchTheDispatch) {
    for (const Processor& p : kProcessors) {
        SCOPED_TRACE(p.what);
        for (std::uint32_t selector = 0; selector <= 5; ++selector)
            EXPECT_EQ(blockforge::aesEngineName(selector, p.features),
                      aesChoice(selector, p.features));
        EXPECT_STREQ(blockforge::aesEngineName(6, p.features),
                     blockforge::aesEngineName(5, p.features));
        EXPECT_STREQ(blockforge::camelliaEngineName(p.features),
                     blockforge::camelliaEngineFor(p.features).needs.name);
    }
}

TEST(EngineChoice, ListsHaveDistinctNamesAndEveryRowHasRoutines) {
    for (auto engines : {blockforge::aesEngines(), blockforge::camelliaEngines()}) {
        std::set<std::string> names;
        for (const blockforge::EngineRow& row : engines) {
            EXPECT_TRUE(names.insert(row.needs.name).second) << row.needs.name;
            EXPECT_NE(row.routines, nullptr) << row.needs.name;
        }
    }
}

// Every AES table shares the one key expansion.
// Every AES engine expands a key into the same bytes (the engines on the
// AES instructions with their own expansion, the others with the table's),
// so an expanded key from one engine serves every other.
TEST(EngineChoice, EveryAesEngineExpandsKeysIntoTheSameBytes) {
    const auto& reference = *blockforge::aesEngines().back().routines;  // the table engine
    std::uint32_t seed = 20261216u;
    for (const std::uint32_t keySize : {0u, 2u, 4u}) {
        for (int trial = 0; trial < 16; ++trial) {
            std::uint8_t key[32];
            for (std::uint8_t& byte : key)
                byte = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
            std::uint8_t expected[AES_SCHEDULE_BYTES_256] = {};
            reference.keyExpansion(keySize, key, expected);
            for (const blockforge::EngineRow& row : blockforge::aesEngines()) {
                if (!blockforge::engineRuns(row.needs, blockforge::kAutomaticSelector,
                                            blockforge::loadedCpuFeatures()))
                    continue;  // this processor lacks its instructions
                std::uint8_t schedule[AES_SCHEDULE_BYTES_256] = {};
                row.routines->keyExpansion(keySize, key, schedule);
                EXPECT_EQ(0, std::memcmp(schedule, expected, sizeof schedule))
                    << row.needs.name << ", key size code " << keySize;
            }
        }
    }
}

// The load-time probe's features are what a fresh probe reads, and the
// public capability word is unchanged by the extended probe.
TEST(EngineChoice, LoadTimeFeaturesMatchAFreshProbe) {
    const CpuFeatures fresh = blockforge::probeCpuFeatures();
    const CpuFeatures loaded = blockforge::loadedCpuFeatures();
    EXPECT_EQ(loaded.capabilities, fresh.capabilities);
    EXPECT_EQ(loaded.extended, fresh.extended);
    std::uint32_t status = 0xffffffffu;
    ASSERT_EQ(AES_getProcStatus(&status), 0);
    EXPECT_EQ(status, fresh.capabilities);
    EXPECT_EQ(status & ~0x1fu, 0u);
    // Features that need others: AVX2 needs the YMM state that AVX needs too.
    if (fresh.extended & blockforge::kFeatureAvx2) {
        EXPECT_TRUE(fresh.extended & blockforge::kFeatureAvx);
    }
}

// The exports dispatch through the engine the lists choose for the features
// found at load time, for every selector. A dispatch that chose with other
// features would still give the right bytes, only slower or through tables.
TEST(EngineChoice, ExportsRunTheEngineChosenForTheLoadedFeatures) {
    const CpuFeatures loaded = blockforge::loadedCpuFeatures();
    for (std::uint32_t selector = 0; selector <= blockforge::kAutomaticSelector; ++selector) {
        SCOPED_TRACE(testing::Message() << "AES selector " << selector);
        const blockforge::EngineRow& chosen = blockforge::aesEngineFor(selector, loaded);
        EXPECT_STREQ(blockforge::exportedAesEngineRow(selector).needs.name, chosen.needs.name);
        EXPECT_EQ(&blockforge::exportedAesEngine(selector), chosen.routines);
    }
    const blockforge::EngineRow& chosen = blockforge::camelliaEngineFor(loaded);
    EXPECT_STREQ(blockforge::exportedCamelliaEngineRow().needs.name, chosen.needs.name)
        << "Camellia exports";
    EXPECT_EQ(&blockforge::exportedCamelliaEngine(), chosen.routines) << "Camellia exports";
}

// Prints what this processor runs, for the logs of runs under emulation;
// BLOCKFORGE_EXPECT_AES_ENGINE, when set, names the engine selector 5 must get.
TEST(EngineChoice, ThisProcessor) {
    const CpuFeatures here = blockforge::loadedCpuFeatures();
    const std::string aes = aesChoice(5, here);
    std::printf("capability word 0x%02x, extended features 0x%02x: AES %s, Camellia %s\n",
                here.capabilities, here.extended, aes.c_str(),
                blockforge::camelliaEngineFor(here).needs.name);
    if (const char* expected = std::getenv("BLOCKFORGE_EXPECT_AES_ENGINE")) {
        EXPECT_EQ(aes, expected);
    }
    if (const char* expected = std::getenv("BLOCKFORGE_EXPECT_CAMELLIA_ENGINE")) {
        EXPECT_STREQ(blockforge::camelliaEngineFor(here).needs.name, expected);
    }
}

}  // namespace
