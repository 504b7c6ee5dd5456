// The NIST CAVP AESAVS response files for CBC (known answers, multi-block
// messages and Monte Carlo, both directions) run over every AES engine
// table, read from the shared vector folder as they stand.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "aes_engines.h"
#include "aes_mode_routines.h"
#include "test_hex.h"

namespace {

using namespace aes_test;
using testing_hex::decode;
using testing_hex::encode;

struct CavpRecord {
    bool encrypt;  // from the [ENCRYPT] section, else [DECRYPT]
    int count;
    Bytes key, iv, plaintext, ciphertext;
};

std::string vectorPath(const std::string& name) {
    return std::string(BLOCKFORGE_VECTORS_DIR) + "/aes-cavp/" + name;
}

// Reads the records of one .rsp file: "[ENCRYPT]"/"[DECRYPT]" sections of
// "NAME = hex" lines, a record ending with the line that completes it.
std::vector<CavpRecord> readRsp(const std::string& name) {
    std::ifstream file(vectorPath(name));
    std::vector<CavpRecord> records;
    if (!file) {
        ADD_FAILURE() << "cannot open " << vectorPath(name)
                      << " (configure with -DBLOCKFORGE_VECTORS_DIR=<the vector folder>)";
        return records;
    }
    bool encrypt = true;
    CavpRecord current{};
    int fields = 0;
    std::string line;
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line == "[ENCRYPT]") encrypt = true;
        if (line == "[DECRYPT]") encrypt = false;
        const auto equals = line.find(" = ");
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string field = line.substr(0, equals);
        const std::string value = line.substr(equals + 3);
        if (field == "COUNT") {
            current = CavpRecord{};
            current.encrypt = encrypt;
            current.count = std::stoi(value);
            fields = 0;
            continue;
        }
        if (field == "KEY") current.key = decode(value);
        if (field == "IV") current.iv = decode(value);
        if (field == "PLAINTEXT") current.plaintext = decode(value);
        if (field == "CIPHERTEXT") current.ciphertext = decode(value);
        if (++fields == 4) records.push_back(current);
    }
    return records;
}

u32 keySizeCode(std::size_t keyBytes) { return static_cast<u32>((keyBytes - 16) / 4); }

std::string traceOf(const std::string& file, const CavpRecord& record) {
    return file + (record.encrypt ? " ENCRYPT" : " DECRYPT") + " COUNT " +
           std::to_string(record.count);
}

class AesCavp : public testing::TestWithParam<AesEngine> {
protected:
    const AesRoutineTable& engine() const { return *GetParam().routines; }

    // One record in the direction of its section, with the raw key and
    // with a schedule, into a separate buffer and in place.
    void checkRecord(const std::string& file, const CavpRecord& r) {
        SCOPED_TRACE(traceOf(file, r));
        const u32 keySize = keySizeCode(r.key.size());
        const u32 length = static_cast<u32>(r.plaintext.size());
        ASSERT_EQ(r.ciphertext.size(), length);
        std::array<u8, 240> schedule{};
        engine().keyExpansion(keySize, r.key.data(), schedule.data());
        const Bytes& input = r.encrypt ? r.plaintext : r.ciphertext;
        const Bytes& expected = r.encrypt ? r.ciphertext : r.plaintext;
        auto cbcRaw = r.encrypt ? engine().CBC_encrypt : engine().CBC_decrypt;
        auto cbcExp = r.encrypt ? engine().CBC_encryptExp : engine().CBC_decryptExp;

        Bytes out(length);
        cbcRaw(keySize, r.key.data(), r.iv.data(), input.data(), out.data(), length);
        EXPECT_EQ(encode(out.data(), length), encode(expected.data(), length)) << "raw key";
        out = input;
        cbcExp(keySize, schedule.data(), r.iv.data(), out.data(), out.data(), length);
        EXPECT_EQ(encode(out.data(), length), encode(expected.data(), length)) << "in place";
    }

    void checkFile(const std::string& file) {
        const std::vector<CavpRecord> records = readRsp(file);
        ASSERT_FALSE(records.empty()) << file;
        bool sawEncrypt = false, sawDecrypt = false;
        for (const CavpRecord& record : records) {
            (record.encrypt ? sawEncrypt : sawDecrypt) = true;
            checkRecord(file, record);
        }
        EXPECT_TRUE(sawEncrypt && sawDecrypt) << file;
    }
};

const char* const kKeyBits[] = {"128", "192", "256"};

TEST_P(AesCavp, KnownAnswerFiles) {
    for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt"})
        for (const char* bits : kKeyBits) checkFile(std::string("CBC") + kind + bits + ".rsp");
}

