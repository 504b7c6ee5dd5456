// Camellia against published answers: the constant tables against RFC 3713's
// S-box and F-function, the RFC 3713 Appendix A examples, the RFC 5528
// Camellia-CTR vectors and the NESSIE ECB set, through the exports with raw
// and expanded keys, and through every Camellia engine this processor runs
// (in ECB calls of one block, a whole batch and a batch and a block).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "blockforge.h"
#include "camellia_key_schedule.h"
#include "camellia_reference.h"
#include "camellia_tables.h"
#include "test_hex.h"

namespace {

namespace cam = blockforge::camellia;
namespace ref = camellia_reference;
using Bytes = std::vector<std::uint8_t>;
using testing_hex::decode;
using testing_hex::encode;

// SBOX1 as printed in RFC 3713, section 2.4.4.
constexpr std::uint8_t kRfc3713Sbox1[256] = {
    112, 130, 44,  236, 179, 39,  192, 229, 228, 133, 87,  53,  234, 12,  174, 65,  35,  239, 107,
    147, 69,  25,  165, 33,  237, 14,  79,  78,  29,  101, 146, 189, 134, 184, 175, 143, 124, 235,
    31,  206, 62,  48,  220, 95,  94,  197, 11,  26,  166, 225, 57,  202, 213, 71,  93,  61,  217,
    1,   90,  214, 81,  86,  108, 77,  139, 13,  154, 102, 251, 204, 176, 45,  116, 18,  43,  32,
    240, 177, 132, 153, 223, 76,  203, 194, 52,  126, 118, 5,   109, 183, 169, 49,  209, 23,  4,
    215, 20,  88,  58,  97,  222, 27,  17,  28,  50,  15,  156, 22,  83,  24,  242, 34,  254, 68,
    207, 178, 195, 181, 122, 145, 36,  8,   232, 168, 96,  252, 105, 80,  170, 208, 160, 125, 161,
    137, 98,  151, 84,  91,  30,  149, 224, 255, 100, 210, 16,  196, 0,   72,  163, 247, 117, 219,
    138, 3,   230, 218, 9,   63,  221, 148, 135, 92,  131, 2,   205, 74,  144, 51,  115, 103, 246,
    243, 157, 127, 191, 226, 82,  155, 216, 38,  200, 55,  198, 59,  129, 150, 111, 75,  19,  190,
    99,  46,  233, 121, 167, 140, 159, 110, 188, 142, 41,  245, 249, 182, 47,  253, 180, 89,  120,
    152, 6,   106, 231, 70,  113, 186, 212, 37,  171, 66,  136, 162, 141, 250, 114, 7,   185, 85,
    248, 238, 172, 10,  54,  73,  42,  104, 60,  56,  241, 164, 64,  40,  211, 123, 187, 201, 67,
    193, 21,  227, 173, 244, 119, 199, 128, 158,
};

// The bytes of a number whose first byte is the most significant.
std::array<std::uint8_t, 8> bytesOf(ref::Half v) {
    std::array<std::uint8_t, 8> b{};
    // The shifts run 56, 48, down to 0, so the result does not depend on the host's byte order:
    // 0x0102030405060708 gives 01 first and 08 last.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
    return b;
}

TEST(CamelliaTables, Sbox1IsTheStandardsTable) {
    for (int x = 0; x < 256; ++x) EXPECT_EQ(cam::kSbox1[x], kRfc3713Sbox1[x]) << "x = " << x;
}

// Entry x of table j must hold, byte i from the lowest address, output byte
// y(i+1) of the P-function applied to S_j(x) in position t(j+1) alone.
TEST(CamelliaTables, SpTablesMergeSboxesWithThePFunction) {
    // The P-function is linear over XOR, so the outputs for the eight positions, each computed
    // alone, add up by XOR to the output for the full input. That is why one lookup per input byte
    // is enough, and why each table can be checked on its own.
    for (int j = 0; j < 8; ++j) {
        for (int x = 0; x < 256; ++x) {
            // Nine elements, so that t[1] to t[8] carry the standard's numbering; index 0 stays
            // unused. All positions but j + 1 remain zero and add nothing to P.
            std::uint8_t t[9] = {};
            t[j + 1] = ref::sboxOfByte(j + 1, static_cast<std::uint8_t>(x));
            const auto expected = bytesOf(ref::P(t));
            std::array<std::uint8_t, 8> entry{};
            // The entry goes through storeHalf because the comparison is about bytes in memory,
            // not about the numeric value of the table word, which depends on how the library
            // loads a half block.
            cam::storeHalf(entry.data(), cam::CamSpTable[j][x]);
            ASSERT_EQ(entry, expected) << "table " << j << ", entry " << x;
        }
    }
}

TEST(CamelliaTables, TableFunctionEqualsTheStandardsF) {
    std::mt19937_64 random(3713);
    // The fixed seed gives the same 10000 pairs in every run, so the trial number in a failure
    // message is enough to find the failing pair again.
    for (int trial = 0; trial < 10000; ++trial) {
        const ref::Half x = random(), k = random();
        const auto xb = bytesOf(x), kb = bytesOf(k);
        std::array<std::uint8_t, 8> out{};
        // camF takes the input with the subkey already mixed in, while the reference F takes both
        // separately. Both operands pass through loadHalf first, so the XOR happens in the
        // library's own representation and storeHalf turns the result back into bytes.
        cam::storeHalf(out.data(), cam::camF(cam::loadHalf(xb.data()) ^ cam::loadHalf(kb.data())));
        ASSERT_EQ(out, bytesOf(ref::F(x, k))) << "trial " << trial;
    }
}

TEST(CamelliaTables, SigmaConstants) {
    const cam::HalfBlock* sigmas[6] = {&cam::Sigma1, &cam::Sigma2, &cam::Sigma3,
                                       &cam::Sigma4, &cam::Sigma5, &cam::Sigma6};
    const char* expected[6] = {"a09e667f3bcc908b", "b67ae8584caa73b2", "c6ef372fe94f82be",
                               "54ff53a5f1d36f1c", "10e527fade682d1d", "b05688c2b3e6c1fd"};
    // The constants are compared as bytes from the lowest address, which must follow the printed
    // hex digits from left to right. A constant stored as a number in the host's order would fail
    // on a little-endian machine.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(encode(sigmas[i]->data(), 8), expected[i]);
}

// One block through the four ECB exports: raw and expanded key, both
// directions.
void expectEcbBlock(std::uint32_t keySize, const Bytes& key, const Bytes& plain,
                    const Bytes& cipher) {
    // One buffer serves all four calls. Encryption and decryption alternate, so the expected
    // content changes each time and a call that wrote nothing could not pass on the result of the
    // one before. Keep that order when adding calls.
    std::array<std::uint8_t, 16> out{};
    // A failed ASSERT leaves only this helper, not the test that called it; callers that should
    // stop must ask HasFailure themselves.
    ASSERT_EQ(CAM_ECB_encrypt(keySize, key.data(), plain.data(), out.data(), 16), 0);
    EXPECT_EQ(encode(out.data(), 16), encode(cipher.data(), 16)) << "raw-key encryption";
    ASSERT_EQ(CAM_ECB_decrypt(keySize, key.data(), cipher.data(), out.data(), 16), 0);
    EXPECT_EQ(encode(out.data(), 16), encode(plain.data(), 16)) << "raw-key decryption";

    // Sized for the longest schedule, so the same array serves all three key sizes. Decryption
    // below takes this schedule too; there is no separate expansion for it.
    std::array<std::uint8_t, cam::kCamExpandedKeyMaxBytes> schedule{};
    ASSERT_EQ(CAM_keyExpansion(keySize, key.data(), schedule.data()), 0);
    ASSERT_EQ(CAM_ECB_encryptExp(keySize, schedule.data(), plain.data(), out.data(), 16), 0);
    EXPECT_EQ(encode(out.data(), 16), encode(cipher.data(), 16)) << "expanded-key encryption";
    ASSERT_EQ(CAM_ECB_decryptExp(keySize, schedule.data(), cipher.data(), out.data(), 16), 0);
    EXPECT_EQ(encode(out.data(), 16), encode(plain.data(), 16)) << "expanded-key decryption";
}

// The key size code must agree with the length of the hex key, because the library reads as many
// key bytes as the code says: 0 for 16, 1 for 24 and 2 for 32.
struct BlockExample {
    std::uint32_t keySize;
    const char* key;
    const char* ciphertext;
};

// RFC 3713, Appendix A (plaintext 0123456789abcdeffedcba9876543210).
constexpr BlockExample kRfc3713AppendixA[] = {
    {0, "0123456789abcdeffedcba9876543210", "67673138549669730857065648eabe43"},
    {1, "0123456789abcdeffedcba98765432100011223344556677", "b4993401b3e996f84ee5cee7d79b09b9"},
    {2, "0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
     "9acc237dff16d76c20ef7c919e3a7509"},
};

TEST(CamelliaKnownAnswer, Rfc3713AppendixA) {
    const Bytes plain = decode("0123456789abcdeffedcba9876543210");
    for (const BlockExample& example : kRfc3713AppendixA) {
        SCOPED_TRACE(example.key);
        expectEcbBlock(example.keySize, decode(example.key), plain, decode(example.ciphertext));
    }
}

// All fields but the code are hex text. The nonce decodes to 4 bytes and the ivec to 8; the
// plaintext and ciphertext of one entry have equal length, since CTR adds no padding.
struct CtrExample {
    std::uint32_t keySize;
    const char* key;
    const char* nonce;
    const char* ivec;
    const char* plaintext;
    const char* ciphertext;
};

constexpr const char* kSingleBlock = "53696e676c6520626c6f636b206d7367";
constexpr const char* k32Bytes = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
// Two whole blocks and 4 bytes more, so the last keystream block is used only in part.
constexpr const char* k36Bytes =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20212223";

// RFC 5528, section 4.1, test vectors 1 to 9. Its counter block is nonce,
// IV, then a block counter starting at 1: ours with counter 0.
constexpr CtrExample kRfc5528Ctr[] = {
    {0, "ae6852f8121067cc4bf7a5765577f39e", "00000030", "0000000000000000", kSingleBlock,
     "d09dc29a8214619a20877c76db1f0b3f"},
    {0, "7e24067817fae0d743d6ce1f32539163", "006cb6db", "c0543b59da48d90b", k32Bytes,
     "dbf3c78dc08396d4da7c907765bbcb442b8e8e0f31f0dca72c7417e35360e048"},
    {0, "7691be035e5020a8ac6e618529f9a0dc", "00e0017b", "27777f3f4a1786f0", k36Bytes,
     "b19d1fcdcb75eb882f849ce24d85cf739ce64b2b5c9d73f14f2d5d9dce9889cddf508696"},
    {1, "16af5b145fc9f579c175f93e3bfb0eed863d06ccfdb78515", "00000048", "36733c147d6d93cb",
     kSingleBlock, "2379399e8a8d2b2b16702fc78b9e9696"},
    {1, "7c5cb2401b3dc33c19e7340819e0f69c678c3db8e6f6a91a", "0096b03b", "020c6eadc2cb500d",
     k32Bytes, "7def34f7a5d0e415674b7ffcae67c75dd018b86ff23051e056392a99f35a4ced"},
    {1, "02bf391ee8ecb159b959617b0965279bf59b60a786d3e0fe", "0007bdfd", "5cbd60278dcc0912",
     k36Bytes, "5710e556e1487a20b5ac0e73f19e4e7876f37fdc91b1ef4d4dade8e666a64d0ed557ab57"},
    {2, "776beff2851db06f4c8a0542c8696f6c6a81af1eec96b4d37fc1d689e6c1c104", "00000060",
     "db5672c97aa8f0b2", kSingleBlock, "3401f9c8247effcebd6994714c1bbb11"},
    {2, "f6d66d6bd52d59bb0796365879eff886c66dd51a5b6a99744b50590c87a23884", "00faac24",
     "c1585ef15a43d875", k32Bytes,
     "d6c30392246f7808a83c2b22a8839e45e51cd48a1cdf406ebc9cc2d3ab834108"},
    {2, "ff7a617ce69148e4f1726e2f43581de2aa62d9f805532edff1eed687fb54153d", "001cc5b7",
     "51a51d70a1c11148", k36Bytes,
     "a4da23fce6a5ffaa6d64ae9a0652a42cd161a34b65f9679f75c01f101f71276f15ef0d8d"},
};

TEST(CamelliaKnownAnswer, Rfc5528Ctr) {
    for (const CtrExample& example : kRfc5528Ctr) {
        SCOPED_TRACE(example.ciphertext);
        const Bytes key = decode(example.key), nonce = decode(example.nonce),
                    ivec = decode(example.ivec), plain = decode(example.plaintext);
        // The length is passed in bytes and need not be a multiple of 16: the vectors use 16, 32
        // and 36.
        const auto length = static_cast<std::uint32_t>(plain.size());
        Bytes out(plain.size());
        ASSERT_EQ(CAM_CTR_encrypt(example.keySize, key.data(), ivec.data(), nonce.data(),
                                  plain.data(), out.data(), length, 0),
                  0);
        EXPECT_EQ(encode(out.data(), out.size()), example.ciphertext) << "raw key";

        std::array<std::uint8_t, cam::kCamExpandedKeyMaxBytes> schedule{};
        ASSERT_EQ(CAM_keyExpansion(example.keySize, key.data(), schedule.data()), 0);
        // CTR XORs the same keystream in both directions, so encrypting the ciphertext again must
        // give the plaintext. Input and output are the same buffer here, which also covers the
        // in-place call. A wrong result above makes this check fail as well.
        ASSERT_EQ(CAM_CTR_encryptExp(example.keySize, schedule.data(), ivec.data(), nonce.data(),
                                     out.data(), out.data(), length, 0),
                  0);
        EXPECT_EQ(encode(out.data(), out.size()), example.plaintext) << "expanded key, back";
    }
}

// The where text comes from the file's Comment lines and serves only to name the vector in failure
// messages.
struct NessieVector {
    std::uint32_t keySize;
    std::string where;
    Bytes key, plaintext, ciphertext;
};

// Carriage returns are cut from the end so that a file with CRLF line ends reads the same; getline
// removes only the line feed.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    // A string of spaces is already empty at this point and gives npos, which must not reach
    // substr, as that would throw.
    const auto start = s.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : s.substr(start);
}

