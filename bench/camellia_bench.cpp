// Camellia throughput through the CAM_ exports (expanded key; CBC-MAC takes
// the raw key), beside OpenSSL's EVP Camellia and, where the benchmark was
// built with it, libgcrypt's Camellia, measured in the same run on the same
// buffer: each operation gets one row per peer. CBC-MAC has no counterpart
// in either; its peer rows are CBC encryption, which does the same block
// work. Each row is the best of several alternating turns of ours and the
// peer's. The engine column names the engine the dispatch chose.
//
// Usage: camellia_bench [--csv] [--bytes N] [--seconds S] [--cpu-time]
//                       [--repeats N]
#include <openssl/evp.h>
#if defined(BLOCKFORGE_BENCH_GCRYPT)
#include "gcrypt_peer.h"
#endif

#include <cstdint>
#include <string>

#include "blockforge.h"
#include "cpu_features.h"
#include "engines.h"
#include "openssl_peer.h"
#include "throughput.h"

namespace {

struct KeySize {
    std::uint32_t code;
    int bits;
    const EVP_CIPHER* (*ecb)();
    const EVP_CIPHER* (*cbc)();
    const EVP_CIPHER* (*ctr)();
    int gcryptAlgorithm;
};

#if !defined(BLOCKFORGE_BENCH_GCRYPT)
enum { GCRY_CIPHER_CAMELLIA128, GCRY_CIPHER_CAMELLIA192, GCRY_CIPHER_CAMELLIA256 };
#endif

const KeySize kKeySizes[] = {
    {0, 128, EVP_camellia_128_ecb, EVP_camellia_128_cbc, EVP_camellia_128_ctr,
     GCRY_CIPHER_CAMELLIA128},
    {1, 192, EVP_camellia_192_ecb, EVP_camellia_192_cbc, EVP_camellia_192_ctr,
     GCRY_CIPHER_CAMELLIA192},
    {2, 256, EVP_camellia_256_ecb, EVP_camellia_256_cbc, EVP_camellia_256_ctr,
     GCRY_CIPHER_CAMELLIA256},
};

// What the libgcrypt peer of an operation runs.
enum class GcryptMode { Ecb, Cbc, Ctr };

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
    std::uint8_t schedule[272];
    const std::string engine =
        blockforge::camelliaEngineFor(blockforge::loadedCpuFeatures()).needs.name;

    for (const KeySize& k : kKeySizes) {
        CAM_keyExpansion(k.code, key, schedule);
        const std::uint32_t code = k.code;

        auto row = [&](const char* operation, auto&& ours, const EVP_CIPHER* peerCipher,
                       bool peerEncrypts, const char* peerName, [[maybe_unused]] GcryptMode mode) {
            {
                bench::EvpPeer peer(peerCipher, peerEncrypts, key, iv);
                const auto [mine, theirs] =
                    bench::bestOfTurns(options, ours, [&] { peer.run(data, options.bufferBytes); });
                bench::printRow(options, engine, operation, k.bits, mine, peerName, theirs);
            }
#if defined(BLOCKFORGE_BENCH_GCRYPT)
            const int gcryptMode = mode == GcryptMode::Ecb   ? GCRY_CIPHER_MODE_ECB
                                   : mode == GcryptMode::Cbc ? GCRY_CIPHER_MODE_CBC
                                                             : GCRY_CIPHER_MODE_CTR;
            bench::GcryptPeer peer(k.gcryptAlgorithm, gcryptMode, peerEncrypts, key,
                                   static_cast<std::size_t>(k.bits / 8), iv);
            const auto [mine, theirs] =
                bench::bestOfTurns(options, ours, [&] { peer.run(data, options.bufferBytes); });
            bench::printRow(options, engine, operation, k.bits, mine, "libgcrypt", theirs);
#endif
        };

        auto ecbEncrypt = [&] { CAM_ECB_encryptExp(code, schedule, data, data, length); };
        auto ecbDecrypt = [&] { CAM_ECB_decryptExp(code, schedule, data, data, length); };
        auto cbcEncrypt = [&] { CAM_CBC_encryptExp(code, schedule, iv, data, data, length); };
        auto cbcDecrypt = [&] { CAM_CBC_decryptExp(code, schedule, iv, data, data, length); };
        auto ctr = [&] { CAM_CTR_encryptExp(code, schedule, iv, nonce, data, data, length, 0); };
        auto cbcMac = [&] { CAM_CBC_mac(code, key, iv, data, mac, length); };

        row("ECB encrypt", ecbEncrypt, k.ecb(), true, "openssl evp", GcryptMode::Ecb);
        row("ECB decrypt", ecbDecrypt, k.ecb(), false, "openssl evp", GcryptMode::Ecb);
        row("CBC encrypt", cbcEncrypt, k.cbc(), true, "openssl evp", GcryptMode::Cbc);
        row("CBC decrypt", cbcDecrypt, k.cbc(), false, "openssl evp", GcryptMode::Cbc);
        row("CTR", ctr, k.ctr(), true, "openssl evp", GcryptMode::Ctr);
        row("CBC-MAC", cbcMac, k.cbc(), true, "evp cbc-enc", GcryptMode::Cbc);
    }
    return 0;
}
