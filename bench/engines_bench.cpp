// Every engine the library runs on this processor beside OpenSSL and
// libgcrypt, measured in one run on one thread: AES-128, AES-256,
// Camellia-128 and Camellia-256 in ECB, CBC, CTR and CBC-MAC, at 16 KiB,
// 1 MiB, 24 MiB and 64 MiB buffers (the last two are the front end's
// chunks). Each row names the engine the library's dispatch picks and
// prints it against the best peer, against the AESENC ceiling measured in
// the same run (a loop of independent AESENC on the widest registers) and,
// on the large buffers, against an in-place memory pass.
//
// Each figure is the best of several turns; in every turn the
// implementations take their turns in a rotating order, and each
// measurement starts with an untimed call that warms the buffer. Every
// call works in place on the same buffer. The peer of our CBC-MAC is
// OpenSSL's CBC encryption (OpenSSL has no plain CBC-MAC) and libgcrypt's
// CBC-MAC mode. The header names the libgcrypt the program loaded (see
// BLOCKFORGE_GCRYPT_PREFIX in bench/CMakeLists.txt).
//
// --ratios ends the run with one table per cipher: ours / libgcrypt for each
// size and operation, both from this run.
//
// --scan measures instead the time of one call of n blocks, n = 1 to 130,
// for every operation on the engine the dispatch picks, and marks each n
// whose call takes noticeably longer than the call of n + 1 blocks: a tail
// that falls back to slower code than a whole batch would. --engine NAME
// scans that engine instead, where this processor runs it.
//
// --peers prints the versions of OpenSSL and libgcrypt the program loaded.
// An unknown option or a value out of range stops the program before it
// measures anything (exit status 2).
//
// Usage: engines_bench [--csv] [--sizes N,N,...] [--seconds S] [--repeats N]
//                      [--cpu-time] [--only aes|camellia] [--ratios]
//        engines_bench --scan [--repeats N] [--only aes|camellia] [--engine NAME]
//        engines_bench --peers
#include <gcrypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aesenc_ceiling.h"
#include "blockforge.h"
#include "cpu_features.h"
#include "engines.h"
#include "gcrypt_peer.h"
#include "openssl_peer.h"
#include "throughput.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

struct Cipher {
    const char* name;
    bool aes;
    u32 keySize;  // the exports' key-size code
    std::size_t keyBytes;
    int rounds;  // AES rounds, for the ceiling
    const EVP_CIPHER* (*ecb)();
    const EVP_CIPHER* (*cbc)();
    const EVP_CIPHER* (*ctr)();
    int gcryptAlgorithm;
};

const Cipher kCiphers[] = {
    {"AES-128", true, 0, 16, 10, EVP_aes_128_ecb, EVP_aes_128_cbc, EVP_aes_128_ctr,
     GCRY_CIPHER_AES128},
    {"AES-256", true, 4, 32, 14, EVP_aes_256_ecb, EVP_aes_256_cbc, EVP_aes_256_ctr,
     GCRY_CIPHER_AES256},
    {"Camellia-128", false, 0, 16, 0, EVP_camellia_128_ecb, EVP_camellia_128_cbc,
     EVP_camellia_128_ctr, GCRY_CIPHER_CAMELLIA128},
    {"Camellia-256", false, 2, 32, 0, EVP_camellia_256_ecb, EVP_camellia_256_cbc,
     EVP_camellia_256_ctr, GCRY_CIPHER_CAMELLIA256},
};

enum class Operation { EcbEncrypt, EcbDecrypt, CbcEncrypt, CbcDecrypt, Ctr, CbcMac };
struct OperationInfo {
    Operation operation;
    const char* name;
};
constexpr OperationInfo kOperations[] = {
    {Operation::EcbEncrypt, "ecb-encrypt"},
    {Operation::EcbDecrypt, "ecb-decrypt"},
    {Operation::CbcEncrypt, "cbc-encrypt"},
    {Operation::CbcDecrypt, "cbc-decrypt"},
    {Operation::Ctr, "ctr"},
    {Operation::CbcMac, "cbc-mac"},
};