// Key:/Plaintext:/Ciphertext: records, each closed by "Test: Encrypt".
std::vector<NessieVector> readNessie(const std::string& path) {
    // A file that cannot be opened gives no lines and so an empty result, not an error. The tests
    // must check the number of vectors themselves.
    std::ifstream file(path);
    std::vector<NessieVector> vectors;
    // Not cleared between records: a field that a record does not set keeps its value from the
    // record before.
    NessieVector current;
    std::string line;
    while (std::getline(file, line)) {
        line = trimmed(line);
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // "Key: 0123" splits into the field "Key" and the value "0123". Only the first colon
        // counts, and lines without one are skipped above.
        const std::string field = line.substr(0, colon);
        const std::string value = trimmed(line.substr(colon + 1));
        if (field == "Comment") {
            current.where = value;
        } else if (field == "Key") {
            current.key = decode(value);
            // Maps 16, 24 and 32 bytes to the codes 0, 1 and 2. Other lengths give a meaningless
            // code, and below 16 the unsigned subtraction wraps, so users must check the key
            // length before they rely on the code.
            current.keySize = static_cast<std::uint32_t>((current.key.size() - 16) / 8);
        } else if (field == "Plaintext") {
            current.plaintext = decode(value);
        } else if (field == "Ciphertext") {
            current.ciphertext = decode(value);
        } else if (field == "Test" && value == "Encrypt") {
            // Stores a copy, so current can go on collecting the next record. A Test line with any
            // other value stores nothing.
            vectors.push_back(current);
        }
    }
    return vectors;
}

