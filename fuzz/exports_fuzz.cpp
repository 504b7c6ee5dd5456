// Differential fuzz target: one call of one of the 25 exports, chosen and
// parameterised by the input (operation, cipher, key size and selector
// codes including rejected ones, key, chaining values, counter, length,
// in place or into a separate buffer, offsets), compared with OpenSSL's
// EVP ciphers. One input byte picks what runs a call the exports accept:
// the export itself (its checks and the dispatch's choice) or the same
// routine of any engine row of the cipher that this processor runs, so
// every engine is compared, not only the one the dispatch prefers. OpenSSL
// has no residual-block tail, zero-padded CBC-MAC or this counter block,
// so the reference builds them from its ECB and CBC. Any difference, a
// write outside the output, a changed input or a rejected call that
// touched a buffer aborts with a description.
#include <fuzzer/FuzzedDataProvider.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cpu_features.h"
#include "engines.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Mode's numeric values matter: the target casts a consumed integer from 0 to 5 into it, and
// failure messages print the number. A new mode therefore needs that range widened as well as a
// case in Reference::run, Invoke and InvokeRow.
enum class Cipher { Aes, Camellia };
enum class Mode { CbcEncrypt, CbcDecrypt, CbcMac, EcbEncrypt, EcbDecrypt, Ctr };

// Aborting is what makes libFuzzer treat the input as a crash and keep it, so a mismatch must end
// here and not as a return value.
[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "exports_fuzz: %s\n", what.c_str());
    std::abort();
}

// Key bytes for a valid key-size code of either cipher, 0 for a bad code.
std::size_t KeyBytes(Cipher cipher, std::uint32_t keySize) {
    if (cipher == Cipher::Aes) {
        switch (keySize) {
            case 0:
                return 16;
            case 2:
                return 24;
            case 4:
                return 32;
            default:
                return 0;
        }
    }
    // Camellia codes are consecutive, unlike the even AES codes: 0, 1 and 2 give 16, 24 and 32
    // bytes. Larger codes give 0, which MustReject reads as a bad code.
    return keySize <= 2 ? 16 + 8 * keySize : 0;
}

// Any size other than 16 or 24 falls through to the 256-bit cipher, so callers must have ruled out
// a KeyBytes result of 0 first.
const EVP_CIPHER* EvpCipher(Cipher cipher, std::size_t keyBytes, bool cbc) {
    if (cipher == Cipher::Aes) {
        if (keyBytes == 16) return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
        if (keyBytes == 24) return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
        return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
    }
    if (keyBytes == 16) return cbc ? EVP_camellia_128_cbc() : EVP_camellia_128_ecb();
    if (keyBytes == 24) return cbc ? EVP_camellia_192_cbc() : EVP_camellia_192_ecb();
    return cbc ? EVP_camellia_256_cbc() : EVP_camellia_256_ecb();
}

// What a call must produce, from OpenSSL.
class Reference {
public:
    Reference(Cipher cipher, const std::uint8_t* key, std::size_t keyBytes)
        : cipher_(cipher), key_(key), keyBytes_(keyBytes) {}

    // ECB or CBC over whole blocks, no padding.
    Bytes whole(bool cbc, bool encrypt, const std::uint8_t* iv, const std::uint8_t* in,
                std::size_t size) const {
        // EVP_CipherUpdate may want room for a block beyond its input, so the buffer has 16 spare
        // bytes, cut off again before returning. With padding off and whole blocks in, exactly
        // size bytes are the result.
        Bytes out(size + 16);
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        // The calls below run in order and stop at the first failure. Padding must be switched off
        // before the update, or OpenSSL would add a block when encrypting and hold back or strip
        // one when decrypting.
        int written = 0, final = 0;
        if (!ctx ||
            EVP_CipherInit_ex(ctx.get(), EvpCipher(cipher_, keyBytes_, cbc), nullptr, key_, iv,
                              encrypt ? 1 : 0) != 1 ||
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
            EVP_CipherUpdate(ctx.get(), out.data(), &written, in, static_cast<int>(size)) != 1 ||
            EVP_CipherFinal_ex(ctx.get(), out.data() + written, &final) != 1)
            Fail("OpenSSL failed");
        out.resize(size);
        return out;
    }