struct Implementation {
    std::string name;
    std::function<void(u8*, std::size_t)> run;
    bool portableTables = false;  // a table engine: leaves the caches cold for the next
};

struct Material {
    u8 key[32];
    u8 iv[16];
    u8 ivec[8] = {};
    u8 nonce[4] = {};
    u8 counterBlock[16] = {};
    u8 mac[16];
    u8 schedule[CAM_SCHEDULE_BYTES_MAX > AES_SCHEDULE_BYTES_MAX ? CAM_SCHEDULE_BYTES_MAX
                                                                : AES_SCHEDULE_BYTES_MAX];
};

Implementation ours(const blockforge::EngineRow& engine, const Cipher& cipher, Operation op,
                    Material& m) {
    const blockforge::CipherRoutineTable& t = *engine.routines;
    const u32 k = cipher.keySize;
    const u8* s = m.schedule;
    std::function<void(u8*, std::size_t)> run;
    switch (op) {
        case Operation::EcbEncrypt:
            run = [&t, k, s](u8* d, std::size_t n) { t.ECB_encryptExp(k, s, d, d, u32(n)); };
            break;
        case Operation::EcbDecrypt:
            run = [&t, k, s](u8* d, std::size_t n) { t.ECB_decryptExp(k, s, d, d, u32(n)); };
            break;
        case Operation::CbcEncrypt:
            run = [&t, k, s, &m](u8* d, std::size_t n) {
                t.CBC_encryptExp(k, s, m.iv, d, d, u32(n));
            };
            break;
        case Operation::CbcDecrypt:
            run = [&t, k, s, &m](u8* d, std::size_t n) {
                t.CBC_decryptExp(k, s, m.iv, d, d, u32(n));
            };
            break;
        case Operation::Ctr:
            run = [&t, k, s, &m](u8* d, std::size_t n) {
                t.CTR_encryptExp(k, s, m.ivec, m.nonce, d, d, u32(n), 0);
            };
            break;
        case Operation::CbcMac:
            run = [&t, k, &m](u8* d, std::size_t n) {
                t.CBC_mac(k, m.key, m.iv, d, m.mac, u32(n));
            };
            break;
    }
    const std::string name = engine.needs.name;
    return {name, run, name.find("table") != std::string::npos};
}

// The two peers for one row; they live as long as the row.
struct Peers {
    std::unique_ptr<bench::EvpPeer> openssl;
    std::unique_ptr<bench::GcryptPeer> gcrypt;
};

Peers makePeers(const Cipher& cipher, Operation op, const Material& m) {
    Peers peers;
    switch (op) {
        case Operation::EcbEncrypt:
        case Operation::EcbDecrypt: {
            const bool encrypt = op == Operation::EcbEncrypt;
            peers.openssl = std::make_unique<bench::EvpPeer>(cipher.ecb(), encrypt, m.key, nullptr);
            peers.gcrypt =
                std::make_unique<bench::GcryptPeer>(cipher.gcryptAlgorithm, GCRY_CIPHER_MODE_ECB, 0,
                                                    encrypt, m.key, cipher.keyBytes, nullptr);
            break;
        }
        case Operation::CbcEncrypt:
        case Operation::CbcDecrypt:
        case Operation::CbcMac: {
            const bool encrypt = op != Operation::CbcDecrypt;
            peers.openssl = std::make_unique<bench::EvpPeer>(cipher.cbc(), encrypt, m.key, m.iv);
            peers.gcrypt = std::make_unique<bench::GcryptPeer>(
                cipher.gcryptAlgorithm, GCRY_CIPHER_MODE_CBC,
                op == Operation::CbcMac ? GCRY_CIPHER_CBC_MAC : 0, encrypt, m.key, cipher.keyBytes,
                m.iv);
            break;
        }
        case Operation::Ctr:
            peers.openssl =
                std::make_unique<bench::EvpPeer>(cipher.ctr(), true, m.key, m.counterBlock);
            peers.gcrypt =
                std::make_unique<bench::GcryptPeer>(cipher.gcryptAlgorithm, GCRY_CIPHER_MODE_CTR, 0,
                                                    true, m.key, cipher.keyBytes, m.counterBlock);
            break;
    }
    return peers;
}

