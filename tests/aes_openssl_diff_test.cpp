// Differential runs against OpenSSL's libcrypto: random keys, IVs, nonces
// and counters, every length from 0 to 300 and a few large ones, every mode
// and key size, raw and expanded keys, in place and into a separate buffer,
// at unaligned addresses; over every engine table and through the exports.
//
// OpenSSL has neither the residual-block tail, the zero-padded CBC-MAC nor
// this counter block (its CTR carries into the ivec bytes), so the
// reference builds them from OpenSSL's ECB and CBC: the tail is XOR with
// E(last ciphertext block or IV), the MAC the last block of CBC over the
// zero-padded message, and CTR encrypts nonce || ivec || BE32(counter + i)
// blocks that this file builds itself.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "aes_mode_routines.h"

namespace {

using namespace aes_test;

// OpenSSL's AES for one key size and mode, without padding.
class OpenSslAes {
public:
    explicit OpenSslAes(const Material& m) : m_(m) {}

    // ECB or CBC over whole blocks.
    Bytes whole(bool cbc, bool encrypt, const u8* iv, const Bytes& in) const {
        Bytes out(in.size() + 16);
        std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
        EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), cipher(cbc), nullptr, m_.key.data(), iv, encrypt),
                  1);
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
        int written = 0, final = 0;
        EXPECT_EQ(EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(),
                                   static_cast<int>(in.size())),
                  1);
        EXPECT_EQ(EVP_CipherFinal_ex(ctx.get(), out.data() + written, &final), 1);
        out.resize(static_cast<std::size_t>(written + final));
        EXPECT_EQ(out.size(), in.size());
        return out;
    }

    Bytes encryptBlocks(const Bytes& in) const { return whole(false, true, nullptr, in); }

    Bytes ecb(bool encrypt, const Bytes& in) const {
        return whole(false, encrypt, nullptr, Bytes(in.begin(), in.begin() + in.size() / 16 * 16));
    }

    Bytes cbc(bool encrypt, const Bytes& in) const {
        const std::size_t n = in.size() / 16 * 16;
        Bytes out = whole(true, encrypt, m_.iv.data(), Bytes(in.begin(), in.begin() + n));
        if (n == in.size()) return out;
        // Residual tail: chain is the last whole ciphertext block or the IV.
        const u8* chainBytes = n == 0 ? m_.iv.data() : (encrypt ? out.data() : in.data()) + n - 16;
        const Bytes key = encryptBlocks(Bytes(chainBytes, chainBytes + 16));
        for (std::size_t k = n; k < in.size(); ++k) out.push_back(in[k] ^ key[k - n]);
        return out;
    }

    Bytes mac(const Bytes& in) const {
        if (in.empty()) return {};
        Bytes padded = in;
        padded.resize((in.size() + 15) / 16 * 16, 0);
        const Bytes chain = whole(true, true, m_.iv.data(), padded);
        return Bytes(chain.end() - 16, chain.end());
    }

    Bytes ctr(const Bytes& in) const {
        const std::size_t blocks = (in.size() + 15) / 16;
        Bytes counterBlocks(16 * blocks);
        for (std::size_t b = 0; b < blocks; ++b) {
            u8* block = counterBlocks.data() + 16 * b;
            std::memcpy(block, m_.nonce.data(), 4);
            std::memcpy(block + 4, m_.ivec.data(), 8);
            const u32 value = m_.counter + static_cast<u32>(b) + 1;  // wraps modulo 2^32
            for (int i = 0; i < 4; ++i) block[12 + i] = static_cast<u8>(value >> (24 - 8 * i));
        }
        const Bytes keystream = encryptBlocks(counterBlocks);
        Bytes out(in.size());
        for (std::size_t k = 0; k < in.size(); ++k) out[k] = in[k] ^ keystream[k];
        return out;
    }

    Bytes expected(Mode mode, const Bytes& in) const {
        switch (mode) {
            case Mode::CbcEncrypt:
                return cbc(true, in);
            case Mode::CbcDecrypt:
                return cbc(false, in);
            case Mode::CbcMac:
                return mac(in);
            case Mode::EcbEncrypt:
                return ecb(true, in);
            case Mode::EcbDecrypt:
                return ecb(false, in);
            case Mode::Ctr:
                return ctr(in);
        }
        return {};
    }

private:
    const EVP_CIPHER* cipher(bool cbc) const {
        switch (m_.keySize) {
            case 0:
                return cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb();
            case 2:
                return cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb();
            default:
                return cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb();
        }
    }

    const Material& m_;
};

std::vector<AesEngine> targets() {
    std::vector<AesEngine> all = aesEngines();
    all.push_back({"ExportsSelector0", &ExportRoutines<0>::table, 0});
    all.push_back({"ExportsSelector5", &ExportRoutines<5>::table, 0});
    return all;
}

class AesAgainstOpenSsl : public testing::TestWithParam<AesEngine> {
protected:
    const AesRoutineTable& engine() const { return *GetParam().routines; }

