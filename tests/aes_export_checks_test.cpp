// Argument checks of the public exports: every rejected call returns -1 and
// leaves every buffer as it was; the valid neighbours of each rejected
// value are accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cpu_features.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

enum Pointer { kKey, kExpandedKey, kIv, kIvec, kNonce, kIn, kOut, kMac, kStatus, kPointerCount };

const char* const kPointerNames[kPointerCount] = {"key", "expandedKey", "iv",  "ivec",  "nonce",
                                                  "in",  "out",         "mac", "status"};

// One call's arguments; pointers listed in nulls are passed as null.
struct Call {
    u32 selector = 0;
    u32 keySize = 0;
    u32 length = 32;
    u32 counter = 0;
    std::array<bool, kPointerCount> nulls{};
    // out at this many bytes from in, inside one buffer; none: apart.
    std::optional<std::ptrdiff_t> outFromIn{};
};

// Every buffer an export can see, filled with a pattern so that any write
// shows.
struct Buffers {
    std::array<std::array<u8, 512>, kPointerCount> bytes;
    std::uint32_t status = 0x5a5a5a5a;

    Buffers() {
        for (std::size_t p = 0; p < bytes.size(); ++p)
            for (std::size_t i = 0; i < bytes[p].size(); ++i)
                bytes[p][i] = static_cast<u8>(p * 37 + i * 11 + 1);
    }
    bool operator==(const Buffers&) const = default;

    u8* at(Pointer p, const Call& call) {
        if (call.nulls[p]) return nullptr;
        // Overlapping buffers: in and out both in the middle of in's array.
        if (call.outFromIn && (p == kIn || p == kOut))
            return bytes[kIn].data() + kOverlapBase + (p == kOut ? *call.outFromIn : 0);
        return bytes[p].data();
    }
    static constexpr std::ptrdiff_t kOverlapBase = 128;
    std::uint32_t* statusAt(const Call& call) { return call.nulls[kStatus] ? nullptr : &status; }
};

enum class Family { Aes, Camellia, Status };

struct ExportCase {
    const char* name;
    Family family;
    bool counterLimit;              // the raw-key CTR exports
    std::vector<Pointer> required;  // in parameter order
    std::int32_t (*invoke)(Buffers& b, const Call& c);
};