    // Returns the bytes expected from the start of the output region. That can be fewer than the
    // input: ECB drops a partial block, CBC-MAC gives 16 bytes or none.
    Bytes run(Mode mode, const std::uint8_t* iv, const std::uint8_t* ivec,
              const std::uint8_t* nonce, std::uint32_t counter, const Bytes& in) const {
        const std::size_t whole16 = in.size() / 16 * 16;
        switch (mode) {
            case Mode::EcbEncrypt:
            case Mode::EcbDecrypt:
                // Whole blocks only: the bytes of a partial final block are
                // not written at all.
                return whole(false, mode == Mode::EcbEncrypt, nullptr, in.data(), whole16);
            case Mode::CbcEncrypt:
            case Mode::CbcDecrypt: {
                const bool encrypt = mode == Mode::CbcEncrypt;
                Bytes out = whole(true, encrypt, iv, in.data(), whole16);
                // For 20 bytes whole16 is 16 and the last 4 bytes go through the tail step; below
                // 16 bytes the whole input is tail and chains from iv. Encryption takes the last
                // ciphertext block from out, decryption from in, so both use the same block.
                if (whole16 == in.size()) return out;
                // Residual tail: XOR with E(last ciphertext block or iv).
                const std::uint8_t* chain =
                    whole16 == 0 ? iv : (encrypt ? out.data() : in.data()) + whole16 - 16;
                // The pad is an encryption in both directions, since XOR with the same pad undoes
                // itself.
                const Bytes pad = whole(false, true, nullptr, chain, 16);
                for (std::size_t k = whole16; k < in.size(); ++k)
                    out.push_back(in[k] ^ pad[k - whole16]);
                return out;
            }
            case Mode::CbcMac: {
                // An empty message has no last block to return. The caller then expects the output
                // to stay as it was.
                if (in.empty()) return {};
                Bytes padded = in;
                // Rounds up with zeros: 20 bytes become 32, while 16 stay 16, as a full block gets
                // no extra one.
                padded.resize((in.size() + 15) / 16 * 16, 0);
                const Bytes chain = whole(true, true, iv, padded.data(), padded.size());
                // Only the last ciphertext block is the MAC; padded is not empty here, so those 16
                // bytes exist.
                return Bytes(chain.end() - 16, chain.end());
            }
            case Mode::Ctr: {
                // A partial last block still needs a full counter block: 17 bytes take 2. The
                // unused keystream bytes are dropped by the XOR loop, which runs over the input
                // length.
                const std::size_t blocks = (in.size() + 15) / 16;
                Bytes counterBlocks(16 * blocks);
                for (std::size_t b = 0; b < blocks; ++b) {
                    std::uint8_t* block = counterBlocks.data() + 16 * b;
                    std::memcpy(block, nonce, 4);
                    std::memcpy(block + 4, ivec, 8);
                    // The first block uses counter + 1, not counter. The sum is 32-bit and wraps,
                    // so a counter of 0xFFFFFFFF gives 0 for the first block; only expanded calls
                    // get that far, as MustReject refuses the raw form.
                    const std::uint32_t value = counter + static_cast<std::uint32_t>(b) + 1;
                    // Stored most significant byte first: 0x01020304 becomes 01 02 03 04 in bytes
                    // 12 to 15.
                    for (int i = 0; i < 4; ++i)
                        block[12 + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
                }
                const Bytes keystream =
                    whole(false, true, nullptr, counterBlocks.data(), counterBlocks.size());
                Bytes out(in.size());
                for (std::size_t k = 0; k < in.size(); ++k) out[k] = in[k] ^ keystream[k];
                return out;
            }
        }
        return {};
    }

private:
    Cipher cipher_;
    // Borrowed, not copied: the key must outlive the Reference.
    const std::uint8_t* key_;
    std::size_t keyBytes_;
};

// The arguments of one call.
struct Call {
    Cipher cipher;
    Mode mode;
    bool expanded;  // the Exp form, with a schedule from keyExpansion
    // Passed to the AES exports only. The Camellia exports and the engine routines take no
    // selector, so it has no effect on those calls.
    std::uint32_t selector;
    // A size code, not a byte count, and possibly an invalid one; KeyBytes translates it.
    std::uint32_t keySize;
    // All 32 bytes are filled whatever the key size. Shorter keys use the front.
    std::array<std::uint8_t, 32> key;
    // Stays as drawn from the input. The call itself gets a copy, because a MAC may be written
    // over its iv, and the reference needs the original.
    std::array<std::uint8_t, 16> iv;
    std::array<std::uint8_t, 8> ivec;
    std::array<std::uint8_t, 4> nonce;
    std::uint32_t counter;
};

// Calls the export of a call's cipher, mode and form.
std::int32_t Invoke(const Call& c, const std::uint8_t* schedule, const std::uint8_t* iv,
                    const std::uint8_t* in, std::uint8_t* out, std::uint32_t length) {
    // For CBC-MAC this is the raw key, because the target never sets expanded for that mode.
    const std::uint8_t* k = c.expanded ? schedule : c.key.data();
    const std::uint32_t s = c.selector, n = c.keySize;
    if (c.cipher == Cipher::Aes) {
        switch (c.mode) {
            case Mode::CbcEncrypt:
                return c.expanded ? AES_CBC_encryptExp(s, n, k, iv, in, out, length)
                                  : AES_CBC_encrypt(s, n, k, iv, in, out, length);
            case Mode::CbcDecrypt:
                return c.expanded ? AES_CBC_decryptExp(s, n, k, iv, in, out, length)
                                  : AES_CBC_decrypt(s, n, k, iv, in, out, length);
            case Mode::CbcMac:
                return AES_CBC_mac(s, n, k, iv, in, out, length);
            case Mode::EcbEncrypt:
                return c.expanded ? AES_ECB_encryptExp(s, n, k, in, out, length)
                                  : AES_ECB_encrypt(s, n, k, in, out, length);
            case Mode::EcbDecrypt:
                return c.expanded ? AES_ECB_decryptExp(s, n, k, in, out, length)
                                  : AES_ECB_decrypt(s, n, k, in, out, length);
            case Mode::Ctr:
                return c.expanded ? AES_CTR_encryptExp(s, n, k, c.ivec.data(), c.nonce.data(), in,
                                                       out, length, c.counter)
                                  : AES_CTR_encrypt(s, n, k, c.ivec.data(), c.nonce.data(), in, out,
                                                    length, c.counter);
        }
    }
    switch (c.mode) {
        case Mode::CbcEncrypt:
            return c.expanded ? CAM_CBC_encryptExp(n, k, iv, in, out, length)
                              : CAM_CBC_encrypt(n, k, iv, in, out, length);
        case Mode::CbcDecrypt:
            return c.expanded ? CAM_CBC_decryptExp(n, k, iv, in, out, length)
                              : CAM_CBC_decrypt(n, k, iv, in, out, length);
        case Mode::CbcMac:
            return CAM_CBC_mac(n, k, iv, in, out, length);
        case Mode::EcbEncrypt:
            return c.expanded ? CAM_ECB_encryptExp(n, k, in, out, length)
                              : CAM_ECB_encrypt(n, k, in, out, length);
        case Mode::EcbDecrypt:
            return c.expanded ? CAM_ECB_decryptExp(n, k, in, out, length)
                              : CAM_ECB_decrypt(n, k, in, out, length);
        case Mode::Ctr:
            return c.expanded ? CAM_CTR_encryptExp(n, k, c.ivec.data(), c.nonce.data(), in, out,
                                                   length, c.counter)
                              : CAM_CTR_encrypt(n, k, c.ivec.data(), c.nonce.data(), in, out,
                                                length, c.counter);
    }
    // Reached only for a value outside Mode. It is neither of the two statuses the target accepts,
    // 0 and -1, so it would be reported as a failure.
    return -2;
}

// The engine rows of a cipher that this processor runs.
const std::vector<const blockforge::EngineRow*>& RunnableRows(Cipher cipher) {
    // Engines that cannot run here must be left out, since InvokeRow calls a row's routines
    // without the export's checks. The lists hold pointers into the engine tables, so those tables
    // must outlive them.
    static const auto rowsOf = [](std::span<const blockforge::EngineRow> rows) {
        const blockforge::CpuFeatures here = blockforge::probeCpuFeatures();
        std::vector<const blockforge::EngineRow*> runnable;
        for (const blockforge::EngineRow& row : rows)
            if (blockforge::engineRuns(row.needs, blockforge::kAutomaticSelector, here))
                runnable.push_back(&row);
        return runnable;
    };
    // Both lists are built on the first call, whichever cipher is asked for, and reused for the
    // life of the process.
    static const auto aes = rowsOf(blockforge::aesEngines());
    static const auto camellia = rowsOf(blockforge::camelliaEngines());
    return cipher == Cipher::Aes ? aes : camellia;
}

// The same call made on an engine's routine table directly; the routines
// take checked arguments only, so rejected calls always go through the
// exports.
void InvokeRow(const blockforge::CipherRoutineTable& r, const Call& c, const std::uint8_t* schedule,
               const std::uint8_t* iv, const std::uint8_t* in, std::uint8_t* out,
               std::uint32_t length) {
    // The schedule must come from the same row's keyExpansion, as the target arranges. Nothing is
    // returned, so the target's status stays 0 for these calls.
    const std::uint8_t* k = c.expanded ? schedule : c.key.data();
    const std::uint32_t n = c.keySize;
    switch (c.mode) {
        case Mode::CbcEncrypt:
            return c.expanded ? r.CBC_encryptExp(n, k, iv, in, out, length)
                              : r.CBC_encrypt(n, k, iv, in, out, length);
        case Mode::CbcDecrypt:
            return c.expanded ? r.CBC_decryptExp(n, k, iv, in, out, length)
                              : r.CBC_decrypt(n, k, iv, in, out, length);
        case Mode::CbcMac:
            return r.CBC_mac(n, k, iv, in, out, length);
        case Mode::EcbEncrypt:
            return c.expanded ? r.ECB_encryptExp(n, k, in, out, length)
                              : r.ECB_encrypt(n, k, in, out, length);
        case Mode::EcbDecrypt:
            return c.expanded ? r.ECB_decryptExp(n, k, in, out, length)
                              : r.ECB_decrypt(n, k, in, out, length);
        case Mode::Ctr:
            return c.expanded ? r.CTR_encryptExp(n, k, c.ivec.data(), c.nonce.data(), in, out,
                                                 length, c.counter)
                              : r.CTR_encrypt(n, k, c.ivec.data(), c.nonce.data(), in, out, length,
                                              c.counter);
    }
}

// Whether the library must reject the call.
bool MustReject(const Call& c, std::uint32_t length) {
    // Selectors 0 to 5 are valid for AES. A Camellia call is not judged by its selector, which it
    // never receives.
    if (c.cipher == Cipher::Aes && c.selector > 5) return true;
    if (KeyBytes(c.cipher, c.keySize) == 0) return true;
    if (c.mode == Mode::Ctr && !c.expanded) {
        // Added in 64 bits so that the sum cannot wrap. A counter of 0xFFFFFFFE with 16 bytes ends
        // at 0xFFFFFFFF and is accepted; with 17 bytes it takes two blocks, reaches 0x100000000
        // and is rejected. The expanded form has no such limit, and there the reference wraps.
        const std::uint64_t last = std::uint64_t{c.counter} + (std::uint64_t{length} + 15) / 16;
        return last > 0xFFFFFFFFu;
    }
    return false;
}

// A counter near the raw-key limit as often as an arbitrary one.
std::uint32_t PickCounter(FuzzedDataProvider& data, std::uint32_t length) {
    // Length is at most kMaxLength, so blocks is at most 256 and the subtraction in case 1 cannot
    // go below zero.
    const std::uint32_t blocks = (length + 15) / 16;
    switch (data.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return 0;
        case 1:
            // Lands on both sides of the limit in MustReject. For 32 bytes (2 blocks) it gives
            // 0xFFFFFFFC, 0xFFFFFFFD or 0xFFFFFFFE, whose last blocks are 0xFFFFFFFE, 0xFFFFFFFF
            // and 0x100000000; only the third is rejected for a raw key.
            return 0xFFFFFFFFu - blocks + data.ConsumeIntegralInRange<std::uint32_t>(0, 2) - 1;
        case 2:
            // Up to 64 below the maximum, regardless of length, so longer expanded calls wrap in
            // the middle of the data.
            return 0xFFFFFFFFu - data.ConsumeIntegralInRange<std::uint32_t>(0, 64);
        default:
            return data.ConsumeIntegral<std::uint32_t>();
    }
}

void CheckProcStatus() {
    std::uint32_t status = 0;
    if (AES_getProcStatus(&status) != 0) Fail("AES_getProcStatus failed");
    if (AES_getProcStatus(nullptr) != -1) Fail("AES_getProcStatus accepted null");
    // The compiler's own CPU check serves as the second opinion. The comparison works both ways: a
    // bit set without the feature fails as much as a missing bit.
    const bool aesni = __builtin_cpu_supports("aes");
    if (((status & PROC_AESNI) != 0) != aesni) Fail("capability word disagrees on AES-NI");
}

// Fills every byte a call should leave alone, so that a stray write shows up. A stray write of
// this same value goes unnoticed.
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kMaxLength = 4096;
// At offset 15 there are still 17 guard bytes behind the data, at offset 0 all 32.
constexpr std::size_t kSlack = 32;  // offsets up to 15 and guard bytes behind

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // About one input in 64 tests the status call instead of a cipher. An empty input lands here
    // too, because the provider returns the lower bound once it runs out of data.
    if (data.ConsumeIntegralInRange(0, 63) == 0) {
        CheckProcStatus();
        return 0;
    }
    // Zeroed first because ConsumeData copies only what is left of the input. With a short input
    // the rest of the key and chaining values is zero, so the run stays repeatable.
    Call c{};
    c.cipher = data.ConsumeBool() ? Cipher::Camellia : Cipher::Aes;
    // The exports, or one of the runnable engine rows, in turn.
    const auto& rows = RunnableRows(c.cipher);
    // One value more than there are rows: with 3 rows, 0 to 2 pick a row and 3 means the exports.
    const std::size_t pick = data.ConsumeIntegral<std::uint8_t>() % (rows.size() + 1);
    c.mode = static_cast<Mode>(data.ConsumeIntegralInRange(0, 5));
    // CBC-MAC has no expanded form, and the short circuit means no input is consumed for the
    // choice.
    c.expanded = c.mode != Mode::CbcMac && data.ConsumeBool();
    // Mostly valid codes, sometimes rejected ones.
    c.selector = data.ConsumeIntegralInRange<std::uint32_t>(0, 7);
    // Covers the valid codes of both ciphers (0, 2, 4 for AES and 0, 1, 2 for Camellia) and the
    // rejected ones next to them. The line below swaps in an arbitrary 32-bit code about once in
    // 32.
    c.keySize = data.ConsumeIntegralInRange<std::uint32_t>(0, 5);
    if (data.ConsumeIntegralInRange(0, 31) == 0) c.keySize = data.ConsumeIntegral<std::uint32_t>();
    data.ConsumeData(c.key.data(), c.key.size());
    data.ConsumeData(c.iv.data(), c.iv.size());
    data.ConsumeData(c.ivec.data(), c.ivec.size());
    data.ConsumeData(c.nonce.data(), c.nonce.size());
    // A MAC writes 16 bytes whatever the input length, so it is not tried in place; its own
    // overlap case is output written over iv.
    const bool inPlace = c.mode != Mode::CbcMac && data.ConsumeBool();
    const bool macOverIv = c.mode == Mode::CbcMac && data.ConsumeBool();
    const std::size_t inOffset = data.ConsumeIntegralInRange<std::size_t>(0, 15);
    const std::size_t outOffset = data.ConsumeIntegralInRange<std::size_t>(0, 15);
    const auto length =
        static_cast<std::uint32_t>(data.ConsumeIntegralInRange<std::size_t>(0, kMaxLength));
    // Drawn after the length, because the interesting counters depend on the number of blocks.
    c.counter = PickCounter(data, length);
    Bytes input = data.ConsumeBytes<std::uint8_t>(length);
    // ConsumeBytes returns fewer bytes when the input runs short; the fixed filler brings the data
    // up to length.
    input.resize(length, 0x3C);