TEST(CamelliaKnownAnswer, NessieEcbSet) {
    const auto vectors =
        readNessie(std::string(BLOCKFORGE_VECTORS_DIR) + "/camellia-nessie/camellia.txt");
    // Without this check a missing file would leave the loop below with nothing to do. The counts
    // at the end then catch a file that is only partly there.
    ASSERT_FALSE(vectors.empty())
        << "vector file not found or empty in " << BLOCKFORGE_VECTORS_DIR
        << " (configure with -DBLOCKFORGE_VECTORS_DIR=<the vector folder>)";
    std::size_t perKeySize[3] = {};
    for (const NessieVector& v : vectors) {
        SCOPED_TRACE(v.where + ", key " + encode(v.key.data(), v.key.size()));
        // Must come before the count: only these three lengths guarantee a code from 0 to 2, the
        // valid indices of perKeySize.
        ASSERT_TRUE(v.key.size() == 16 || v.key.size() == 24 || v.key.size() == 32);
        ++perKeySize[v.keySize];
        expectEcbBlock(v.keySize, v.key, v.plaintext, v.ciphertext);
        // Also sees failures raised inside expectEcbBlock. Stopping at the first bad vector keeps
        // one defect from printing hundreds of messages.
        if (HasFailure()) return;
    }
    // The file's three sections: 512, 576 and 640 encryptions.
    EXPECT_EQ(perKeySize[0], 512u);
    EXPECT_EQ(perKeySize[1], 576u);
    EXPECT_EQ(perKeySize[2], 640u);
}

