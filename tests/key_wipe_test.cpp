// A raw-key call expands the key on its own stack and must leave no schedule
// there. The stack below the test is painted with a pattern, one raw-key
// call is made, and the same region is searched for what the call left: any
// 16-byte run of the key's schedule (the expanded key, and the engines'
// round-key copies, which hold the same bytes) and, for Camellia, any subkey
// as the byte-sliced engines broadcast it (each byte sixteen times). Every
// engine, key size and raw-key routine; a wipe that the compiler dropped or
// that someone removed shows here, though no output byte changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "aes_engines.h"

namespace {

using aes_test::AesEngine;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using Bytes = std::vector<u8>;
using Routines = blockforge::CipherRoutineTable;

// Deeper than any raw-key call goes, its engine's copies of the round keys
// included.
constexpr std::size_t kDepth = 32 * 1024;
// Lengths of the calls: enough blocks for every engine's widest batch, so
// the wide engines run, and a few blocks and a partial one, which only the
// engines' tail code sees.
constexpr u32 kLengths[] = {4096, 16 * 5 + 3};
constexpr u32 kLongest = 4096;

// Fills kDepth bytes of the stack below the caller with a pattern that no
// schedule holds.
[[gnu::noinline]] void paintStack() {
    u8 area[kDepth];
    std::uint32_t x = 0x9e3779b9u;
    for (u8& byte : area) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<u8>(x >> 24);
    }
    __asm__ volatile("" : : "r"(area) : "memory");
}

// What the calls made since paintStack() left in the same region: a frame
// of the same size at the same depth, read as it is found (the empty asm
// hides that nothing here wrote it).
[[gnu::noinline]] Bytes stackLeftovers() {
    u8 area[kDepth];
    u8* bytes = area;
    __asm__ volatile("" : "+r"(bytes) : : "memory");
    return Bytes(bytes, bytes + kDepth);
}

struct RawKeyCall {
    const char* name;
    void (*run)(const Routines&, u32 keySize, const u8* key, u8* buffer, u32 length);
};

constexpr u8 kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

const RawKeyCall kRawKeyCalls[] = {
    {"ECB_encrypt",
     [](const Routines& r, u32 k, const u8* key, u8* b, u32 n) { r.ECB_encrypt(k, key, b, b, n); }},
    {"ECB_decrypt",
     [](const Routines& r, u32 k, const u8* key, u8* b, u32 n) { r.ECB_decrypt(k, key, b, b, n); }},
    {"CBC_encrypt", [](const Routines& r, u32 k, const u8* key, u8* b,
                       u32 n) { r.CBC_encrypt(k, key, kIv, b, b, n); }},
    {"CBC_decrypt", [](const Routines& r, u32 k, const u8* key, u8* b,
                       u32 n) { r.CBC_decrypt(k, key, kIv, b, b, n); }},
    {"CBC_mac", [](const Routines& r, u32 k, const u8* key, u8* b,
                   u32 n) { r.CBC_mac(k, key, kIv, b, b + n, n); }},
    {"CTR_encrypt", [](const Routines& r, u32 k, const u8* key, u8* b,
                       u32 n) { r.CTR_encrypt(k, key, kIv, kIv + 8, b, b, n, 7); }},
};

struct KeySize {
    u32 code;
    u32 keyBytes;
    u32 scheduleBytes;
};

constexpr KeySize kAesKeySizes[] = {{0, 16, AES_SCHEDULE_BYTES_128},
                                    {2, 24, AES_SCHEDULE_BYTES_192},
                                    {4, 32, AES_SCHEDULE_BYTES_256}};
constexpr KeySize kCamelliaKeySizes[] = {{0, 16, CAM_SCHEDULE_BYTES_128},
                                         {1, 24, CAM_SCHEDULE_BYTES_192},
                                         {2, 32, CAM_SCHEDULE_BYTES_256}};

// Where in the leftovers a 16-byte run of the schedule starts, or "".
std::string scheduleRunIn(const Bytes& left, const Bytes& schedule) {
    for (std::size_t offset = 0; offset + 16 <= schedule.size(); ++offset) {
        const auto run = schedule.begin() + static_cast<std::ptrdiff_t>(offset);
        const auto found = std::search(left.begin(), left.end(), run, run + 16);
        if (found != left.end())
            return "schedule bytes " + std::to_string(offset) + " to " +
                   std::to_string(offset + 15) + ", " + std::to_string(left.end() - found) +
                   " bytes below the caller";
    }
    return "";
}

// Where in the leftovers a Camellia subkey (8 bytes of the schedule) lies
// broadcast, each byte sixteen times, or "".
std::string broadcastSubkeyIn(const Bytes& left, const Bytes& schedule) {
    for (std::size_t subkey = 0; subkey + 1 <= schedule.size() / 8; ++subkey) {
        Bytes rows;
        for (std::size_t j = 0; j < 8; ++j) rows.insert(rows.end(), 16, schedule[8 * subkey + j]);
        const auto found = std::search(left.begin(), left.end(), rows.begin(), rows.end());
        if (found != left.end())
            return "subkey " + std::to_string(subkey) + " broadcast, " +
                   std::to_string(left.end() - found) + " bytes below the caller";
    }
    return "";
}

class KeyWipe : public testing::TestWithParam<AesEngine> {
protected:
    void expectNoScheduleLeft(std::span<const KeySize> sizes, bool broadcastRows) {
        const Routines& engine = *GetParam().routines;
        std::mt19937 rng(20261215);
        for (const KeySize& size : sizes) {
            Bytes key(size.keyBytes);
            for (u8& byte : key) byte = static_cast<u8>(rng());
            Bytes schedule(size.scheduleBytes);
            engine.keyExpansion(size.code, key.data(), schedule.data());
            Bytes buffer(kLongest + 16);
            for (u8& byte : buffer) byte = static_cast<u8>(rng());

            for (const RawKeyCall& call : kRawKeyCalls) {
                for (u32 length : kLengths) {
                    SCOPED_TRACE(testing::Message() << call.name << ", " << 8 * size.keyBytes
                                                    << "-bit key, " << length << " bytes");
                    paintStack();
                    call.run(engine, size.code, key.data(), buffer.data(), length);
                    const Bytes left = stackLeftovers();
                    EXPECT_EQ(scheduleRunIn(left, schedule), "") << "the call left its schedule";
                    if (broadcastRows) {
                        EXPECT_EQ(broadcastSubkeyIn(left, schedule), "")
                            << "the call left its broadcast subkeys";
                    }
                }
            }
        }
    }
};

class AesKeyWipe : public KeyWipe {};
class CamelliaKeyWipe : public KeyWipe {};

TEST_P(AesKeyWipe, RawKeyCallsLeaveNoSchedule) { expectNoScheduleLeft(kAesKeySizes, false); }

TEST_P(CamelliaKeyWipe, RawKeyCallsLeaveNoSchedule) {
    expectNoScheduleLeft(kCamelliaKeySizes, true);
}

INSTANTIATE_TEST_SUITE_P(Engines, AesKeyWipe, testing::ValuesIn(aes_test::aesEngines()),
                         aes_test::engineTestName);
INSTANTIATE_TEST_SUITE_P(Engines, CamelliaKeyWipe, testing::ValuesIn(aes_test::camelliaEngines()),
                         aes_test::engineTestName);

}  // namespace