// Reads and writes every byte of the buffer once, in place: the memory
// traffic of an in-place cipher with no work per byte.
void memoryPass(u8* data, std::size_t bytes) {
    std::uint64_t* words = reinterpret_cast<std::uint64_t*>(data);
    for (std::size_t i = 0; i < bytes / 8; ++i) words[i] ^= 0x9e3779b97f4a7c15u;
}

std::vector<std::size_t> parseSizes(int argc, char** argv) {
    std::vector<std::size_t> sizes = {16 << 10, 1 << 20, 24 << 20, 64 << 20};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") != 0) continue;
        sizes.clear();
        for (char* p = argv[i + 1]; *p != '\0';) {
            sizes.push_back(std::strtoull(p, &p, 10) / 16 * 16);
            if (*p == ',') ++p;
        }
    }
    return sizes;
}

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

const blockforge::EngineRow* engineNamed(const std::string& name) {
    for (const auto& engines : {blockforge::aesEngines(), blockforge::camelliaEngines()})
        for (const blockforge::EngineRow& engine : engines)
            if (name == engine.needs.name) return &engine;
    return nullptr;
}

// Every argument is checked before anything is measured: a misspelt option
// or value would otherwise measure something else than asked, silently.
bool argumentsAreValid(int argc, char** argv) {
    const std::vector<std::string> flags = {"--csv", "--cpu-time", "--ratios", "--scan", "--peers"};
    const std::vector<std::string> valued = {"--sizes", "--seconds", "--repeats", "--only",
                                             "--engine"};
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto invalid = [](const std::string& why) {
        std::fprintf(stderr, "engines_bench: %s\n", why.c_str());
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (has(flags, option)) continue;
        if (!has(valued, option)) return invalid("unknown argument " + option);
        if (i + 1 == argc) return invalid(option + " needs a value");
        const std::string value = argv[++i];
        char* end = nullptr;
        if (option == "--only" && value != "aes" && value != "camellia")
            return invalid("--only takes aes or camellia, not " + value);
        if (option == "--engine" && engineNamed(value) == nullptr)
            return invalid("no engine is named " + value);
        if (option == "--seconds") {
            const double seconds = std::strtod(value.c_str(), &end);
            if (!(seconds > 0 && std::isfinite(seconds) && *end == '\0'))
                return invalid("--seconds takes a positive number, not " + value);
        }
        if (option == "--repeats") {
            const long repeats = std::strtol(value.c_str(), &end, 10);
            if (!(repeats > 0 && repeats <= INT_MAX && *end == '\0'))
                return invalid("--repeats takes a positive whole number, not " + value);
        }
        if (option == "--sizes") {
            // The exports take 32-bit lengths: a larger size would time a
            // shorter call than the figure claims.
            constexpr unsigned long long kLargest = UINT32_MAX / 16 * 16;
            for (std::size_t start = 0;;) {
                const std::size_t comma = value.find(',', start);
                const std::string size = value.substr(start, comma - start);
                errno = 0;
                const unsigned long long bytes = std::strtoull(size.c_str(), nullptr, 10);
                if (size.empty() || size.find_first_not_of("0123456789") != std::string::npos ||
                    errno == ERANGE || bytes < 16 || bytes > kLargest)
                    return invalid("--sizes takes byte counts from 16 to " +
                                   std::to_string(kLargest) + ", as 64,4096, not " + value);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    return true;
}

const char* onlyCipherFamily(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0) return argv[i + 1];
    return "";
}

std::string sizeName(std::size_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " B";
}

// A call of n blocks must not take noticeably longer than one of n + 1:
// this much longer, and a few nanoseconds more for the clock's grain.
constexpr double kStepTolerance = 1.10;
constexpr double kStepSlackNs = 5;
constexpr std::size_t kScanBlocks = 130;

// Nanoseconds per call, the least over `rounds` batches; the lengths take
// their batches in turn, so a slow moment of the machine does not single
// one of them out.
std::vector<double> nanosecondsPerCall(const Implementation& impl, u8* data, int rounds) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> best(kScanBlocks + 1, 1e30);
    constexpr int kCalls = 200;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t n = 1; n <= kScanBlocks; ++n) {
            const std::size_t bytes = 16 * n;
            impl.run(data, bytes);
            const auto start = Clock::now();
            for (int i = 0; i < kCalls; ++i) impl.run(data, bytes);
            const double ns =
                std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            best[n] = std::min(best[n], ns / kCalls);
        }
    }
    return best;
}

