// Which exports let the key or the data steer a branch or a memory address,
// as valgrind's memcheck sees it: the key, the key schedule and the input
// are marked undefined before each call, and every conditional jump or
// address that memcheck then finds undefined is an error it counts. Runs
// only under memcheck:
//   valgrind --tool=memcheck --error-limit=no --log-file=LOG constant_time_memcheck
//
// Every export runs over a table of lengths, for every key size:
//  - AES with selectors 4 and 5 runs an engine on the AES instructions and
//    must stay clean, raw-key calls (their key expansion), CBC-MAC and CTR
//    included;
//  - AES with selector 0 runs the table engine, which must light up: that
//    shows the check sees a key-indexed table at all;
//  - Camellia must stay clean, except for the cases that
//    kCamelliaNotYetConstantTime names. A case named there that comes out
//    clean fails too, so that the list says what is true. The table
//    engine, called directly, must light up.
// Valgrind offers neither AVX-512 nor VAES nor GFNI, so the library runs the
// engines it can run there (aes-ni, camellia-aesni-avx2); it prints them.
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "blockforge.h"
#include "camellia_routine_table.h"
#include "cpu_features.h"
#include "engines.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// Lengths in bytes: a partial block alone, one to three blocks with and
// without a tail, and one block either side of the batches of the AES-NI
// engine (eight blocks) and of the AVX2 Camellia engines (32 blocks).
constexpr u32 kLengths[] = {1,          5,       16,      21,      32,
                            48,         53,      7 * 16,  8 * 16,  9 * 16,
                            9 * 16 + 5, 31 * 16, 32 * 16, 33 * 16, 33 * 16 + 5};
constexpr u32 kMaxLength = 33 * 16 + 5;

struct Buffers {
    u8 key[32];
    u8 schedule[AES_SCHEDULE_BYTES_MAX > CAM_SCHEDULE_BYTES_MAX ? AES_SCHEDULE_BYTES_MAX
                                                                : CAM_SCHEDULE_BYTES_MAX];
    u8 iv[16];
    u8 nonce[4];
    u8 in[kMaxLength];
    u8 out[kMaxLength];
    u8 mac[16];
};

enum class Cipher { kAes, kCamellia };

struct Call {
    u32 selector;  // AES only
    u32 keySize;
    u32 length;
};

struct Export {
    const char* name;
    Cipher cipher;
    bool expandedKey;  // takes the schedule rather than the key
    void (*run)(const Call&, Buffers&);
};

constexpr u32 kCounter = 0x1234;