    const std::size_t keyBytes = KeyBytes(c.cipher, c.keySize);
    const bool reject = MustReject(c, length);
    // A rejected call overrides the pick and goes to the exports. A non-null row therefore implies
    // valid codes, which the engine routines rely on.
    const blockforge::EngineRow* row = reject || pick == rows.size() ? nullptr : rows[pick];

    // The schedule from the export itself, made with the same codes.
    std::array<std::uint8_t, 272 + kSlack> schedule;
    schedule.fill(kGuard);
    if (c.expanded) {
        // An engine row's schedule comes from its own key expansion.
        std::int32_t status = 0;
        if (row != nullptr)
            row->routines->keyExpansion(c.keySize, c.key.data(), schedule.data());
        else
            status = c.cipher == Cipher::Aes
                         ? AES_keyExpansion(c.selector, c.keySize, c.key.data(), schedule.data())
                         : CAM_keyExpansion(c.keySize, c.key.data(), schedule.data());
        // For an expanded call this is the same condition as MustReject, since the counter limit
        // applies to raw keys only. After a rejected expansion the cipher call still runs, with a
        // schedule of guard bytes, and must be rejected as well.
        const bool badCodes = (c.cipher == Cipher::Aes && c.selector > 5) || keyBytes == 0;
        if (status != (badCodes ? -1 : 0)) Fail("keyExpansion returned " + std::to_string(status));
        if (badCodes) {
            if (std::any_of(schedule.begin(), schedule.end(), [](auto b) { return b != kGuard; }))
                Fail("rejected keyExpansion wrote to the schedule");
        } else {
            // AES needs 16 bytes per round key, one more than the rounds: 176, 208 or 240 bytes
            // for 16, 24 or 32 key bytes. Camellia needs 208 for a 16-byte key and 272 for the
            // longer ones, which sets the array size.
            const std::size_t used =
                c.cipher == Cipher::Aes ? 16 * (keyBytes / 4 + 7) : (keyBytes == 16 ? 208 : 272);
            if (std::any_of(schedule.begin() + static_cast<std::ptrdiff_t>(used), schedule.end(),
                            [](auto b) { return b != kGuard; }))
                Fail("keyExpansion wrote past the schedule");
        }
    }