// The same answers through each Camellia engine's routines: ECB in calls
// of one block, of the engine's whole batch and of a batch and a block
// (every block of a call the same, so each must give the answer), raw and
// expanded key, with the engine's own key expansion; CTR with RFC 5528's
// vectors.
class CamelliaEngineKnownAnswer : public testing::TestWithParam<aes_test::AesEngine> {
protected:
    // Calls go straight to the routine table of the engine given by the parameter, so the choice
    // of engine that the exports make plays no part in these tests.
    const blockforge::CamelliaRoutineTable& engine() const { return *GetParam().routines; }

    void expectEcb(std::uint32_t keySize, const Bytes& key, const Bytes& plain,
                   const Bytes& cipher) const {
        const std::uint32_t batch = GetParam().batchBlocks;
        std::array<std::uint8_t, cam::kCamExpandedKeyMaxBytes> schedule{};
        engine().keyExpansion(keySize, key.data(), schedule.data());
        // With a batch of 8 blocks the calls would be 16, 128 and 144 bytes long: below a batch,
        // exactly one, and one with a block left over, which takes the code from the batch path
        // into the path for the remainder.
        for (std::uint32_t blocks : {1u, batch, batch + 1}) {
            SCOPED_TRACE(testing::Message() << blocks << " blocks");
            Bytes plains, ciphers;
            // ECB treats every block independently, so repeating the known plaintext block must
            // give the known ciphertext block repeated as often. One published answer thus covers
            // any number of blocks.
            for (std::uint32_t b = 0; b < blocks; ++b) {
                plains.insert(plains.end(), plain.begin(), plain.end());
                ciphers.insert(ciphers.end(), cipher.begin(), cipher.end());
            }
            const auto length = static_cast<std::uint32_t>(plains.size());
            // As in expectEcbBlock, the expected content alternates between ciphertext and
            // plaintext, so no call can pass on the previous call's output. The checks are EXPECT,
            // so the remaining paths still run after a mismatch and show which ones are affected.
            Bytes out(plains.size());
            engine().ECB_encryptExp(keySize, schedule.data(), plains.data(), out.data(), length);
            EXPECT_EQ(out, ciphers) << "expanded-key encryption";
            engine().ECB_decryptExp(keySize, schedule.data(), ciphers.data(), out.data(), length);
            EXPECT_EQ(out, plains) << "expanded-key decryption";
            engine().ECB_encrypt(keySize, key.data(), plains.data(), out.data(), length);
            EXPECT_EQ(out, ciphers) << "raw-key encryption";
            engine().ECB_decrypt(keySize, key.data(), ciphers.data(), out.data(), length);
            EXPECT_EQ(out, plains) << "raw-key decryption";
        }
    }
};

