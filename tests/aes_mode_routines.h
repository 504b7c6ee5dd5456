// Shared pieces of the mode suites of both ciphers: the key sizes, the key
// material of one call, the data routines of a routine table (AES and
// Camellia tables have the same slots) as a table that suites loop over,
// and views of the public exports as routine tables (AES for one selector,
// Camellia).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "aes_routine_table.h"
#include "blockforge.h"

namespace aes_test {

using blockforge::AesRoutineTable;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using Bytes = std::vector<u8>;

// Lets one test loop drive many cipher routines that take different arguments. A suite picks a
// KeySize, has Material::random() make keys, schedule and IVs, and walks modeRoutines(), whose
// entries take the arguments they need from a CallParams and call one slot of a routine table.
// That table can belong to an engine, or be a view of the exported functions, which also expects
// each export to return 0. Material owns the bytes while CallParams only points at them, so the
// Material has to outlive the calls.
struct KeySize {
    u32 code;
    int bits;
    std::size_t keyBytes;
    std::size_t scheduleBytes;
};
using AesKeySize = KeySize;

// The codes are not interchangeable between the ciphers: 2 stands for 192 bits here but for 256
// bits in the Camellia list below.
inline constexpr KeySize kAesKeySizes[] = {
    {0, 128, 16, AES_SCHEDULE_BYTES_128},
    {2, 192, 24, AES_SCHEDULE_BYTES_192},
    {4, 256, 32, AES_SCHEDULE_BYTES_256},
};

// Codes run 0, 1, 2 without gaps, unlike the 0, 2, 4 of AES, so a suite must take codes from the
// list that belongs to its table.
inline constexpr KeySize kCamelliaKeySizes[] = {
    {0, 128, 16, CAM_SCHEDULE_BYTES_128},
    {1, 192, 24, CAM_SCHEDULE_BYTES_192},
    {2, 256, 32, CAM_SCHEDULE_BYTES_256},
};

// Draws once from the generator per byte and keeps the low 8 bits. With a fixed seed the bytes are
// repeatable, but adding or moving a call changes all that is drawn after it.
inline void fillRandom(std::mt19937& rng, u8* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<u8>(rng());
}

// A length of 0 gives an empty vector and leaves the generator where it was.
inline Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes bytes(n);
    fillRandom(rng, bytes.data(), n);
    return bytes;
}

// What a routine reads besides its data, as the pointers it is called with.
struct CallParams {
    u32 keySize;
    // Read by the routines that expand the key themselves; those ending in Exp read schedule
    // instead. Both are filled in, so the same parameters suit either kind.
    const u8* key;
    const u8* schedule;
    const u8* iv;
    const u8* ivec;
    const u8* nonce;
    u32 counter;
};

// Takes the larger of the two maxima, so one array in Material can hold a schedule of either
// cipher.
inline constexpr std::size_t kLargestScheduleBytes = AES_SCHEDULE_BYTES_MAX > CAM_SCHEDULE_BYTES_MAX
                                                         ? AES_SCHEDULE_BYTES_MAX
                                                         : CAM_SCHEDULE_BYTES_MAX;

// Everything a routine reads besides its data: key, schedule made from it,
// CBC IV, CTR ivec, nonce and counter.
struct Material {
    u32 keySize = 0;
    // Always the size of a 256-bit key. For a shorter key the routines use the front part and the
    // rest is unused random data.
    std::array<u8, 32> key{};
    std::array<u8, kLargestScheduleBytes> schedule{};
    std::array<u8, 16> iv{};
    std::array<u8, 8> ivec{};
    std::array<u8, 4> nonce{};
    u32 counter = 0;

    // The schedule comes from maker's key expansion: AES by default.
    static Material random(std::mt19937& rng, u32 keySize, u32 counter = 0,
                           const AesRoutineTable& maker = blockforge::kAesTableRoutines) {
        Material m;
        m.keySize = keySize;
        // Fills all 32 bytes whatever the key size, so each call draws 60 values in total and the
        // IV, ivec and nonce for a given generator state do not depend on keySize.
        fillRandom(rng, m.key.data(), m.key.size());
        // Must come after the key is filled. The code in keySize has to be one that maker
        // understands, and the routines called later must belong to the same cipher, or key and
        // schedule would not match.
        maker.keyExpansion(keySize, m.key.data(), m.schedule.data());
        fillRandom(rng, m.iv.data(), m.iv.size());
        fillRandom(rng, m.ivec.data(), m.ivec.size());
        fillRandom(rng, m.nonce.data(), m.nonce.size());
        // The counter is chosen by the caller and not drawn, so a suite can place it deliberately,
        // for example just below the point where it wraps.
        m.counter = counter;
        return m;
    }

    // The implicit conversion lets a Material be passed wherever CallParams is expected. The
    // pointers lead into this object, so a CallParams kept after it is destroyed or moved
    // elsewhere dangles.
    operator CallParams() const {
        return {keySize,     key.data(),   schedule.data(), iv.data(),
                ivec.data(), nonce.data(), counter};
    }
};

