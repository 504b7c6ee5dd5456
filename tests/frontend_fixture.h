// Shared helpers of the front-end tests: a temporary folder, whole-file
// reads and writes, the benchmark dialog on the in-memory backend, and the
// expected output of a run computed by direct library calls.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/memory_backend.h"
#include "dialog_templates.h"
#include "hex_text.h"

namespace frontend_testing {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "cipherbench-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sparse file of `size` bytes with random patches at its start, around
// the 64 MiB chunk boundaries and at its end, so every chunk has data.
inline Bytes WriteSparsePatternFile(const std::string& path, std::int64_t size,
                                    std::uint32_t seed) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) throw std::runtime_error("cannot create " + path);
    Bytes content(static_cast<std::size_t>(size), 0);
    const std::int64_t chunk = 64 << 20;
    std::vector<std::int64_t> offsets = {0, size - 4096};
    for (std::int64_t boundary = chunk; boundary < size; boundary += chunk) {
        offsets.push_back(boundary - 4096);
        offsets.push_back(boundary);
    }
    offsets.push_back(size / 2 - 2048);  // across the split of a chunk
    std::uint32_t patchSeed = seed;
    for (std::int64_t offset : offsets) {
        if (offset < 0) offset = 0;
        const std::int64_t length = std::min<std::int64_t>(4096, size - offset);
        if (length <= 0) continue;
        const Bytes patch = RandomBytes(static_cast<std::size_t>(length), ++patchSeed);
        if (pwrite(fd, patch.data(), patch.size(), offset) != static_cast<ssize_t>(patch.size()))
            throw std::runtime_error("cannot write " + path);
        std::copy(patch.begin(), patch.end(), content.begin() + offset);
    }
    close(fd);
    return content;
}

// The dialog on the in-memory backend, initialised as on the screen.
struct Bench {
    dialog::MemoryBackend window{cipherbench::MainDialogTemplate()};
    cipherbench::CCipherbenchDlg dlg{window};

    Bench() { dlg.OnInitDialog(); }

    // Selects a radio button as a user's click would, also a disabled one
    // (the dialog keeps such a choice).
    void select(int id) {
        window.selectRadio(id);
        dlg.OnClicked(id);
    }
    void setText(int id, const std::string& text) { window.setWindowText(id, text); }
    void run() { dlg.OnClicked(cipherbench::ctl::kRun); }
    std::string result() const { return window.windowText(cipherbench::ctl::kResult); }
};

// Control ids by setting position.
inline constexpr int kModeButton[] = {cipherbench::ctl::kCbcEncrypt, cipherbench::ctl::kCbcDecrypt,
                                      cipherbench::ctl::kCbcMac,     cipherbench::ctl::kEcbEncrypt,
                                      cipherbench::ctl::kEcbDecrypt, cipherbench::ctl::kCtr};
inline constexpr int kKeyButton[] = {cipherbench::ctl::kKey128, cipherbench::ctl::kKey192,
                                     cipherbench::ctl::kKey256};
inline constexpr int kAlgorithmButton[] = {cipherbench::ctl::kAes, cipherbench::ctl::kCamellia};
inline constexpr int kThreadButton[] = {cipherbench::ctl::kSingleThread,
                                        cipherbench::ctl::kMultiThread};

// What a run must produce: one library call over the whole input (the MAC
// for CBC-MAC), with the codes and bytes the dialog derives.
struct Expectation {
    std::int32_t algorithm = cipherbench::kAlgorithmAes;
    std::int32_t mode = cipherbench::kModeCbcEncrypt;
    std::int32_t keySize = cipherbench::kKey128;
    std::uint32_t selector = 5;
    const std::uint8_t* key = nullptr;
    const std::uint8_t* iv = nullptr;
    const std::uint8_t* ivec = nullptr;
    const std::uint8_t* nonce = nullptr;
};

inline Bytes ExpectedOutput(const Expectation& e, Bytes data) {
    using namespace cipherbench;
    const auto n = static_cast<std::uint32_t>(data.size());
    std::uint8_t empty[16] = {};
    std::uint8_t* d = data.empty() ? empty : data.data();  // the library takes no null buffer
    Bytes mac(16);
    std::int32_t status = -1;
    if (e.algorithm == kAlgorithmAes) {
        const std::uint32_t ks = AesKeySizeCode(e.keySize);
        const std::uint32_t s = e.selector;
        switch (e.mode) {
            case kModeCbcEncrypt:
                status = AES_CBC_encrypt(s, ks, e.key, e.iv, d, d, n);
                break;
            case kModeCbcDecrypt:
                status = AES_CBC_decrypt(s, ks, e.key, e.iv, d, d, n);
                break;
            case kModeCbcMac:
                std::copy(e.iv, e.iv + 16, mac.begin());
                status = AES_CBC_mac(s, ks, e.key, e.iv, d, mac.data(), n);
                return status == 0 ? mac : Bytes{};
            case kModeEcbEncrypt:
                status = AES_ECB_encrypt(s, ks, e.key, d, d, n);
                break;
            case kModeEcbDecrypt:
                status = AES_ECB_decrypt(s, ks, e.key, d, d, n);
                break;
            case kModeCtr:
                status = AES_CTR_encrypt(s, ks, e.key, e.ivec, e.nonce, d, d, n, 0);
                break;
        }
    } else {
        const std::uint32_t ks = CamKeySizeCode(e.keySize);
        switch (e.mode) {
            case kModeCbcEncrypt:
                status = CAM_CBC_encrypt(ks, e.key, e.iv, d, d, n);
                break;
            case kModeCbcDecrypt:
                status = CAM_CBC_decrypt(ks, e.key, e.iv, d, d, n);
                break;
            case kModeCbcMac:
                std::copy(e.iv, e.iv + 16, mac.begin());
                status = CAM_CBC_mac(ks, e.key, e.iv, d, mac.data(), n);
                return status == 0 ? mac : Bytes{};
            case kModeEcbEncrypt:
                status = CAM_ECB_encrypt(ks, e.key, d, d, n);
                break;
            case kModeEcbDecrypt:
                status = CAM_ECB_decrypt(ks, e.key, d, d, n);
                break;
            case kModeCtr:
                status = CAM_CTR_encrypt(ks, e.key, e.ivec, e.nonce, d, d, n, 0);
                break;
        }
    }
    if (status != 0) throw std::runtime_error("direct library call failed");
    return data;
}

// FNV-1a over the bytes, to compare a file with what it should hold.
inline std::uint64_t Checksum(const Bytes& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001B3u;
    return hash;
}

// The checksum of a regular file; 0 for anything else.
inline std::uint64_t FileChecksum(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return 0;
    return Checksum(ReadFile(path));
}

// The bytes a run over `content` gives with the dialog's default key, IV,
// ivec and nonce (128-bit AES).
inline Bytes ProcessedWithDefaults(std::int32_t mode, const Bytes& content) {
    using namespace cipherbench;
    Bytes key(32), iv(16), ivec(8), nonce(4);
    HexTextToBytes(key.data(), kDefaultKeyText1, 16);
    HexTextToBytes(iv.data(), kDefaultCbcIvText, 16);
    HexTextToBytes(ivec.data(), kDefaultCtrIvecText, 8);
    HexTextToBytes(nonce.data(), kDefaultCtrNonceText, 4);
    Expectation e;
    e.mode = mode;
    e.key = key.data();
    e.iv = iv.data();
    e.ivec = ivec.data();
    e.nonce = nonce.data();
    return ExpectedOutput(e, content);
}

inline std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}

}  // namespace frontend_testing