TEST_P(CamelliaEngineKnownAnswer, Rfc3713AppendixA) {
    const Bytes plain = decode("0123456789abcdeffedcba9876543210");
    for (const BlockExample& example : kRfc3713AppendixA) {
        SCOPED_TRACE(example.key);
        expectEcb(example.keySize, decode(example.key), plain, decode(example.ciphertext));
    }
}

TEST_P(CamelliaEngineKnownAnswer, Rfc5528Ctr) {
    for (const CtrExample& example : kRfc5528Ctr) {
        SCOPED_TRACE(example.ciphertext);
        const Bytes key = decode(example.key), nonce = decode(example.nonce),
                    ivec = decode(example.ivec), plain = decode(example.plaintext);
        const auto length = static_cast<std::uint32_t>(plain.size());
        Bytes out(plain.size());
        engine().CTR_encrypt(example.keySize, key.data(), ivec.data(), nonce.data(), plain.data(),
                             out.data(), length, 0);
        EXPECT_EQ(encode(out.data(), out.size()), example.ciphertext) << "raw key";
        std::array<std::uint8_t, cam::kCamExpandedKeyMaxBytes> schedule{};
        // The schedule comes from the engine's own expansion rather than from CAM_keyExpansion, so
        // the engine is tested with the schedule it produces itself.
        engine().keyExpansion(example.keySize, key.data(), schedule.data());
        engine().CTR_encryptExp(example.keySize, schedule.data(), ivec.data(), nonce.data(),
                                out.data(), out.data(), length, 0);
        EXPECT_EQ(encode(out.data(), out.size()), example.plaintext) << "expanded key, back";
    }
}

TEST_P(CamelliaEngineKnownAnswer, NessieEcbSet) {
    const auto vectors =
        readNessie(std::string(BLOCKFORGE_VECTORS_DIR) + "/camellia-nessie/camellia.txt");
    // The exact total of 1728 is required here, as this test does not count the key sizes one by
    // one. Each engine's run reads the file again.
    ASSERT_EQ(vectors.size(), 512u + 576u + 640u)
        << "vector file not found or incomplete in " << BLOCKFORGE_VECTORS_DIR
        << " (configure with -DBLOCKFORGE_VECTORS_DIR=<the vector folder>)";
    for (const NessieVector& v : vectors) {
        SCOPED_TRACE(v.where + ", key " + encode(v.key.data(), v.key.size()));
        expectEcb(v.keySize, v.key, v.plaintext, v.ciphertext);
        if (HasFailure()) return;
    }
}

// The list of engines is fetched while the tests are registered, before any of them runs. Each
// engine in it gets its own copy of the three tests above, named by engineTestName.
INSTANTIATE_TEST_SUITE_P(Engines, CamelliaEngineKnownAnswer,
                         testing::ValuesIn(aes_test::camelliaEngines()), aes_test::engineTestName);

}  // namespace
