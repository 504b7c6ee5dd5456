// Published known answers run over every AES engine table: FIPS-197
// Appendix C (one block per key size) and the AES-CTR vectors of RFC 3686,
// whose counter block is ours with counter 0.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "aes_engines.h"
#include "aes_mode_routines.h"
#include "test_hex.h"

namespace {

using namespace aes_test;
using testing_hex::decode;
using testing_hex::encode;

// Runs published AES examples through the routine table of one engine at a time, with the engine
// as the test parameter. The tests decode hex strings, call the table's routines with either the
// raw key or a schedule made by the same table's keyExpansion, and compare the output as hex text.
// Each ciphertext is then turned back into the plaintext in place, so the decrypting direction and
// the case of equal input and output pointers are exercised too. A schedule has to be expanded
// before a routine ending in Exp can use it.
class AesKnownAnswer : public testing::TestWithParam<AesEngine> {
protected:
    // Hands out the engine's own table by reference. GetParam() is valid only while a
    // parameterized test is running.
    const AesRoutineTable& engine() const { return *GetParam().routines; }
};

// The ciphertext is compared directly with the text from encode(), so it must be written in the
// same lower-case form without spaces.
struct BlockExample {
    u32 keySize;
    const char* key;
    const char* ciphertext;
};

// From FIPS-197, Appendix C.1 to C.3 (plaintext 00112233...eeff).
constexpr BlockExample kFips197AppendixC[] = {
    {0, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {2, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {4, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089"},
};
// One plaintext serves all three key sizes. It is also the expected text after decryption, so its
// spelling must match what encode() produces.
constexpr const char* kAppendixCPlaintext = "00112233445566778899aabbccddeeff";

TEST_P(AesKnownAnswer, Fips197AppendixCRawKey) {
    const Bytes plaintext = decode(kAppendixCPlaintext);
    for (const BlockExample& example : kFips197AppendixC) {
        SCOPED_TRACE(example.key);
        const Bytes key = decode(example.key);
        // A fresh output block for each key size keeps the result of one example from passing as
        // that of the next.
        std::array<u8, 16> out{};
        engine().ECB_encrypt(example.keySize, key.data(), plaintext.data(), out.data(), 16);
        EXPECT_EQ(encode(out.data(), 16), example.ciphertext);
        // The ciphertext just checked is both input and output, so the routine has to take in the
        // block before it stores the result.
        engine().ECB_decrypt(example.keySize, key.data(), out.data(), out.data(), 16);
        EXPECT_EQ(encode(out.data(), 16), kAppendixCPlaintext);
    }
}

TEST_P(AesKnownAnswer, Fips197AppendixCExpandedKey) {
    const Bytes plaintext = decode(kAppendixCPlaintext);
    for (const BlockExample& example : kFips197AppendixC) {
        SCOPED_TRACE(example.key);
        const Bytes key = decode(example.key);
        // 240 bytes hold the longest schedule, that of a 256-bit key; the shorter ones use 176 or
        // 208 bytes of it.
        std::array<u8, 240> schedule{};
        engine().keyExpansion(example.keySize, key.data(), schedule.data());
        std::array<u8, 16> out{};
        engine().ECB_encryptExp(example.keySize, schedule.data(), plaintext.data(), out.data(), 16);
        EXPECT_EQ(encode(out.data(), 16), example.ciphertext);
        // Decryption gets the very schedule that encryption used. Callers expand a key once for
        // both directions, so an engine that needs another form of the round keys must derive it
        // itself.
        engine().ECB_decryptExp(example.keySize, schedule.data(), out.data(), out.data(), 16);
        EXPECT_EQ(encode(out.data(), 16), kAppendixCPlaintext);
    }
}

// One CBC block with an all-zero IV is the bare cipher.
TEST_P(AesKnownAnswer, Fips197AppendixCAsOneCbcBlock) {
    const Bytes plaintext = decode(kAppendixCPlaintext);
    // CBC combines the first block with the IV by XOR before encrypting and after decrypting. Zero
    // bytes change nothing there, which is why the Appendix C ciphertexts apply.
    const std::array<u8, 16> zeroIv{};
    for (const BlockExample& example : kFips197AppendixC) {
        SCOPED_TRACE(example.key);
        const Bytes key = decode(example.key);
        std::array<u8, 16> out{};
        engine().CBC_encrypt(example.keySize, key.data(), zeroIv.data(), plaintext.data(),
                             out.data(), 16);
        EXPECT_EQ(encode(out.data(), 16), example.ciphertext);
        engine().CBC_decrypt(example.keySize, key.data(), zeroIv.data(), out.data(), out.data(),
                             16);
        EXPECT_EQ(encode(out.data(), 16), kAppendixCPlaintext);
    }
}

// Unlike the block examples, these strings may be in upper case, because lower() rewrites the
// ciphertext before it is compared.
struct CtrExample {
    u32 keySize;
    const char* key;
    // 16 hex digits, so 8 bytes. In the RFC 3686 counter block they follow the 4 nonce bytes, and
    // a 4-byte block counter ends the 16-byte block.
    const char* ivec;
    const char* nonce;
    const char* plaintext;
    const char* ciphertext;
};

// The three plaintexts are 16, 32 and 36 bytes long: one block, two blocks, and two blocks with 4
// bytes left over, which makes CTR cut its last keystream block short.
constexpr const char* kSingleBlockMsg = "53696e676c6520626c6f636b206d7367";  // "Single block msg"
constexpr const char* kBytes00To1f =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
constexpr const char* kBytes00To23 =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20212223";

// From RFC 3686, section 6, test vectors #1 to #9.
constexpr CtrExample kRfc3686[] = {
    {0, "AE6852F8121067CC4BF7A5765577F39E", "0000000000000000", "00000030", kSingleBlockMsg,
     "E4095D4FB7A7B3792D6175A3261311B8"},
    {0, "7E24067817FAE0D743D6CE1F32539163", "C0543B59DA48D90B", "006CB6DB", kBytes00To1f,
     "5104A106168A72D9790D41EE8EDAD388EB2E1EFC46DA57C8FCE630DF9141BE28"},
    {0, "7691BE035E5020A8AC6E618529F9A0DC", "27777F3F4A1786F0", "00E0017B", kBytes00To23,
     "C1CF48A89F2FFDD9CF4652E9EFDB72D74540A42BDE6D7836D59A5CEAAEF3105325B2072F"},
    {2, "16AF5B145FC9F579C175F93E3BFB0EED863D06CCFDB78515", "36733C147D6D93CB", "00000048",
     kSingleBlockMsg, "4B55384FE259C9C84E7935A003CBE928"},
    {2, "7C5CB2401B3DC33C19E7340819E0F69C678C3DB8E6F6A91A", "020C6EADC2CB500D", "0096B03B",
     kBytes00To1f, "453243FC609B23327EDFAAFA7131CD9F8490701C5AD4A79CFC1FE0FF42F4FB00"},
    {2, "02BF391EE8ECB159B959617B0965279BF59B60A786D3E0FE", "5CBD60278DCC0912", "0007BDFD",
     kBytes00To23, "96893FC55E5C722F540B7DD1DDF7E758D288BC95C69165884536C811662F2188ABEE0935"},
    {4, "776BEFF2851DB06F4C8A0542C8696F6C6A81AF1EEC96B4D37FC1D689E6C1C104", "DB5672C97AA8F0B2",
     "00000060", kSingleBlockMsg, "145AD01DBF824EC7560863DC71E3E0C0"},
    {4, "F6D66D6BD52D59BB0796365879EFF886C66DD51A5B6A99744B50590C87A23884", "C1585EF15A43D875",
     "00FAAC24", kBytes00To1f, "F05E231B3894612C49EE000B804EB2A9B8306B508F839D6A5530831D9344AF1C"},
    {4, "FF7A617CE69148E4F1726E2F43581DE2AA62D9F805532EDFF1EED687FB54153D", "51A51D70A1C11148",
     "001CC5B7", kBytes00To23,
     "EB6C52821D0BBBF7CE7594462ACA4FAAB407DF866569FD07F48CC0B583D6071F1EC0E6B8"},
};

// Brings hex text into the form encode() writes by decoding and encoding it again. Both temporary
// vectors live until the end of the full expression, so the pointer from the first is still valid
// during the call.
std::string lower(const char* hex) { return encode(decode(hex).data(), decode(hex).size()); }

TEST_P(AesKnownAnswer, Rfc3686CtrRawAndExpandedKey) {
    for (const CtrExample& example : kRfc3686) {
        SCOPED_TRACE(example.key);
        const Bytes key = decode(example.key);
        const Bytes ivec = decode(example.ivec);
        const Bytes nonce = decode(example.nonce);
        const Bytes plaintext = decode(example.plaintext);
        // CTR takes a length in bytes, not blocks, so the 36-byte messages go in unpadded.
        const u32 length = static_cast<u32>(plaintext.size());
        std::array<u8, 240> schedule{};
        engine().keyExpansion(example.keySize, key.data(), schedule.data());

        Bytes out(length);
        // RFC 3686 starts its block counter at 1, and the last argument here is 0. The expected
        // ciphertexts therefore hold only if the routine uses a counter of 1 for the first block.
        engine().CTR_encrypt(example.keySize, key.data(), ivec.data(), nonce.data(),
                             plaintext.data(), out.data(), length, 0);
        EXPECT_EQ(encode(out.data(), length), lower(example.ciphertext)) << "raw key";
        // Decryption is the same operation, here in place.
        engine().CTR_encrypt(example.keySize, key.data(), ivec.data(), nonce.data(), out.data(),
                             out.data(), length, 0);
        EXPECT_EQ(out, plaintext);

        // At this point out holds the plaintext again, so a routine that wrote nothing would fail
        // the comparison that follows.
        engine().CTR_encryptExp(example.keySize, schedule.data(), ivec.data(), nonce.data(),
                                plaintext.data(), out.data(), length, 0);
        EXPECT_EQ(encode(out.data(), length), lower(example.ciphertext)) << "expanded key";
        // CTR decryption also uses the forward cipher, so the same schedule is passed once more.
        engine().CTR_encryptExp(example.keySize, schedule.data(), ivec.data(), nonce.data(),
                                out.data(), out.data(), length, 0);
        EXPECT_EQ(out, plaintext);
    }
}

// Creates every test once per engine. The suffix from engineTestName becomes part of the test
// name, so it has to be unique for each engine and fit GoogleTest's naming rules.
INSTANTIATE_TEST_SUITE_P(Engines, AesKnownAnswer, testing::ValuesIn(aesEngines()), engineTestName);

}  // namespace
