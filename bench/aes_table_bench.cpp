// Throughput of the AES table engine per mode and key size, beside
// OpenSSL's EVP on the same buffers in the same run. The engine is called
// through its routine table (schedule forms; the CBC-MAC, which has only a
// raw-key form, with the raw key). OpenSSL's peer for the CBC-MAC is CBC
// encryption, the same chain of block encryptions.
//
//   aes_table_bench [--bytes N] [--seconds S] [--csv] [--cpu-time] [--repeats N]
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "aes_routine_table.h"
#include "blockforge.h"
#include "cpu_features.h"
#include "openssl_peer.h"
#include "throughput.h"

namespace {

using blockforge::kAesTableRoutines;
using u8 = std::uint8_t;
using u32 = std::uint32_t;

// The code selects the key size in the engine; bits selects it for OpenSSL, as part of the cipher
// name, and labels the row. The two must agree or the sides would do different work.
struct KeySize {
    u32 code;
    int bits;
};
constexpr KeySize kKeySizes[] = {{0, 128}, {2, 192}, {4, 256}};

enum class Operation { EcbEncrypt, EcbDecrypt, CbcEncrypt, CbcDecrypt, Ctr, CbcMac };

// One row of output per key size. peerMode is the last part of the OpenSSL cipher name, so it must
// be spelt as OpenSSL spells it.
struct OperationInfo {
    Operation operation;
    const char* name;
    const char* peerMode;  // OpenSSL mode that does the same work
    bool peerEncrypts;
};

// The order here is the order of the printed rows. A new operation needs an entry here and a case
// in the switch in main, or the engine's side would time an empty call.
constexpr OperationInfo kOperations[] = {
    {Operation::EcbEncrypt, "ECB encrypt", "ecb", true},
    {Operation::EcbDecrypt, "ECB decrypt", "ecb", false},
    {Operation::CbcEncrypt, "CBC encrypt", "cbc", true},
    {Operation::CbcDecrypt, "CBC decrypt", "cbc", false},
    {Operation::Ctr, "CTR", "ctr", true},
    {Operation::CbcMac, "CBC-MAC", "cbc", true},
};

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options = bench::parseOptions(argc, argv);
    const u32 length = static_cast<u32>(options.bufferBytes);
    bench::Buffer buffer(options.bufferBytes);
    u8* data = buffer.data();

    u8 key[32], iv[16], ivec[8], nonce[4], mac[16];
    for (int i = 0; i < 32; ++i) key[i] = static_cast<u8>(i * 7 + 1);
    for (int i = 0; i < 16; ++i) iv[i] = static_cast<u8>(i * 13 + 5);
    // Unlike the key and iv, these two are also copied into the peer's counter block below; ivec
    // runs 9, 12 up to 30 and nonce 40 to 43.
    for (int i = 0; i < 8; ++i) ivec[i] = static_cast<u8>(i * 3 + 9);
    for (int i = 0; i < 4; ++i) nonce[i] = static_cast<u8>(i + 40);

    if (!options.csv)
        std::printf("%s; capability word 0x%02x; OpenSSL %s\n", bench::processorName().c_str(),
                    blockforge::probeCapabilities(), OpenSSL_version(OPENSSL_VERSION));
    bench::printHeader(options, "AES table engine vs OpenSSL EVP");

    for (const KeySize& size : kKeySizes) {
        u8 schedule[AES_SCHEDULE_BYTES_MAX];
        // Done once per key size and outside the timed code, so key setup does not count in the
        // schedule forms.
        kAesTableRoutines.keyExpansion(size.code, key, schedule);
        for (const OperationInfo& op : kOperations) {
            // The switch runs again on each call, but that is one branch per whole buffer, which
            // is negligible unless the buffer is very small.
            auto ours = [&] {
                switch (op.operation) {
                    case Operation::EcbEncrypt:
                        kAesTableRoutines.ECB_encryptExp(size.code, schedule, data, data, length);
                        break;
                    case Operation::EcbDecrypt:
                        kAesTableRoutines.ECB_decryptExp(size.code, schedule, data, data, length);
                        break;
                    case Operation::CbcEncrypt:
                        kAesTableRoutines.CBC_encryptExp(size.code, schedule, iv, data, data,
                                                         length);
                        break;
                    case Operation::CbcDecrypt:
                        kAesTableRoutines.CBC_decryptExp(size.code, schedule, iv, data, data,
                                                         length);
                        break;
                    case Operation::Ctr:
                        kAesTableRoutines.CTR_encryptExp(size.code, schedule, ivec, nonce, data,
                                                         data, length, 0);
                        break;
                    case Operation::CbcMac:
                        // Reads the raw key in place of the schedule, so any key setup inside the
                        // routine is part of the time.
                        kAesTableRoutines.CBC_mac(size.code, key, iv, data, mac, length);
                        break;
                }
            };
            // For 192 bits and CTR this gives "aes-192-ctr". EVP_get_cipherbyname returns null for
            // a name it does not know, so both parts must stay valid.
            const std::string peerName =
                "aes-" + std::to_string(size.bits) + "-" + std::string(op.peerMode);
            const EVP_CIPHER* cipher = EVP_get_cipherbyname(peerName.c_str());
            // OpenSSL's CTR takes one 16-byte block and counts it up as a big-endian number. It is
            // built as nonce in bytes 0 to 3, ivec in 4 to 11 and a 32-bit counter of 1 in 12 to
            // 15: 40 41 42 43, 9 to 30, 0 0 0 1.
            u8 counterBlock[16] = {};
            std::memcpy(counterBlock, nonce, 4);
            std::memcpy(counterBlock + 4, ivec, 8);
            counterBlock[15] = 1;
            // ECB rows get iv too; that mode has no use for it.
            const u8* peerIv = op.operation == Operation::Ctr ? counterBlock : iv;
            bench::EvpPeer peer(cipher, op.peerEncrypts, key, peerIv);
            const auto [oursMbps, theirsMbps] =
                bench::bestOfTurns(options, ours, [&] { peer.run(data, options.bufferBytes); });
            bench::printRow(options, "table", op.name, size.bits, oursMbps, "openssl " + peerName,
                            theirsMbps);
        }
    }
    return 0;
}