// --scan: one table per cipher, ns per call by block count, and '<' after
// a figure that exceeds the next line's by more than the tolerance.
int scanBlockCounts(const bench::Options& options, const std::string& only,
                    const std::string& engineName, blockforge::CpuFeatures features) {
    bench::Buffer buffer(16 * kScanBlocks);
    Material m;
    for (int i = 0; i < 32; ++i) m.key[i] = static_cast<u8>(i * 7 + 1);
    for (int i = 0; i < 16; ++i) m.iv[i] = static_cast<u8>(i * 13 + 5);
    const int rounds = std::max(options.repeats, 5);
    int steps = 0;
    for (const Cipher& cipher : kCiphers) {
        if (!only.empty() && (only == "aes") != cipher.aes) continue;
        const auto engines = cipher.aes ? blockforge::aesEngines() : blockforge::camelliaEngines();
        const blockforge::EngineRow* picked = &blockforge::chooseEngine(engines, 5, features);
        for (const blockforge::EngineRow& engine : engines)
            if (engineName == engine.needs.name &&
                blockforge::engineRuns(engine.needs, 5, features))
                picked = &engine;
        const blockforge::EngineRow& chosen = *picked;
        chosen.routines->keyExpansion(cipher.keySize, m.key, m.schedule);
        std::vector<std::vector<double>> columns;
        for (const OperationInfo& op : kOperations)
            columns.push_back(
                nanosecondsPerCall(ours(chosen, cipher, op.operation, m), buffer.data(), rounds));
        std::printf("\n%s on %s, ns per call (< : slower than one block more)\n%6s", cipher.name,
                    chosen.needs.name, "blocks");
        for (const OperationInfo& op : kOperations) std::printf(" %13s", op.name);
        std::printf("\n");
        for (std::size_t n = 1; n <= kScanBlocks; ++n) {
            std::printf("%6zu", n);
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const bool step = n < kScanBlocks &&
                                  columns[c][n] > columns[c][n + 1] * kStepTolerance + kStepSlackNs;
                steps += step;
                std::printf(" %12.1f%c", columns[c][n], step ? '<' : ' ');
            }
            std::printf("\n");
        }
        std::fflush(stdout);
    }
    std::printf("\n%d call(s) slower than the call of one block more\n", steps);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!argumentsAreValid(argc, argv)) return 2;
    bench::Options options = bench::parseOptions(argc, argv);
    if (options.secondsPerRow == 0.3)
        options.secondsPerRow = 0.1;  // the harness default is long here
    const std::vector<std::size_t> sizes = parseSizes(argc, argv);
    const std::string only = onlyCipherFamily(argc, argv);
    const blockforge::CpuFeatures features = blockforge::loadedCpuFeatures();
    if (hasFlag(argc, argv, "--peers")) {
        std::printf("%s; libgcrypt %s\n", OpenSSL_version(OPENSSL_VERSION), bench::gcryptVersion());
        return 0;
    }
    if (hasFlag(argc, argv, "--scan")) {
        std::printf("%s; libgcrypt %s\n", bench::processorName().c_str(), bench::gcryptVersion());
        std::string engineName;
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--engine") == 0) engineName = argv[i + 1];
        if (!engineName.empty() &&
            !blockforge::engineRuns(engineNamed(engineName)->needs, 5, features)) {
            std::fprintf(stderr, "engines_bench: this processor does not run %s\n",
                         engineName.c_str());
            return 2;
        }
        return scanBlockCounts(options, only, engineName, features);
    }
    const bool ratios = hasFlag(argc, argv, "--ratios");
    // ours / libgcrypt by cipher, size and operation, for --ratios.
    std::map<std::string, std::map<std::size_t, std::vector<double>>> gcryptRatios;

    const std::vector<bench::AesencCeiling> ceilings =
        bench::measureAesencCeilings(0.2, options.repeats, options.cpuTime);
    if (options.csv) {
        std::printf("cipher,operation,bytes,implementation,mb_per_s,chosen\n");
    } else {
        std::printf("%s; %s\n%s; libgcrypt %s\n", bench::processorName().c_str(),
                    options.cpuTime ? "thread CPU time" : "wall clock",
                    OpenSSL_version(OPENSSL_VERSION), bench::gcryptVersion());
        std::printf("engines picked by the dispatch: AES %s, Camellia %s\n",
                    blockforge::aesEngineFor(5, features).needs.name,
                    blockforge::camelliaEngineFor(features).needs.name);
        for (const bench::AesencCeiling& c : ceilings)
            std::printf("AESENC ceiling on %s: AES-128 %.1f MB/s, AES-256 %.1f MB/s\n",
                        c.registers.c_str(), c.megabytesPerSecond(10), c.megabytesPerSecond(14));
        std::printf("\n%-13s %-12s %7s %-22s %9s %9s %9s %8s %8s %8s  %s\n", "cipher", "operation",
                    "size", "engine (dispatch)", "MB/s", "openssl", "gcrypt", "vs best", "ceiling",
                    "memory", "other engines MB/s");
    }
    for (const bench::AesencCeiling& c : ceilings)
        if (options.csv)
            std::printf(
                "AES-128,aesenc-ceiling-%s,0,ceiling,%.1f,0\nAES-256,aesenc-ceiling-%s,0,"
                "ceiling,%.1f,0\n",
                c.registers.c_str(), c.megabytesPerSecond(10), c.registers.c_str(),
                c.megabytesPerSecond(14));

    const std::size_t largest = *std::max_element(sizes.begin(), sizes.end());
    bench::Buffer buffer(largest);
    u8* data = buffer.data();
    Material m;
    for (int i = 0; i < 32; ++i) m.key[i] = static_cast<u8>(i * 7 + 1);
    for (int i = 0; i < 16; ++i) m.iv[i] = static_cast<u8>(i * 13 + 5);

    for (std::size_t bytes : sizes) {
        bench::Options sized = options;
        sized.bufferBytes = bytes;
        for (const Cipher& cipher : kCiphers) {
            if (!only.empty() && (only == "aes") != cipher.aes) continue;
            const auto engines =
                cipher.aes ? blockforge::aesEngines() : blockforge::camelliaEngines();
            const blockforge::EngineRow& chosen = blockforge::chooseEngine(engines, 5, features);
            chosen.routines->keyExpansion(cipher.keySize, m.key, m.schedule);
            // Every engine this processor runs; a table engine only where it
            // is what the dispatch picks, since whatever runs after a long
            // run of it measures slow.
            std::vector<const blockforge::EngineRow*> runnable;
            for (const blockforge::EngineRow& engine : engines)
                if (blockforge::engineRuns(engine.needs, 5, features) &&
                    (&engine == &chosen ||
                     std::string(engine.needs.name).find("table") == std::string::npos))
                    runnable.push_back(&engine);
            for (const OperationInfo& op : kOperations) {
                Peers peers = makePeers(cipher, op.operation, m);
                std::vector<Implementation> implementations;
                for (const blockforge::EngineRow* engine : runnable)
                    implementations.push_back(ours(*engine, cipher, op.operation, m));
                implementations.push_back(
                    {"openssl", [&](u8* d, std::size_t n) { peers.openssl->run(d, n); }});
                implementations.push_back(
                    {"gcrypt", [&](u8* d, std::size_t n) { peers.gcrypt->run(d, n); }});
                const bool large = bytes >= (24u << 20);
                if (large) implementations.push_back({"memory", memoryPass});

                std::vector<double> best(implementations.size(), 0);
                for (int turn = 0; turn < options.repeats; ++turn) {
                    for (std::size_t j = 0; j < implementations.size(); ++j) {
                        const std::size_t i = (j + turn) % implementations.size();
                        const Implementation& impl = implementations[i];
                        const double mbps =
                            bench::megabytesPerSecond(sized, [&] { impl.run(data, bytes); });
                        best[i] = std::max(best[i], mbps);
                        // Let the caches recover before the next one is timed.
                        if (impl.portableTables) memoryPass(data, bytes);
                    }
                }

                auto figure = [&](const std::string& name) {
                    for (std::size_t i = 0; i < implementations.size(); ++i)
                        if (implementations[i].name == name) return best[i];
                    return 0.0;
                };
                const double oursMbps = figure(chosen.needs.name);
                const double opensslMbps = figure("openssl"), gcryptMbps = figure("gcrypt");
                gcryptRatios[cipher.name][bytes].push_back(oursMbps / gcryptMbps);
                if (options.csv) {
                    for (std::size_t i = 0; i < implementations.size(); ++i)
                        std::printf("%s,%s,%zu,%s,%.1f,%d\n", cipher.name, op.name, bytes,
                                    implementations[i].name.c_str(), best[i],
                                    implementations[i].name == chosen.needs.name ? 1 : 0);
                    continue;
                }
                std::string ceiling = "-", memory = "-", others;
                if (cipher.aes && !ceilings.empty()) {
                    const double top = ceilings.back().megabytesPerSecond(cipher.rounds);
                    char text[32];
                    std::snprintf(text, sizeof text, "%.0f%%", 100 * oursMbps / top);
                    ceiling = text;
                }
                if (large) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%.2fx", oursMbps / figure("memory"));
                    memory = text;
                }
                for (const blockforge::EngineRow* engine : runnable) {
                    if (engine == &chosen) continue;
                    char text[64];
                    std::snprintf(text, sizeof text, "%s%s %.0f", others.empty() ? "" : ", ",
                                  engine->needs.name, figure(engine->needs.name));
                    others += text;
                }
                std::printf("%-13s %-12s %7s %-22s %9.1f %9.1f %9.1f %7.2fx %8s %8s  %s\n",
                            cipher.name, op.name, sizeName(bytes).c_str(), chosen.needs.name,
                            oursMbps, opensslMbps, gcryptMbps,
                            oursMbps / std::max(opensslMbps, gcryptMbps), ceiling.c_str(),
                            memory.c_str(), others.c_str());
                std::fflush(stdout);
            }
        }
    }
    if (ratios && !options.csv) {
        for (const Cipher& cipher : kCiphers) {
            const auto found = gcryptRatios.find(cipher.name);
            if (found == gcryptRatios.end()) continue;
            std::printf("\n%s, ours / libgcrypt %s\n%8s", cipher.name, bench::gcryptVersion(),
                        "size");
            for (const OperationInfo& op : kOperations) std::printf(" %12s", op.name);
            std::printf("\n");
            for (const auto& [bytes, row] : found->second) {
                std::printf("%8s", sizeName(bytes).c_str());
                for (double ratio : row) std::printf(" %12.2f", ratio);
                std::printf("\n");
            }
        }
    }
    return 0;
}