// The known-answer files use one block and an all-zero IV, so they are
// ECB known answers as well.
TEST_P(AesCavp, KnownAnswerFilesAsEcb) {
    for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt"}) {
        for (const char* bits : kKeyBits) {
            const std::string file = std::string("CBC") + kind + bits + ".rsp";
            for (const CavpRecord& r : readRsp(file)) {
                SCOPED_TRACE(traceOf(file, r));
                ASSERT_EQ(r.iv, Bytes(16, 0));
                const u32 keySize = keySizeCode(r.key.size());
                std::array<u8, 16> out{};
                if (r.encrypt) {
                    engine().ECB_encrypt(keySize, r.key.data(), r.plaintext.data(), out.data(), 16);
                    EXPECT_EQ(encode(out.data(), 16), encode(r.ciphertext.data(), 16));
                } else {
                    engine().ECB_decrypt(keySize, r.key.data(), r.ciphertext.data(), out.data(),
                                         16);
                    EXPECT_EQ(encode(out.data(), 16), encode(r.plaintext.data(), 16));
                }
            }
        }
    }
}

TEST_P(AesCavp, MultiblockMessageFiles) {
    for (const char* bits : kKeyBits) checkFile(std::string("CBCMMT") + bits + ".rsp");
}

// The CBC Monte Carlo test: 100 outer rounds of 1000 chained blocks; each
// round's key is the previous key XORed with the last output bits, and the
// last two outputs seed the next round's IV and input.
class MonteCarlo {
public:
    MonteCarlo(const AesRoutineTable& engine, const CavpRecord& first)
        : engine_(engine),
          encrypt_(first.encrypt),
          key_(first.key),
          iv_(first.iv),
          input_(first.encrypt ? first.plaintext : first.ciphertext) {}

    const Bytes& key() const { return key_; }
    const Bytes& iv() const { return iv_; }
    const Bytes& input() const { return input_; }

    // Runs one outer round and returns its last output block.
    Bytes round() {
        const u32 keySize = keySizeCode(key_.size());
        std::array<u8, 240> schedule{};
        engine_.keyExpansion(keySize, key_.data(), schedule.data());
        Bytes input = input_;
        Bytes previous(16), output(16);
        Bytes chain = iv_;
        for (int j = 0; j < 1000; ++j) {
            // Every block is a one-block call with the previous ciphertext
            // as its IV, which is CBC chaining spread over calls.
            auto cbc = encrypt_ ? engine_.CBC_encryptExp : engine_.CBC_decryptExp;
            cbc(keySize, schedule.data(), chain.data(), input.data(), output.data(), 16);
            const Bytes nextInput = j == 0 ? iv_ : previous;
            chain = encrypt_ ? output : input;
            previous = output;
            input = nextInput;
            if (j == 998) secondLast_ = output;
        }
        // Next round: key XOR the last key-length bits of the outputs.
        Bytes tail = secondLast_;
        tail.insert(tail.end(), output.begin(), output.end());
        for (std::size_t i = 0; i < key_.size(); ++i)
            key_[i] ^= tail[tail.size() - key_.size() + i];
        iv_ = output;
        input_ = secondLast_;
        return output;
    }

private:
    const AesRoutineTable& engine_;
    bool encrypt_;
    Bytes key_, iv_, input_, secondLast_;
};

TEST_P(AesCavp, MonteCarloFiles) {
    for (const char* bits : kKeyBits) {
        const std::string file = std::string("CBCMCT") + bits + ".rsp";
        const std::vector<CavpRecord> records = readRsp(file);
        ASSERT_FALSE(records.empty()) << file;
        for (bool encrypt : {true, false}) {
            std::vector<CavpRecord> section;
            for (const CavpRecord& r : records)
                if (r.encrypt == encrypt) section.push_back(r);
            ASSERT_EQ(section.size(), 100u) << file;
            MonteCarlo run(engine(), section[0]);
            for (const CavpRecord& r : section) {
                SCOPED_TRACE(traceOf(file, r));
                ASSERT_EQ(run.key(), r.key);
                ASSERT_EQ(run.iv(), r.iv);
                ASSERT_EQ(run.input(), encrypt ? r.plaintext : r.ciphertext);
                const Bytes output = run.round();
                ASSERT_EQ(encode(output.data(), 16),
                          encode((encrypt ? r.ciphertext : r.plaintext).data(), 16));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AesCavp, testing::ValuesIn(aesEngines()), engineTestName);

}  // namespace