    // Runs every routine on in, into a separate buffer and in place, each at
    // its own misalignment, and compares with OpenSSL.
    void compareAll(const Material& m, const Bytes& in, std::mt19937& rng) {
        const u32 length = static_cast<u32>(in.size());
        const OpenSslAes openssl(m);
        Bytes expected[6];
        bool computed[6] = {};
        for (const ModeRoutine& routine : modeRoutines()) {
            const int mode = static_cast<int>(routine.mode);
            if (!computed[mode]) expected[mode] = openssl.expected(routine.mode, in);
            computed[mode] = true;
            const Bytes& want = expected[mode];
            SCOPED_TRACE(testing::Message() << routine.name << " keySize " << m.keySize
                                            << " length " << length << " counter " << m.counter);

            const std::size_t inOffset = rng() % 16, outOffset = rng() % 16;
            Bytes inBuffer(length + 32), outBuffer(length + 48, 0xcc);
            std::copy(in.begin(), in.end(), inBuffer.begin() + inOffset);
            routine.run(engine(), m, inBuffer.data() + inOffset, outBuffer.data() + outOffset,
                        length);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), outBuffer.begin() + outOffset))
                << "separate buffers";
            ASSERT_TRUE(std::all_of(outBuffer.begin() + outOffset + want.size(), outBuffer.end(),
                                    [](u8 b) { return b == 0xcc; }))
                << "wrote past the output";
            ASSERT_TRUE(std::equal(in.begin(), in.end(), inBuffer.begin() + inOffset))
                << "input changed";

            if (routine.mode == Mode::CbcMac) continue;
            const std::size_t offset = rng() % 16;
            Bytes inPlace(length + 16);
            std::copy(in.begin(), in.end(), inPlace.begin() + offset);
            routine.run(engine(), m, inPlace.data() + offset, inPlace.data() + offset, length);
            ASSERT_TRUE(std::equal(want.begin(), want.end(), inPlace.begin() + offset))
                << "in place";
            ASSERT_TRUE(std::equal(in.begin() + want.size(), in.end(),
                                   inPlace.begin() + offset + want.size()))
                << "in place: ECB tail changed";
        }
    }

    // A counter that keeps the raw-key CTR call within the limit, often
    // close to it so that the last block carries 0xFFFFFFFF.
    static u32 randomCounter(std::mt19937& rng, u32 length) {
        const u32 blocks = (length + 15) / 16;
        const u32 highest = 0xffffffffu - blocks;
        switch (rng() % 4) {
            case 0:
                return 0;
            case 1:
                return highest;
            case 2:
                return highest - rng() % 64;
            default:
                return std::min<u32>(static_cast<u32>(rng()), highest);
        }
    }
};

TEST_P(AesAgainstOpenSsl, EveryLengthUpTo300) {
    std::mt19937 rng(0x5eed0001);
    for (const AesKeySize& size : kAesKeySizes) {
        for (u32 length = 0; length <= 300; ++length) {
            const Material m = Material::random(rng, size.code, randomCounter(rng, length));
            compareAll(m, randomBytes(rng, length), rng);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(AesAgainstOpenSsl, LargeBuffers) {
    std::mt19937 rng(0x5eed0002);
    for (const AesKeySize& size : kAesKeySizes) {
        for (u32 length : {4096u + 7, 65536u + 13, 16u * 1024}) {
            const Material m = Material::random(rng, size.code, randomCounter(rng, length));
            compareAll(m, randomBytes(rng, length), rng);
            if (HasFatalFailure()) return;
        }
    }
}

// The schedule form of CTR lets the counter wrap from 0xFFFFFFFF to 0
// inside the counter field; OpenSSL's reference builds the same blocks.
TEST_P(AesAgainstOpenSsl, CtrWithScheduleWrapsTheCounter) {
    std::mt19937 rng(0x5eed0003);
    const ModeRoutine* ctrExp = nullptr;
    for (const ModeRoutine& routine : modeRoutines())
        if (routine.mode == Mode::Ctr && !routine.rawKey) ctrExp = &routine;
    ASSERT_NE(ctrExp, nullptr);
    for (const AesKeySize& size : kAesKeySizes) {
        for (u32 length : {17u, 64u, 100u, 1000u}) {
            for (u32 counter : {0xffffffffu, 0xfffffffeu, 0xfffffff0u}) {
                Material m = Material::random(rng, size.code, counter);
                m.ivec.fill(0xff);  // a carry out of the counter would show here
                const Bytes in = randomBytes(rng, length);
                Bytes out(length);
                ctrExp->run(engine(), m, in.data(), out.data(), length);
                EXPECT_EQ(out, OpenSslAes(m).ctr(in))
                    << "keySize " << size.code << " length " << length << " counter " << counter;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, AesAgainstOpenSsl, testing::ValuesIn(targets()), engineTestName);

}  // namespace