const std::vector<ExportCase>& exportCases() {
    using F = Family;
    static const std::vector<ExportCase> cases = {
        {"AES_getProcStatus",
         F::Status,
         false,
         {kStatus},
         [](Buffers& b, const Call& c) { return AES_getProcStatus(b.statusAt(c)); }},
        {"AES_keyExpansion",
         F::Aes,
         false,
         {kKey, kExpandedKey},
         [](Buffers& b, const Call& c) {
             return AES_keyExpansion(c.selector, c.keySize, b.at(kKey, c), b.at(kExpandedKey, c));
         }},
        {"AES_CBC_encryptExp",
         F::Aes,
         false,
         {kExpandedKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CBC_encryptExp(c.selector, c.keySize, b.at(kExpandedKey, c), b.at(kIv, c),
                                       b.at(kIn, c), b.at(kOut, c), c.length);
         }},
        {"AES_CBC_decryptExp",
         F::Aes,
         false,
         {kExpandedKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CBC_decryptExp(c.selector, c.keySize, b.at(kExpandedKey, c), b.at(kIv, c),
                                       b.at(kIn, c), b.at(kOut, c), c.length);
         }},
        {"AES_CBC_encrypt",
         F::Aes,
         false,
         {kKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CBC_encrypt(c.selector, c.keySize, b.at(kKey, c), b.at(kIv, c),
                                    b.at(kIn, c), b.at(kOut, c), c.length);
         }},
        {"AES_CBC_decrypt",
         F::Aes,
         false,
         {kKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CBC_decrypt(c.selector, c.keySize, b.at(kKey, c), b.at(kIv, c),
                                    b.at(kIn, c), b.at(kOut, c), c.length);
         }},
        {"AES_CBC_mac",
         F::Aes,
         false,
         {kKey, kIv, kIn, kMac},
         [](Buffers& b, const Call& c) {
             return AES_CBC_mac(c.selector, c.keySize, b.at(kKey, c), b.at(kIv, c), b.at(kIn, c),
                                b.at(kMac, c), c.length);
         }},
        {"AES_ECB_encryptExp",
         F::Aes,
         false,
         {kExpandedKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_ECB_encryptExp(c.selector, c.keySize, b.at(kExpandedKey, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"AES_ECB_decryptExp",
         F::Aes,
         false,
         {kExpandedKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_ECB_decryptExp(c.selector, c.keySize, b.at(kExpandedKey, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"AES_ECB_encrypt",
         F::Aes,
         false,
         {kKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_ECB_encrypt(c.selector, c.keySize, b.at(kKey, c), b.at(kIn, c),
                                    b.at(kOut, c), c.length);
         }},
        {"AES_ECB_decrypt",
         F::Aes,
         false,
         {kKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_ECB_decrypt(c.selector, c.keySize, b.at(kKey, c), b.at(kIn, c),
                                    b.at(kOut, c), c.length);
         }},
        {"AES_CTR_encryptExp",
         F::Aes,
         false,
         {kExpandedKey, kIvec, kNonce, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CTR_encryptExp(c.selector, c.keySize, b.at(kExpandedKey, c), b.at(kIvec, c),
                                       b.at(kNonce, c), b.at(kIn, c), b.at(kOut, c), c.length,
                                       c.counter);
         }},
        {"AES_CTR_encrypt",
         F::Aes,
         true,
         {kKey, kIvec, kNonce, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return AES_CTR_encrypt(c.selector, c.keySize, b.at(kKey, c), b.at(kIvec, c),
                                    b.at(kNonce, c), b.at(kIn, c), b.at(kOut, c), c.length,
                                    c.counter);
         }},
        {"CAM_keyExpansion",
         F::Camellia,
         false,
         {kKey, kExpandedKey},
         [](Buffers& b, const Call& c) {
             return CAM_keyExpansion(c.keySize, b.at(kKey, c), b.at(kExpandedKey, c));
         }},
        {"CAM_CBC_encryptExp",
         F::Camellia,
         false,
         {kExpandedKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CBC_encryptExp(c.keySize, b.at(kExpandedKey, c), b.at(kIv, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"CAM_CBC_decryptExp",
         F::Camellia,
         false,
         {kExpandedKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CBC_decryptExp(c.keySize, b.at(kExpandedKey, c), b.at(kIv, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"CAM_CBC_encrypt",
         F::Camellia,
         false,
         {kKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CBC_encrypt(c.keySize, b.at(kKey, c), b.at(kIv, c), b.at(kIn, c),
                                    b.at(kOut, c), c.length);
         }},
        {"CAM_CBC_decrypt",
         F::Camellia,
         false,
         {kKey, kIv, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CBC_decrypt(c.keySize, b.at(kKey, c), b.at(kIv, c), b.at(kIn, c),
                                    b.at(kOut, c), c.length);
         }},
        {"CAM_CBC_mac",
         F::Camellia,
         false,
         {kKey, kIv, kIn, kMac},
         [](Buffers& b, const Call& c) {
             return CAM_CBC_mac(c.keySize, b.at(kKey, c), b.at(kIv, c), b.at(kIn, c), b.at(kMac, c),
                                c.length);
         }},
        {"CAM_ECB_encryptExp",
         F::Camellia,
         false,
         {kExpandedKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_ECB_encryptExp(c.keySize, b.at(kExpandedKey, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"CAM_ECB_decryptExp",
         F::Camellia,
         false,
         {kExpandedKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_ECB_decryptExp(c.keySize, b.at(kExpandedKey, c), b.at(kIn, c),
                                       b.at(kOut, c), c.length);
         }},
        {"CAM_ECB_encrypt",
         F::Camellia,
         false,
         {kKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_ECB_encrypt(c.keySize, b.at(kKey, c), b.at(kIn, c), b.at(kOut, c),
                                    c.length);
         }},
        {"CAM_ECB_decrypt",
         F::Camellia,
         false,
         {kKey, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_ECB_decrypt(c.keySize, b.at(kKey, c), b.at(kIn, c), b.at(kOut, c),
                                    c.length);
         }},
        {"CAM_CTR_encryptExp",
         F::Camellia,
         false,
         {kExpandedKey, kIvec, kNonce, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CTR_encryptExp(c.keySize, b.at(kExpandedKey, c), b.at(kIvec, c),
                                       b.at(kNonce, c), b.at(kIn, c), b.at(kOut, c), c.length,
                                       c.counter);
         }},
        {"CAM_CTR_encrypt",
         F::Camellia,
         true,
         {kKey, kIvec, kNonce, kIn, kOut},
         [](Buffers& b, const Call& c) {
             return CAM_CTR_encrypt(c.keySize, b.at(kKey, c), b.at(kIvec, c), b.at(kNonce, c),
                                    b.at(kIn, c), b.at(kOut, c), c.length, c.counter);
         }},
    };
    return cases;
}

std::vector<const ExportCase*> casesOf(Family family) {
    std::vector<const ExportCase*> found;
    for (const ExportCase& c : exportCases())
        if (c.family == family) found.push_back(&c);
    return found;
}

// Runs the call on fresh buffers; a rejected call must have touched none.
std::int32_t run(const ExportCase& exportCase, const Call& call) {
    Buffers buffers;
    const Buffers before = buffers;
    const std::int32_t result = exportCase.invoke(buffers, call);
    if (result == -1) {
        EXPECT_TRUE(buffers == before) << exportCase.name << " wrote before returning -1";
    }
    return result;
}

TEST(AesExportChecks, TheTableCoversAll25Exports) { EXPECT_EQ(exportCases().size(), 25u); }

TEST(AesExportChecks, ValidCallsAreAccepted) {
    for (const ExportCase& exportCase : exportCases()) {
        SCOPED_TRACE(exportCase.name);
        EXPECT_EQ(run(exportCase, Call{}), 0);
    }
}

TEST(AesExportChecks, SelectorAboveFiveIsRejected) {
    for (const ExportCase* exportCase : casesOf(Family::Aes)) {
        for (u32 selector : {0u, 1u, 2u, 3u, 4u, 5u})
            EXPECT_EQ(run(*exportCase, Call{.selector = selector}), 0)
                << exportCase->name << " selector " << selector;
        for (u32 selector : {6u, 7u, 8u, 255u, 0x80000000u, 0xffffffffu})
            EXPECT_EQ(run(*exportCase, Call{.selector = selector}), -1)
                << exportCase->name << " selector " << selector;
    }
}

TEST(AesExportChecks, OnlyEvenAesKeySizeCodesUpToFourAreAccepted) {
    for (const ExportCase* exportCase : casesOf(Family::Aes)) {
        for (u32 keySize : {0u, 2u, 4u})
            EXPECT_EQ(run(*exportCase, Call{.keySize = keySize}), 0)
                << exportCase->name << " keySize " << keySize;
        for (u32 keySize : {1u, 3u, 5u, 6u, 8u, 0xffffffffu})
            EXPECT_EQ(run(*exportCase, Call{.keySize = keySize}), -1)
                << exportCase->name << " keySize " << keySize;
    }
}

TEST(AesExportChecks, CamelliaKeySizeCodesZeroToTwoAreAccepted) {
    for (const ExportCase* exportCase : casesOf(Family::Camellia)) {
        for (u32 keySize : {0u, 1u, 2u})
            EXPECT_EQ(run(*exportCase, Call{.keySize = keySize}), 0)
                << exportCase->name << " keySize " << keySize;
        for (u32 keySize : {3u, 4u, 0xffffffffu})
            EXPECT_EQ(run(*exportCase, Call{.keySize = keySize}), -1)
                << exportCase->name << " keySize " << keySize;
    }
}

// The null-pointer cases run one export per test, so that an export that
// crashes on a null pointer instead of rejecting it is named by the test
// that was running (each case is a process of its own under CTest, and
// GoogleTest prints the running case's name before it starts).
class NullPointers : public testing::TestWithParam<ExportCase> {};

void PrintTo(const ExportCase& exportCase, std::ostream* os) { *os << exportCase.name; }

TEST_P(NullPointers, EachRequiredNullPointerIsRejected) {
    const ExportCase& exportCase = GetParam();
    for (Pointer pointer : exportCase.required) {
        Call call;
        call.nulls[pointer] = true;
        EXPECT_EQ(run(exportCase, call), -1)
            << exportCase.name << " with null " << kPointerNames[pointer];
    }
    Call allNull;
    allNull.nulls.fill(true);
    EXPECT_EQ(run(exportCase, allNull), -1) << exportCase.name << " with every pointer null";
}

// A null pointer is rejected also with a zero length, which needs no data.
TEST_P(NullPointers, RejectedAtLengthZero) {
    const ExportCase& exportCase = GetParam();
    for (Pointer pointer : exportCase.required) {
        Call call{.length = 0};
        call.nulls[pointer] = true;
        EXPECT_EQ(run(exportCase, call), -1)
            << exportCase.name << " with null " << kPointerNames[pointer];
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, NullPointers, testing::ValuesIn(exportCases()),
                         [](const testing::TestParamInfo<ExportCase>& info) {
                             return std::string(info.param.name);
                         });

// The raw-key CTR exports refuse a call whose last block counter,
// (length + 15) / 16 + counter, would pass 0xFFFFFFFF; the schedule forms
// accept the same call and let the counter wrap.
struct CounterLimitCase {
    u32 length;
    u32 counter;
    bool accepted;
};

constexpr CounterLimitCase kCounterLimitCases[] = {
    {32, 0xfffffffd, true},           // last block counter 0xFFFFFFFF
    {32, 0xfffffffe, false},          // would reach 0x100000000
    {17, 0xfffffffd, true},           // a partial block counts as a block
    {17, 0xfffffffe, false},          //
    {16, 0xfffffffe, true},           //
    {16, 0xffffffff, false},          //
    {1, 0xfffffffe, true},            //
    {1, 0xffffffff, false},           //
    {0, 0xffffffff, true},            // no block at all
    {48, 0, true},                    //
    {0xfffffff0, 0xf0000001, false},  // (2^32 - 16) / 16 + counter = 2^32
    {0xffffffff, 0xf0000000, false},  // the length alone would not wrap 32 bits
};

TEST(AesExportChecks, CtrCounterLimit) {
    for (const ExportCase& exportCase : exportCases()) {
        if (std::strstr(exportCase.name, "_CTR_") == nullptr) continue;
        for (const CounterLimitCase& limit : kCounterLimitCases) {
            // Accepted calls with huge lengths would run over 4 GiB of data.
            if (limit.length > 64 && (!exportCase.counterLimit || limit.accepted)) continue;
            const bool accepted = exportCase.counterLimit ? limit.accepted : true;
            EXPECT_EQ(run(exportCase, Call{.length = limit.length, .counter = limit.counter}),
                      accepted ? 0 : -1)
                << exportCase.name << " length " << limit.length << " counter " << std::hex
                << limit.counter;
        }
    }
}

// in and out may be one buffer or lie apart; a partial overlap is refused
// before anything is written, whichever of the two comes first.
TEST(AesExportChecks, PartiallyOverlappingBuffersAreRejected) {
    struct OverlapCase {
        std::ptrdiff_t outFromIn;
        u32 length;
        bool accepted;
    };
    constexpr OverlapCase kOverlapCases[] = {
        {0, 32, true},     // in place
        {3, 32, false},    // out a few bytes above in
        {-3, 32, false},   // below
        {16, 32, false},   // one block on
        {-16, 32, false},  //
        {31, 32, false},   // the last byte shared
        {-31, 32, false},  //
        {32, 32, true},    // adjacent
        {-32, 32, true},   //
        {1, 1, true},      // one byte each, side by side
        {-1, 1, true},     //
        {1, 2, false},     //
        {5, 0, true},      // nothing to read or write
        {17, 33, false},   // a partial block shared
    };
    for (const ExportCase& exportCase : exportCases()) {
        const auto& required = exportCase.required;
        if (std::find(required.begin(), required.end(), kOut) == required.end()) continue;
        for (const OverlapCase& overlap : kOverlapCases)
            EXPECT_EQ(
                run(exportCase, Call{.length = overlap.length, .outFromIn = overlap.outFromIn}),
                overlap.accepted ? 0 : -1)
                << exportCase.name << " out at in + " << overlap.outFromIn << ", length "
                << overlap.length;
    }
}

TEST(AesExportChecks, ProcStatus) {
    EXPECT_EQ(AES_getProcStatus(nullptr), -1);
    std::uint32_t status = 0xffffffff;
    ASSERT_EQ(AES_getProcStatus(&status), 0);
    EXPECT_EQ(status & ~0x1fu, 0u) << "bits above bit 4";
    EXPECT_EQ(status, blockforge::probeCapabilities()) << "the word the loader probed";
}

}  // namespace