// clang-format off
const Export kExports[] = {
    {"AES_keyExpansion", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_keyExpansion(c.selector, c.keySize, b.key, b.schedule); }},
    {"AES_CBC_encryptExp", Cipher::kAes, true, [](const Call& c, Buffers& b) {
        AES_CBC_encryptExp(c.selector, c.keySize, b.schedule, b.iv, b.in, b.out, c.length); }},
    {"AES_CBC_decryptExp", Cipher::kAes, true, [](const Call& c, Buffers& b) {
        AES_CBC_decryptExp(c.selector, c.keySize, b.schedule, b.iv, b.in, b.out, c.length); }},
    {"AES_CBC_encrypt", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_CBC_encrypt(c.selector, c.keySize, b.key, b.iv, b.in, b.out, c.length); }},
    {"AES_CBC_decrypt", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_CBC_decrypt(c.selector, c.keySize, b.key, b.iv, b.in, b.out, c.length); }},
    {"AES_CBC_mac", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_CBC_mac(c.selector, c.keySize, b.key, b.iv, b.in, b.mac, c.length); }},
    {"AES_ECB_encryptExp", Cipher::kAes, true, [](const Call& c, Buffers& b) {
        AES_ECB_encryptExp(c.selector, c.keySize, b.schedule, b.in, b.out, c.length); }},
    {"AES_ECB_decryptExp", Cipher::kAes, true, [](const Call& c, Buffers& b) {
        AES_ECB_decryptExp(c.selector, c.keySize, b.schedule, b.in, b.out, c.length); }},
    {"AES_ECB_encrypt", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_ECB_encrypt(c.selector, c.keySize, b.key, b.in, b.out, c.length); }},
    {"AES_ECB_decrypt", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_ECB_decrypt(c.selector, c.keySize, b.key, b.in, b.out, c.length); }},
    {"AES_CTR_encryptExp", Cipher::kAes, true, [](const Call& c, Buffers& b) {
        AES_CTR_encryptExp(c.selector, c.keySize, b.schedule, b.iv, b.nonce, b.in, b.out,
                           c.length, kCounter); }},
    {"AES_CTR_encrypt", Cipher::kAes, false, [](const Call& c, Buffers& b) {
        AES_CTR_encrypt(c.selector, c.keySize, b.key, b.iv, b.nonce, b.in, b.out, c.length,
                        kCounter); }},
    {"CAM_keyExpansion", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_keyExpansion(c.keySize, b.key, b.schedule); }},
    {"CAM_CBC_encryptExp", Cipher::kCamellia, true, [](const Call& c, Buffers& b) {
        CAM_CBC_encryptExp(c.keySize, b.schedule, b.iv, b.in, b.out, c.length); }},
    {"CAM_CBC_decryptExp", Cipher::kCamellia, true, [](const Call& c, Buffers& b) {
        CAM_CBC_decryptExp(c.keySize, b.schedule, b.iv, b.in, b.out, c.length); }},
    {"CAM_CBC_encrypt", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_CBC_encrypt(c.keySize, b.key, b.iv, b.in, b.out, c.length); }},
    {"CAM_CBC_decrypt", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_CBC_decrypt(c.keySize, b.key, b.iv, b.in, b.out, c.length); }},
    {"CAM_CBC_mac", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_CBC_mac(c.keySize, b.key, b.iv, b.in, b.mac, c.length); }},
    {"CAM_ECB_encryptExp", Cipher::kCamellia, true, [](const Call& c, Buffers& b) {
        CAM_ECB_encryptExp(c.keySize, b.schedule, b.in, b.out, c.length); }},
    {"CAM_ECB_decryptExp", Cipher::kCamellia, true, [](const Call& c, Buffers& b) {
        CAM_ECB_decryptExp(c.keySize, b.schedule, b.in, b.out, c.length); }},
    {"CAM_ECB_encrypt", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_ECB_encrypt(c.keySize, b.key, b.in, b.out, c.length); }},
    {"CAM_ECB_decrypt", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_ECB_decrypt(c.keySize, b.key, b.in, b.out, c.length); }},
    {"CAM_CTR_encryptExp", Cipher::kCamellia, true, [](const Call& c, Buffers& b) {
        CAM_CTR_encryptExp(c.keySize, b.schedule, b.iv, b.nonce, b.in, b.out, c.length,
                           kCounter); }},
    {"CAM_CTR_encrypt", Cipher::kCamellia, false, [](const Call& c, Buffers& b) {
        CAM_CTR_encrypt(c.keySize, b.key, b.iv, b.nonce, b.in, b.out, c.length, kCounter); }},
};
// clang-format on

// Camellia calls that still let the key or the data steer a branch or an
// address on the engines valgrind runs: the export, and the lengths in
// bytes (inclusive) where it does.
struct KnownException {
    const char* exportName;
    u32 fromLength, toLength;
    const char* why;
};
// None at present: with the one-block F-function and the key expansion on
// it, every Camellia call of the vector engines is free of them.
constexpr std::array<KnownException, 0> kCamelliaNotYetConstantTime{};

const KnownException* knownException(const char* name, u32 length) {
    for (const KnownException& e : kCamelliaNotYetConstantTime)
        if (std::strcmp(e.exportName, name) == 0 && length >= e.fromLength && length <= e.toLength)
            return &e;
    return nullptr;
}

// Runs one call with the secrets undefined; returns whether memcheck found
// an error in it.
bool leaks(const Export& e, const Call& call) {
    static Buffers b;
    for (std::size_t i = 0; i < sizeof b.key; ++i) b.key[i] = static_cast<u8>(0x3c + 7 * i);
    for (std::size_t i = 0; i < sizeof b.iv; ++i) b.iv[i] = static_cast<u8>(0xa0 + i);
    std::memcpy(b.nonce, "\x01\x02\x03\x04", 4);
    for (std::size_t i = 0; i < sizeof b.in; ++i) b.in[i] = static_cast<u8>(i * 13);
    std::memset(b.out, 0, sizeof b.out);
    std::memset(b.mac, 0, sizeof b.mac);
    if (e.expandedKey) {
        if (e.cipher == Cipher::kAes)
            AES_keyExpansion(0, call.keySize, b.key, b.schedule);
        else
            CAM_keyExpansion(call.keySize, b.key, b.schedule);
        VALGRIND_MAKE_MEM_UNDEFINED(b.schedule, sizeof b.schedule);
    }
    VALGRIND_MAKE_MEM_UNDEFINED(b.key, sizeof b.key);
    VALGRIND_MAKE_MEM_UNDEFINED(b.in, sizeof b.in);

    const unsigned before = VALGRIND_COUNT_ERRORS;
    e.run(call, b);
    const unsigned after = VALGRIND_COUNT_ERRORS;
    // Everything is public again for the next case and for this program.
    VALGRIND_MAKE_MEM_DEFINED(&b, sizeof b);
    return after != before;
}