// Names the operation only. The raw-key and the expanded-key routine share one value, so a suite
// can look up one expected result for both.
enum class Mode { CbcEncrypt, CbcDecrypt, CbcMac, EcbEncrypt, EcbDecrypt, Ctr };

// One data routine of a table, called uniformly: in -> out (the MAC goes
// to out), length bytes.
struct ModeRoutine {
    const char* name;
    Mode mode;
    // True if the routine reads CallParams::key, false if it reads CallParams::schedule.
    bool rawKey;
    // A plain function pointer is enough because the lambdas below capture nothing; the table to
    // call arrives as the first argument.
    void (*run)(const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 length);
};

// Bytes a routine writes to out for length input bytes.
inline std::size_t bytesWritten(Mode mode, u32 length) {
    switch (mode) {
        case Mode::CbcMac:
            // A MAC is a single block however long the message is, and an empty message leaves out
            // unwritten.
            return length == 0 ? 0 : 16;
        case Mode::EcbEncrypt:
        case Mode::EcbDecrypt:
            // Only whole blocks count: 40 input bytes give 32 output bytes, and 15 give none.
            return length / 16 * 16;
        default:
            // CBC encryption, CBC decryption and CTR come here; 36 bytes of CTR input give 36
            // bytes of output.
            return length;
    }
}

// Lists the eleven data routines, that is all slots but keyExpansion. A routine added to the table
// is covered by the looping suites once it has an entry here with the right mode and rawKey.
inline const std::vector<ModeRoutine>& modeRoutines() {
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const std::vector<ModeRoutine> routines = {
        {"CBC_encryptExp", Mode::CbcEncrypt, false,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             // The Exp entries pass m.schedule and the others m.key. Both are byte pointers, so a
             // mix-up would compile and show only as wrong output.
             t.CBC_encryptExp(m.keySize, m.schedule, m.iv, in, out, n);
         }},
        {"CBC_decryptExp", Mode::CbcDecrypt, false,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.CBC_decryptExp(m.keySize, m.schedule, m.iv, in, out, n);
         }},
        {"CBC_encrypt", Mode::CbcEncrypt, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.CBC_encrypt(m.keySize, m.key, m.iv, in, out, n);
         }},
        {"CBC_decrypt", Mode::CbcDecrypt, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.CBC_decrypt(m.keySize, m.key, m.iv, in, out, n);
         }},
        {"CBC_mac", Mode::CbcMac, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             // The last pointer is the MAC buffer, so out needs room for 16 bytes even when n is
             // smaller.
             t.CBC_mac(m.keySize, m.key, m.iv, in, out, n);
         }},
        {"ECB_encryptExp", Mode::EcbEncrypt, false,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.ECB_encryptExp(m.keySize, m.schedule, in, out, n);
         }},
        {"ECB_decryptExp", Mode::EcbDecrypt, false,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.ECB_decryptExp(m.keySize, m.schedule, in, out, n);
         }},
        {"ECB_encrypt", Mode::EcbEncrypt, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.ECB_encrypt(m.keySize, m.key, in, out, n);
         }},
        {"ECB_decrypt", Mode::EcbDecrypt, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.ECB_decrypt(m.keySize, m.key, in, out, n);
         }},
        {"CTR_encryptExp", Mode::Ctr, false,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             // The counter comes after the length. Both are u32, so swapping them would go
             // unnoticed by the compiler.
             t.CTR_encryptExp(m.keySize, m.schedule, m.ivec, m.nonce, in, out, n, m.counter);
         }},
        {"CTR_encrypt", Mode::Ctr, true,
         [](const AesRoutineTable& t, const CallParams& m, const u8* in, u8* out, u32 n) {
             t.CTR_encrypt(m.keySize, m.key, m.ivec, m.nonce, in, out, n, m.counter);
         }},
    };
    return routines;
}

