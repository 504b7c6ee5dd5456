// Throughput of the AES-NI engine beside OpenSSL's EVP ciphers, measured in
// the same run: ECB, CBC and CTR through the expanded-key routines, the
// CBC-MAC through the raw-key routine (its peer is OpenSSL's CBC
// encryption, the same serial chain). Every call runs in place over one
// buffer; each figure is the best of several runs alternating with the
// peer's. Usage: aes_ni_bench [--csv] [--bytes N] [--seconds S] [--repeats N]
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "aes_routine_table.h"
#include "blockforge.h"
#include "engine_catalog.h"
#include "openssl_peer.h"
#include "throughput.h"

namespace {

using blockforge::kAesNiRoutines;

// Pairs the engine's key-size code with the OpenSSL ciphers of the same key length. The three
// function pointers are called as a row is built, so the peer gets the cipher that matches the
// schedule.
struct KeySize {
    std::uint32_t code;
    int bits;
    const EVP_CIPHER* (*ecb)();
    const EVP_CIPHER* (*cbc)();
    const EVP_CIPHER* (*ctr)();
};

// The code goes into every engine call; bits only labels the printed row, so a mismatch between
// them would not show in the output.
constexpr KeySize kKeySizes[] = {
    {0, 128, EVP_aes_128_ecb, EVP_aes_128_cbc, EVP_aes_128_ctr},
    {2, 192, EVP_aes_192_ecb, EVP_aes_192_cbc, EVP_aes_192_ctr},
    {4, 256, EVP_aes_256_ecb, EVP_aes_256_cbc, EVP_aes_256_ctr},
};

}  // namespace

int main(int argc, char** argv) {
    bench::Options options = bench::parseOptions(argc, argv);
    // Trims to whole 16-byte blocks, so 1000 becomes 992, before the buffer is allocated and the
    // length taken; both sides then process the same byte count.
    options.bufferBytes -= options.bufferBytes % 16;
    std::uint32_t capabilities = 0;
    AES_getProcStatus(&capabilities);
    // Must come before the first engine call, since AES-NI instructions fault on a processor
    // without them. The exit status is 0: a skip, not a failure.
    if ((capabilities & PROC_AESNI) == 0) {
        std::printf("this processor has no AES-NI; nothing to measure\n");
        return 0;
    }
    if (!options.csv)
        std::printf("%s; %s\n", OpenSSL_version(OPENSSL_VERSION),
                    OpenSSL_version(OPENSSL_CPU_INFO));
    bench::printHeader(options, sizeof(void*) == 8 ? "AES-NI engine (64-bit build)"
                                                   : "AES-NI engine (32-bit build)");

    bench::Buffer buffer(options.bufferBytes);
    std::uint8_t* data = buffer.data();
    const auto length = static_cast<std::uint32_t>(options.bufferBytes);
    std::uint8_t key[32], iv[16], ivec[8] = {}, nonce[4] = {}, mac[16];
    // A fixed pattern (1, 8, 15 up to 218) keeps runs repeatable; one 32-byte key serves all three
    // sizes.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::uint8_t ctrIv[16] = {};

    for (const KeySize& size : kKeySizes) {
        std::uint8_t schedule[AES_SCHEDULE_BYTES_MAX];
        // Expanded once per size, outside the timed lambdas, so the rows that use the schedule
        // measure block work without key setup.
        kAesNiRoutines.keyExpansion(size.code, key, schedule);
        // The lambdas capture by reference, which holds because row finishes measuring before it
        // returns, while the schedule is still in scope.
        auto row = [&](const char* operation, const std::function<void()>& ours,
                       const EVP_CIPHER* peerCipher, bool peerEncrypts,
                       const std::uint8_t* peerIv) {
            bench::EvpPeer peer(peerCipher, peerEncrypts, key, peerIv);
            const auto [oursMbps, peerMbps] =
                bench::bestOfTurns(options, ours, [&] { peer.run(data, options.bufferBytes); });
            bench::printRow(options, BLOCKFORGE_AES_NI_NAME, operation, size.bits, oursMbps,
                            std::string("openssl ") + EVP_CIPHER_get0_name(peerCipher), peerMbps);
        };
        row(
            "ecb-encrypt",
            [&] { kAesNiRoutines.ECB_encryptExp(size.code, schedule, data, data, length); },
            size.ecb(), true, nullptr);
        // Decrypts whatever the earlier rows left in the buffer; the output is not checked, only
        // timed.
        row(
            "ecb-decrypt",
            [&] { kAesNiRoutines.ECB_decryptExp(size.code, schedule, data, data, length); },
            size.ecb(), false, nullptr);
        row(
            "cbc-encrypt",
            [&] { kAesNiRoutines.CBC_encryptExp(size.code, schedule, iv, data, data, length); },
            size.cbc(), true, iv);
        row(
            "cbc-decrypt",
            [&] { kAesNiRoutines.CBC_decryptExp(size.code, schedule, iv, data, data, length); },
            size.cbc(), false, iv);
        row(
            "ctr",
            [&] {
                kAesNiRoutines.CTR_encryptExp(size.code, schedule, ivec, nonce, data, data, length,
                                              0);
            },
            size.ctr(), true, ctrIv);
        // Takes the raw key, so any expansion the routine does falls inside the timed call, unlike
        // the rows above.
        row(
            "cbc-mac(raw key)",
            [&] { kAesNiRoutines.CBC_mac(size.code, key, iv, data, mac, length); }, size.cbc(),
            true, iv);
    }
    return 0;
}
