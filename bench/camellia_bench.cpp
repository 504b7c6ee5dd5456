// Camellia throughput through the CAM_ exports (expanded key; CBC-MAC takes
// the raw key), beside OpenSSL's EVP Camellia measured in the same run on
// the same buffer. CBC-MAC has no OpenSSL counterpart; its peer row is EVP
// CBC encryption, which does the same block work. Each row is the best of
// several alternating turns of ours and the peer's.
//
// Usage: camellia_bench [--csv] [--bytes N] [--seconds S] [--cpu-time]
//                       [--repeats N]
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "blockforge.h"
#include "openssl_peer.h"
#include "throughput.h"

namespace {

struct KeySize {
    std::uint32_t code;
    int bits;
    const EVP_CIPHER* (*ecb)();
    const EVP_CIPHER* (*cbc)();
    const EVP_CIPHER* (*ctr)();
};

const KeySize kKeySizes[] = {
    {0, 128, EVP_camellia_128_ecb, EVP_camellia_128_cbc, EVP_camellia_128_ctr},
    {1, 192, EVP_camellia_192_ecb, EVP_camellia_192_cbc, EVP_camellia_192_ctr},
    {2, 256, EVP_camellia_256_ecb, EVP_camellia_256_cbc, EVP_camellia_256_ctr},
};

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options = bench::parseOptions(argc, argv);
    const std::string title = "Camellia, " + bench::processorName() + ", " +
                              std::to_string(8 * sizeof(void*)) + "-bit build, " +
                              (options.cpuTime ? "thread CPU time" : "wall clock");
    bench::printHeader(options, title.c_str());

    bench::Buffer buffer(options.bufferBytes);
    std::uint8_t* data = buffer.data();
    const auto length = static_cast<std::uint32_t>(options.bufferBytes);
    std::uint8_t key[32], iv[16], nonce[4] = {1, 2, 3, 4}, mac[16];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::uint8_t schedule[CAM_SCHEDULE_BYTES_MAX];

    for (const KeySize& k : kKeySizes) {
        CAM_keyExpansion(k.code, key, schedule);
        const std::uint32_t code = k.code;

        auto row = [&](const char* operation, auto&& ours, const EVP_CIPHER* peerCipher,
                       bool peerEncrypts, const char* peerName) {
            bench::EvpPeer peer(peerCipher, peerEncrypts, key, iv);
            const auto [mine, theirs] =
                bench::bestOfTurns(options, ours, [&] { peer.run(data, options.bufferBytes); });
            bench::printRow(options, "blockforge table", operation, k.bits, mine, peerName, theirs);
        };

        auto ecbEncrypt = [&] { CAM_ECB_encryptExp(code, schedule, data, data, length); };
        auto ecbDecrypt = [&] { CAM_ECB_decryptExp(code, schedule, data, data, length); };
        auto cbcEncrypt = [&] { CAM_CBC_encryptExp(code, schedule, iv, data, data, length); };
        auto cbcDecrypt = [&] { CAM_CBC_decryptExp(code, schedule, iv, data, data, length); };
        auto ctr = [&] { CAM_CTR_encryptExp(code, schedule, iv, nonce, data, data, length, 0); };
        auto cbcMac = [&] { CAM_CBC_mac(code, key, iv, data, mac, length); };

        row("ECB encrypt", ecbEncrypt, k.ecb(), true, "openssl evp");
        row("ECB decrypt", ecbDecrypt, k.ecb(), false, "openssl evp");
        row("CBC encrypt", cbcEncrypt, k.cbc(), true, "openssl evp");
        row("CBC decrypt", cbcDecrypt, k.cbc(), false, "openssl evp");
        row("CTR", ctr, k.ctr(), true, "openssl evp");
        row("CBC-MAC", cbcMac, k.cbc(), true, "evp cbc-enc");
    }
    return 0;
}