    // Buffers with guard bytes around the data.
    Bytes inBuffer(length + kSlack, kGuard), outBuffer(length + kSlack, kGuard);
    std::copy(input.begin(), input.end(), inBuffer.begin() + static_cast<std::ptrdiff_t>(inOffset));
    std::uint8_t* in = inBuffer.data() + inOffset;
    std::uint8_t* out = inPlace ? in : outBuffer.data() + outOffset;
    std::array<std::uint8_t, 16> iv = c.iv;
    if (macOverIv) out = iv.data();
    // Taken after the input is in place and before the call, so that later comparisons cover data,
    // offsets and guard bytes alike.
    const Bytes inBefore = inBuffer, outBefore = outBuffer;
    const std::array<std::uint8_t, 16> ivBefore = iv;

    std::int32_t status = 0;
    if (row != nullptr)
        InvokeRow(*row->routines, c, schedule.data(), iv.data(), in, out, length);
    else
        status = Invoke(c, schedule.data(), iv.data(), in, out, length);
    const std::string what = std::string(row != nullptr ? row->needs.name : "the exports") + ": " +
                             std::string(c.cipher == Cipher::Aes ? "AES" : "Camellia") + " mode " +
                             std::to_string(static_cast<int>(c.mode)) +
                             (c.expanded ? " expanded" : " raw") + " selector " +
                             std::to_string(c.selector) + " keySize " + std::to_string(c.keySize) +
                             " length " + std::to_string(length) + " counter " +
                             std::to_string(c.counter) + (inPlace ? " in place" : "");
    if (status != (reject ? -1 : 0)) Fail(what + ": returned " + std::to_string(status));
    // Nothing is computed for a rejected call; it only has to leave the input, output and iv as
    // they were.
    if (reject) {
        if (inBuffer != inBefore || outBuffer != outBefore || iv != ivBefore)
            Fail(what + ": a rejected call changed a buffer");
        return 0;
    }