std::string lengthList(const std::vector<u32>& lengths) {
    std::string text;
    for (u32 length : lengths) {
        if (!text.empty()) text += ' ';
        text += std::to_string(length);
    }
    return text;
}

}  // namespace

int main() {
    if (!RUNNING_ON_VALGRIND) {
        std::fprintf(stderr,
                     "constant_time_memcheck: not running under valgrind; run it as\n"
                     "  valgrind --tool=memcheck --error-limit=no constant_time_memcheck\n");
        return 2;
    }
    using namespace blockforge;
    const CpuFeatures features = loadedCpuFeatures();
    if ((features.capabilities & PROC_AESNI) == 0) {
        std::fprintf(stderr,
                     "constant_time_memcheck: valgrind offers no AES-NI here, so no engine\n"
                     "that ought to be constant-time can run\n");
        return 2;
    }
    std::printf("engines: AES selector 0 %s, selectors 4/5 %s; Camellia %s\n",
                exportedAesEngineRow(0).needs.name, exportedAesEngineRow(5).needs.name,
                exportedCamelliaEngineRow().needs.name);
    std::printf("lengths:");
    for (u32 length : kLengths) std::printf(" %u", length);
    std::printf("\n\n");

    int failures = 0;
    std::vector<const KnownException*> exceptionsSeen;
    for (const Export& e : kExports) {
        const bool aes = e.cipher == Cipher::kAes;
        const std::vector<u32> keySizes =
            aes ? std::vector<u32>{0, 2, 4} : std::vector<u32>{0, 1, 2};
        const std::vector<u32> selectors = aes ? std::vector<u32>{4, 5} : std::vector<u32>{5};
        std::vector<u32> leaking, known;
        for (u32 length : kLengths) {
            bool leaked = false;
            for (u32 selector : selectors)
                for (u32 keySize : keySizes) leaked |= leaks(e, {selector, keySize, length});
            if (!leaked) continue;
            if (const KnownException* k = aes ? nullptr : knownException(e.name, length)) {
                known.push_back(length);
                exceptionsSeen.push_back(k);
            } else {
                leaking.push_back(length);
            }
        }
        std::printf("%-20s %s%s", e.name, aes ? "selectors 4/5: " : "",
                    leaking.empty() ? "clean" : "");
        if (!leaking.empty()) {
            std::printf("SECRET-DEPENDENT at %s", lengthList(leaking).c_str());
            ++failures;
        }
        if (!known.empty()) std::printf("; known exception at %s", lengthList(known).c_str());
        if (aes) {
            // The table engine must show up, or the check sees nothing.
            bool tableSeen = false;
            for (u32 length : {16u, 48u}) tableSeen |= leaks(e, {0, 0, length});
            std::printf("; selector 0 (table engine): %s", tableSeen ? "seen" : "NOT SEEN");
            if (!tableSeen) ++failures;
        }
        std::printf("\n");
    }
    // The Camellia table engine, which the exports do not run here, must
    // show up as well.
    {
        static Buffers b;
        std::memset(&b, 0, sizeof b);
        VALGRIND_MAKE_MEM_UNDEFINED(b.key, sizeof b.key);
        VALGRIND_MAKE_MEM_UNDEFINED(b.in, sizeof b.in);
        const unsigned before = VALGRIND_COUNT_ERRORS;
        camellia::kCamelliaTableRoutines.ECB_encrypt(0, b.key, b.in, b.out, 16);
        const bool seen = VALGRIND_COUNT_ERRORS != before;
        VALGRIND_MAKE_MEM_DEFINED(&b, sizeof b);
        std::printf("Camellia table engine (ECB, 16 bytes): %s\n", seen ? "seen" : "NOT SEEN");
        if (!seen) ++failures;
    }
    for (const KnownException& k : kCamelliaNotYetConstantTime) {
        bool seen = false;
        for (const KnownException* s : exceptionsSeen) seen |= s == &k;
        if (!seen) {
            std::printf("%s %u-%u is listed as not yet constant-time but came out clean\n",
                        k.exportName, k.fromLength, k.toLength);
            ++failures;
        }
    }
    std::printf("\n%s\n", failures == 0 ? "constant_time_memcheck: passed"
                                        : "constant_time_memcheck: FAILED");
    return failures == 0 ? 0 : 1;
}