// The public exports seen as a routine table for one selector, so that a
// suite written against engine tables also runs through the argument
// checks and the dispatch. Every call must be accepted.
template <u32 Selector>
struct ExportRoutines {
    // The slots are plain functions without room for extra state, so the selector is a template
    // argument and each value gets its own set of functions and its own table.
    static void keyExpansion(u32 keySize, const u8* key, u8* expandedKey) {
        // The slot returns nothing, so the status is checked here and then dropped. A nonzero
        // status marks the test as failed but lets it run on; suites that expect a rejection must
        // call the export directly.
        EXPECT_EQ(AES_keyExpansion(Selector, keySize, key, expandedKey), 0);
    }
    static void cbcEncryptExp(u32 k, const u8* x, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_CBC_encryptExp(Selector, k, x, iv, in, out, n), 0);
    }
    static void cbcDecryptExp(u32 k, const u8* x, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_CBC_decryptExp(Selector, k, x, iv, in, out, n), 0);
    }
    static void cbcEncrypt(u32 k, const u8* key, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_CBC_encrypt(Selector, k, key, iv, in, out, n), 0);
    }
    static void cbcDecrypt(u32 k, const u8* key, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_CBC_decrypt(Selector, k, key, iv, in, out, n), 0);
    }
    static void cbcMac(u32 k, const u8* key, const u8* iv, const u8* in, u8* mac, u32 n) {
        // The export takes the MAC buffer where the other CBC calls take the output, so the
        // arguments pass straight through.
        EXPECT_EQ(AES_CBC_mac(Selector, k, key, iv, in, mac, n), 0);
    }
    static void ecbEncryptExp(u32 k, const u8* x, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_ECB_encryptExp(Selector, k, x, in, out, n), 0);
    }
    static void ecbDecryptExp(u32 k, const u8* x, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_ECB_decryptExp(Selector, k, x, in, out, n), 0);
    }
    static void ecbEncrypt(u32 k, const u8* key, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_ECB_encrypt(Selector, k, key, in, out, n), 0);
    }
    static void ecbDecrypt(u32 k, const u8* key, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(AES_ECB_decrypt(Selector, k, key, in, out, n), 0);
    }
    static void ctrEncryptExp(u32 k, const u8* x, const u8* ivec, const u8* nonce, const u8* in,
                              u8* out, u32 n, u32 counter) {
        EXPECT_EQ(AES_CTR_encryptExp(Selector, k, x, ivec, nonce, in, out, n, counter), 0);
    }
    static void ctrEncrypt(u32 k, const u8* key, const u8* ivec, const u8* nonce, const u8* in,
                           u8* out, u32 n, u32 counter) {
        EXPECT_EQ(AES_CTR_encrypt(Selector, k, key, ivec, nonce, in, out, n, counter), 0);
    }

    // The entries are positional and must follow the slot order of AesRoutineTable. Several share
    // one signature, such as cbcEncrypt and cbcDecrypt, so the compiler would accept them swapped.
    static constexpr AesRoutineTable table = {
        keyExpansion,  cbcEncryptExp, cbcDecryptExp, cbcEncrypt, cbcDecrypt,    cbcMac,
        ecbEncryptExp, ecbDecryptExp, ecbEncrypt,    ecbDecrypt, ctrEncryptExp, ctrEncrypt,
    };
};

// The CAM_ exports seen as a routine table, like ExportRoutines.
struct CamelliaExportRoutines {
    static void keyExpansion(u32 keySize, const u8* key, u8* expandedKey) {
        // The Camellia exports take no selector, so a plain struct with one table is enough here.
        EXPECT_EQ(CAM_keyExpansion(keySize, key, expandedKey), 0);
    }
    static void cbcEncryptExp(u32 k, const u8* x, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_CBC_encryptExp(k, x, iv, in, out, n), 0);
    }
    static void cbcDecryptExp(u32 k, const u8* x, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_CBC_decryptExp(k, x, iv, in, out, n), 0);
    }
    static void cbcEncrypt(u32 k, const u8* key, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_CBC_encrypt(k, key, iv, in, out, n), 0);
    }
    static void cbcDecrypt(u32 k, const u8* key, const u8* iv, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_CBC_decrypt(k, key, iv, in, out, n), 0);
    }
    static void cbcMac(u32 k, const u8* key, const u8* iv, const u8* in, u8* mac, u32 n) {
        EXPECT_EQ(CAM_CBC_mac(k, key, iv, in, mac, n), 0);
    }
    static void ecbEncryptExp(u32 k, const u8* x, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_ECB_encryptExp(k, x, in, out, n), 0);
    }
    static void ecbDecryptExp(u32 k, const u8* x, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_ECB_decryptExp(k, x, in, out, n), 0);
    }
    static void ecbEncrypt(u32 k, const u8* key, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_ECB_encrypt(k, key, in, out, n), 0);
    }
    static void ecbDecrypt(u32 k, const u8* key, const u8* in, u8* out, u32 n) {
        EXPECT_EQ(CAM_ECB_decrypt(k, key, in, out, n), 0);
    }
    static void ctrEncryptExp(u32 k, const u8* x, const u8* ivec, const u8* nonce, const u8* in,
                              u8* out, u32 n, u32 counter) {
        // As with AES, the counter is the last argument and follows the length.
        EXPECT_EQ(CAM_CTR_encryptExp(k, x, ivec, nonce, in, out, n, counter), 0);
    }
    static void ctrEncrypt(u32 k, const u8* key, const u8* ivec, const u8* nonce, const u8* in,
                           u8* out, u32 n, u32 counter) {
        EXPECT_EQ(CAM_CTR_encrypt(k, key, ivec, nonce, in, out, n, counter), 0);
    }

    // Same positional order as in ExportRoutines, so a change to the slots has to be made in both
    // lists.
    static constexpr blockforge::CamelliaRoutineTable table = {
        keyExpansion,  cbcEncryptExp, cbcDecryptExp, cbcEncrypt, cbcDecrypt,    cbcMac,
        ecbEncryptExp, ecbDecryptExp, ecbEncrypt,    ecbDecrypt, ctrEncryptExp, ctrEncrypt,
    };
};

}  // namespace aes_test