    // The reference starts from the raw key even for expanded calls, so a wrong schedule also
    // shows up as wrong output. It reads c.iv and input, not iv and in, because the call may have
    // overwritten those.
    const Reference reference(c.cipher, c.key.data(), keyBytes);
    Bytes want =
        reference.run(c.mode, c.iv.data(), c.ivec.data(), c.nonce.data(), c.counter, input);
    // An empty MAC must write nothing. Over iv, that means iv still has its old value; with a
    // separate buffer, the next line empties want so that the whole buffer must be unchanged.
    if (c.mode == Mode::CbcMac && length == 0) want.assign(ivBefore.begin(), ivBefore.end());
    if (c.mode == Mode::CbcMac && !macOverIv && length == 0) want.clear();

    // The output region holds the result and everything else is untouched.
    Bytes expectedOut = inPlace ? inBefore : outBefore;
    const std::size_t at = inPlace ? inOffset : outOffset;
    // With the MAC written over iv, outBuffer was never handed to the call and has to match its
    // snapshot in full.
    if (macOverIv) {
        if (!std::equal(want.begin(), want.end(), iv.begin())) Fail(what + ": MAC over iv");
        expectedOut = outBefore;
    } else {
        // Only want.size() bytes are replaced. For ECB over 20 bytes that is 16, so the last 4
        // must keep their earlier content: the input when in place, guard bytes otherwise.
        std::copy(want.begin(), want.end(), expectedOut.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const Bytes& outActual = inPlace ? inBuffer : outBuffer;
    if (outActual != expectedOut) Fail(what + ": output differs from OpenSSL");
    // In place, the comparison above already covers this buffer.
    if (!inPlace && inBuffer != inBefore) Fail(what + ": the input changed");
    if (!macOverIv && iv != ivBefore) Fail(what + ": iv changed");
    return 0;
}
