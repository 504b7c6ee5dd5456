// The mode contract, the same for both ciphers and every engine: partial
// blocks, the CBC residual tail, CBC-MAC, the CTR counter block, streams
// split over calls, in-place operation, and what a call may read and write.
// It runs over every AES and Camellia engine table this processor runs and
// over the CAM_ exports (the AES exports have their suites below).
// Known-answer tests establish the block ciphers; here the engine's own
// one-block ECB is the reference E.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "aes_engines.h"
#include "aes_mode_routines.h"

namespace {

using namespace aes_test;
using Block = std::array<u8, 16>;

// Output buffers are filled with this byte before a call. Where a routine must not write, a check
// expects to find it again, so any other value there is a stray write.
constexpr u8 kGuard = 0xee;

// The keySize in the trace is the key-size code the routines take, not a number of bits.
std::string traceOf(const ModeRoutine& routine, u32 keySize, u32 length) {
    return std::string(routine.name) + " keySize " + std::to_string(keySize) + " length " +
           std::to_string(length);
}

// One routine table under the contract and its cipher's key sizes.
struct ContractTarget {
    // Goes into test names and failure messages and takes no part in the checks.
    std::string name;
    // Not owned: the table has to live until the last test has run.
    const AesRoutineTable* routines;
    // A view of a key-size array kept elsewhere, so that array must outlive the target. The codes
    // differ between the ciphers, which is why the sizes travel with the table.
    std::span<const KeySize> keySizes;
    bool throughExports;  // calls the exports, which reject unknown codes
};

// The order matters a little: the position of a target is handed on as the index when its test
// name is made, so inserting one in the middle shifts the index of those after it.
std::vector<ContractTarget> contractTargets() {
    std::vector<ContractTarget> targets;
    for (const AesEngine& e : aesEngines())
        targets.push_back({e.name, e.routines, kAesKeySizes, false});
    for (const AesEngine& e : camelliaEngines())
        targets.push_back({e.name, e.routines, kCamelliaKeySizes, false});
    targets.push_back(
        {"camellia exports", &CamelliaExportRoutines::table, kCamelliaKeySizes, true});
    return targets;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ContractTarget. Without it a failing parameter would be printed as a dump of its raw bytes.
void PrintTo(const ContractTarget& target, std::ostream* os) { *os << target.name; }

// GoogleTest builds a new fixture object for each test and parameter, so rng_ starts from the same
// seed every time and a failure can be repeated by running that one test alone.
class ModeContract : public testing::TestWithParam<ContractTarget> {
protected:
    const AesRoutineTable& engine() const { return *GetParam().routines; }
    std::span<const KeySize> keySizes() const { return GetParam().keySizes; }
    // Takes a key-size code from keySizes(). The engine under test is passed along with the
    // generator; the tests later hand the resulting schedule back to that same engine.
    Material material(u32 keySize, u32 counter = 0) {
        return Material::random(rng_, keySize, counter, engine());
    }

    // E for the expected values: one 16-byte ECB call with the schedule form, also when the
    // routine under test takes the raw key. A mode error therefore shows as a difference from the
    // engine's own single-block result. The input must hold 16 readable bytes.
    Block encryptBlock(const Material& m, const u8* in) const {
        Block out{};
        engine().ECB_encryptExp(m.keySize, m.schedule.data(), in, out.data(), 16);
        return out;
    }

    // Lays out 4 bytes of nonce, 8 bytes of ivec and a 4-byte big-endian counter. The value is the
    // number that stands in the block, which for the first block is one more than the counter
    // given to the call. For 0x00000100 the last four bytes are 00 00 01 00.
    Block counterBlock(const Material& m, u32 value) const {
        Block block{};
        std::memcpy(block.data(), m.nonce.data(), 4);
        std::memcpy(block.data() + 4, m.ivec.data(), 8);
        for (int i = 0; i < 4; ++i) block[12 + i] = static_cast<u8>(value >> (24 - 8 * i));
        return block;
    }

    // Output of a routine for in, into a buffer with guard bytes around it.
    Bytes runGuarded(const ModeRoutine& routine, const Material& m, const Bytes& in,
                     std::size_t slack = 32) const {
        // The extra 16 bytes make room for a MAC, which can be longer than its message. With 5
        // bytes in, the buffer has 85 bytes: the MAC takes offsets 32 to 47, and 32 bytes before
        // it and 37 after it remain as guard.
        Bytes buffer(in.size() + 2 * slack + 16, kGuard);
        // Never a null input: the exports reject one even for length 0.
        const u8 none = 0;
        routine.run(engine(), m, in.empty() ? &none : in.data(), buffer.data() + slack,
                    static_cast<u32>(in.size()));
        // The expected output size depends on the mode. ECB counts whole blocks only, so for 20
        // bytes in it is 16, and the loop below then treats output bytes 16 to 19 as guard too.
        const std::size_t written = bytesWritten(routine.mode, static_cast<u32>(in.size()));
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            if (i >= slack && i < slack + written) continue;
            EXPECT_EQ(buffer[i], kGuard) << "wrote outside its output at offset "
                                         << static_cast<long>(i) - static_cast<long>(slack);
        }
        // Returns the written part without the guards, so for ECB the result can be shorter than
        // the input, even empty.
        return Bytes(buffer.begin() + slack, buffer.begin() + slack + written);
    }

    // Shared by the key material and the messages of a test. Adding or reordering draws changes
    // the data of the steps after them, but not of other tests.
    std::mt19937 rng_{20240601};
};

// An unknown name throws, so a misspelt routine fails its test instead of silently checking
// nothing. The reference points into the list that modeRoutines() gives, which has to stay alive
// while it is used.
const ModeRoutine& routineNamed(const char* name) {
    for (const ModeRoutine& routine : modeRoutines())
        if (std::strcmp(routine.name, name) == 0) return routine;
    throw std::invalid_argument(name);
}

TEST_P(ModeContract, EcbLeavesAPartialFinalBlockAlone) {
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        for (const char* name :
             {"ECB_encryptExp", "ECB_decryptExp", "ECB_encrypt", "ECB_decrypt"}) {
            const ModeRoutine& routine = routineNamed(name);
            const bool decrypt = routine.mode == Mode::EcbDecrypt;
            // 1 and 15 hold no whole block, so nothing at all may be written; 16 has no tail; 20,
            // 31 and 33 have whole blocks followed by 4, 15 and 1 bytes.
            for (u32 length : {1u, 15u, 16u, 20u, 31u, 33u}) {
                SCOPED_TRACE(traceOf(routine, size.code, length));
                const Bytes in = randomBytes(rng_, length);
                const Bytes out = runGuarded(routine, m, in);  // checks the tail stays untouched
                // An assertion that stops the test, because the loop below reads the input by the
                // output's size and would run past its end if the output were too long.
                ASSERT_EQ(out.size(), length / 16 * 16);
                // Blocks are recomputed one at a time, so a call over two blocks must give the
                // same as two calls over one.
                for (std::size_t b = 0; b < out.size(); b += 16) {
                    Block expected{};
                    if (decrypt)
                        engine().ECB_decryptExp(m.keySize, m.schedule.data(), in.data() + b,
                                                expected.data(), 16);
                    else
                        expected = encryptBlock(m, in.data() + b);
                    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + b));
                }
            }
        }
    }
}

// CBC of 20 bytes: one ordinary block, then the last 4 bytes XORed with
// E(first ciphertext block); of 5 bytes: XORed with E(IV). The tail is the
// same operation in both directions.
TEST_P(ModeContract, CbcResidualTail) {
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        for (bool rawKey : {false, true}) {
            const ModeRoutine& enc = routineNamed(rawKey ? "CBC_encrypt" : "CBC_encryptExp");
            const ModeRoutine& dec = routineNamed(rawKey ? "CBC_decrypt" : "CBC_decryptExp");
            SCOPED_TRACE(traceOf(enc, size.code, 20));

            const Bytes plain20 = randomBytes(rng_, 20);
            const Bytes cipher20 = runGuarded(enc, m, plain20);
            // The expected bytes are built from E alone: the first ciphertext block is E(plaintext
            // XOR IV), and encrypting that block once more gives the 16 bytes whose first 4 cover
            // the tail.
            Block chained{};
            for (int k = 0; k < 16; ++k) chained[k] = plain20[k] ^ m.iv[k];
            const Block c0 = encryptBlock(m, chained.data());
            const Block tailKey = encryptBlock(m, c0.data());
            EXPECT_TRUE(std::equal(c0.begin(), c0.end(), cipher20.begin()));
            for (int k = 0; k < 4; ++k) EXPECT_EQ(cipher20[16 + k], plain20[16 + k] ^ tailKey[k]);
            // Decryption has to derive the tail's key bytes from the ciphertext block it reads,
            // not from the plaintext it has just produced, or the last 4 bytes come out wrong.
            EXPECT_EQ(runGuarded(dec, m, cipher20), plain20);

            const Bytes plain5 = randomBytes(rng_, 5);
            // With less than one block there is no earlier ciphertext block, so the IV takes its
            // place.
            const Block ivKey = encryptBlock(m, m.iv.data());
            // Both directions get the same 5 bytes and must give the same result, since the tail
            // is a plain XOR.
            for (const ModeRoutine* routine : {&enc, &dec}) {
                const Bytes out5 = runGuarded(*routine, m, plain5);
                for (int k = 0; k < 5; ++k)
                    EXPECT_EQ(out5[k], plain5[k] ^ ivKey[k]) << routine->name;
            }
        }
    }
}

TEST_P(ModeContract, CbcRoundTripsEveryLengthUpTo64) {
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        for (bool rawKey : {false, true}) {
            const ModeRoutine& enc = routineNamed(rawKey ? "CBC_encrypt" : "CBC_encryptExp");
            const ModeRoutine& dec = routineNamed(rawKey ? "CBC_decrypt" : "CBC_decryptExp");
            // The range covers each tail size from 0 to 15 bytes, both with no block before it and
            // after one, two and three whole blocks.
            for (u32 length = 1; length <= 64; ++length) {
                SCOPED_TRACE(traceOf(enc, size.code, length));
                const Bytes plain = randomBytes(rng_, length);
                const Bytes cipher = runGuarded(enc, m, plain);
                // Without this, a pair of routines that merely copied their input would pass the
                // round trip.
                EXPECT_NE(cipher, plain);
                EXPECT_EQ(runGuarded(dec, m, cipher), plain);
            }
        }
    }
}

// Holds for CBC-MAC as well: an empty message yields no tag. As the expected output is empty,
// runGuarded checks the whole buffer for guard bytes.
TEST_P(ModeContract, LengthZeroWritesNothing) {
    const Bytes empty;
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        for (const ModeRoutine& routine : modeRoutines()) {
            SCOPED_TRACE(traceOf(routine, size.code, 0));
            EXPECT_TRUE(runGuarded(routine, m, empty).empty());
        }
    }
}

// Called directly, the routines guard against a code beyond the key-size
// table themselves and write nothing. The exports reject such a code first
// (aes_export_checks_test), so their case has nothing to check. It returns
// rather than skips: on Windows GoogleTest hands a skip's message to
// OutputDebugString, which raises an exception, and 32-bit wine under
// qemu-user cannot deliver one.
TEST_P(ModeContract, UnknownKeySizeWritesNothing) {
    if (GetParam().throughExports) return;
    // Made with a valid code, so key and schedule hold real data and the bad code set below is the
    // one thing wrong with the call.
    Material m = material(keySizes().back().code);
    const Bytes input = randomBytes(rng_, 64);
    // A small code just out of range and the largest u32, which would wrap or turn negative if an
    // index were computed from it unchecked.
    for (u32 keySize : {5u, 0xffffffffu}) {
        m.keySize = keySize;
        for (const ModeRoutine& routine : modeRoutines()) {
            SCOPED_TRACE(traceOf(routine, keySize, 64));
            // Checked by hand rather than with runGuarded, which derives the expected output size
            // from mode and length and would not expect an untouched buffer here.
            Bytes out(64, kGuard);
            routine.run(engine(), m, input.data(), out.data(), 64);
            EXPECT_EQ(out, Bytes(64, kGuard));
        }
    }
}

TEST_P(ModeContract, CbcMacPadsWithZerosAndEqualsTheLastCbcBlock) {
    const ModeRoutine& mac = routineNamed("CBC_mac");
    const ModeRoutine& cbc = routineNamed("CBC_encryptExp");
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        SCOPED_TRACE(size.bits);

        const Bytes five = randomBytes(rng_, 5);
        // The padded block is built already XORed with the IV. Zero padding leaves the IV bytes as
        // they are, so positions 5 to 15 are simply the IV.
        Block padded{};
        for (int k = 0; k < 5; ++k) padded[k] = five[k] ^ m.iv[k];
        for (int k = 5; k < 16; ++k) padded[k] = m.iv[k];
        const Block expected = encryptBlock(m, padded.data());
        const Bytes mac5 = runGuarded(mac, m, five);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), mac5.begin()));

        for (u32 length : {16u, 48u, 20u, 47u, 1u}) {
            SCOPED_TRACE(length);
            Bytes message = randomBytes(rng_, length);
            const Bytes tag = runGuarded(mac, m, message);
            // Rounds up to whole blocks: 1 becomes 16, 20 becomes 32, 47 becomes 48, while 16 and
            // 48 stay. CBC then sees the bytes that the MAC is expected to pad in by itself.
            message.resize((length + 15) / 16 * 16, 0);  // zero padding
            const Bytes cipher = runGuarded(cbc, m, message);
            EXPECT_TRUE(std::equal(tag.begin(), tag.end(), cipher.end() - 16));
        }
    }
}

// mac may be iv: the IV is read before the MAC overwrites it, and calling
// again on the next part continues the chain.
TEST_P(ModeContract, CbcMacWithMacAsIvChains) {
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        // The first part must be whole blocks. A partial one would be zero-padded in the middle of
        // the message, and the chain would no longer match the single call. The second part may
        // end anywhere.
        for (u32 firstLength : {16u, 32u, 64u}) {
            for (u32 secondLength : {1u, 16u, 21u}) {
                SCOPED_TRACE(testing::Message()
                             << size.bits << " " << firstLength << "+" << secondLength);
                const Bytes message = randomBytes(rng_, firstLength + secondLength);
                Block whole{};
                engine().CBC_mac(m.keySize, m.key.data(), m.iv.data(), message.data(), whole.data(),
                                 firstLength + secondLength);
                // The routine is called directly here because runGuarded always gives it an output
                // apart from the IV. A copy is used so that m.iv survives for the comparison
                // below.
                Block chain = m.iv;
                engine().CBC_mac(m.keySize, m.key.data(), chain.data(), message.data(),
                                 chain.data(), firstLength);
                Block first{};
                // The same first part with a separate output tells the two possible failures
                // apart: a wrong result from aliasing, or a wrong continuation of the chain.
                engine().CBC_mac(m.keySize, m.key.data(), m.iv.data(), message.data(), first.data(),
                                 firstLength);
                EXPECT_EQ(chain, first) << "aliased mac differs";
                // The chain value is both the IV of the second part and the place where the final
                // MAC lands.
                engine().CBC_mac(m.keySize, m.key.data(), chain.data(),
                                 message.data() + firstLength, chain.data(), secondLength);
                EXPECT_EQ(chain, whole);
            }
        }
    }
}

// The keystream (CTR over zeros) block by block against E(counter block);
// ivec and nonce of all ones would show any carry out of the counter field.
TEST_P(ModeContract, CtrCounterBlock) {
    // The counter is what the caller passes; blockCounters are the values expected in successive
    // blocks, starting at the counter plus one.
    struct Case {
        const char* routine;
        u32 counter;
        std::vector<u32> blockCounters;
    };
    // The starts are chosen for their carries: 255 carries into the next byte, 0xffff into the
    // upper half, and 0xffffffff wraps to 0. The raw-key cases end at 0xffffffff at the latest, so
    // the wrapping ones use the schedule form.
    const Case cases[] = {
        {"CTR_encrypt", 0, {0x00000001, 0x00000002}},
        {"CTR_encryptExp", 0, {0x00000001, 0x00000002}},
        {"CTR_encrypt", 255, {0x00000100, 0x00000101}},
        {"CTR_encryptExp", 0x0000ffff, {0x00010000}},
        {"CTR_encrypt", 0xfffffffd, {0xfffffffe, 0xffffffff}},
        {"CTR_encryptExp", 0xffffffff, {0x00000000, 0x00000001, 0x00000002}},
        {"CTR_encryptExp", 0xfffffffe, {0xffffffff, 0x00000000}},
    };
    for (const KeySize& size : keySizes()) {
        for (bool allOnes : {false, true}) {
            Material m = material(size.code);
            if (allOnes) {
                m.ivec.fill(0xff);
                m.nonce.fill(0xff);
            }
            for (const Case& c : cases) {
                m.counter = c.counter;
                const ModeRoutine& routine = routineNamed(c.routine);
                // The shorter length cuts the last block to 9 bytes. For two blocks that is 25
                // bytes, compared below as 16 and then 9.
                for (u32 length : {static_cast<u32>(16 * c.blockCounters.size()),
                                   static_cast<u32>(16 * c.blockCounters.size() - 7)}) {
                    SCOPED_TRACE(traceOf(routine, size.code, length) + " counter " +
                                 std::to_string(c.counter));
                    const Material before = m;
                    // XOR with zeros leaves the keystream itself as the output.
                    const Bytes keystream = runGuarded(routine, m, Bytes(length, 0));
                    for (std::size_t b = 0; b < c.blockCounters.size(); ++b) {
                        const Block block = counterBlock(m, c.blockCounters[b]);
                        const Block expected = encryptBlock(m, block.data());
                        const std::size_t n = std::min<std::size_t>(16, length - 16 * b);
                        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + n,
                                               keystream.begin() + 16 * b))
                            << "block " << b;
                    }
                    EXPECT_EQ(m.ivec, before.ivec);
                    EXPECT_EQ(m.nonce, before.nonce);
                }
            }
        }
    }
}

// A stream split over calls, CBC passing the last ciphertext block as the
// next IV and CTR advancing the counter by the whole blocks done, equals
// one call.
TEST_P(ModeContract, SplitStreamsEqualOneCall) {
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code);
        for (u32 length : {40u, 48u, 100u, 160u}) {
            const Bytes plain = randomBytes(rng_, length);
            // Splits fall on block boundaries only, since a partial block ends a stream: CBC
            // treats it as the tail and CTR would drop the rest of its keystream block. A length
            // of 40 is split as 16+24 and 32+8.
            for (u32 split = 16; split < length; split += 16) {
                SCOPED_TRACE(testing::Message()
                             << size.bits << " " << split << "+" << length - split);
                for (const char* name : {"CBC_encryptExp", "CBC_encrypt"}) {
                    const ModeRoutine& cbc = routineNamed(name);
                    const Bytes whole = runGuarded(cbc, m, plain);
                    Bytes first(plain.begin(), plain.begin() + split);
                    Bytes second(plain.begin() + split, plain.end());
                    Bytes joined = runGuarded(cbc, m, first);
                    Material next = m;
                    // The next IV is the last 16 bytes of the first part's ciphertext. It has to
                    // be taken before the rest is appended to joined. A split is never below 16,
                    // so the block exists.
                    std::copy(joined.end() - 16, joined.end(), next.iv.begin());
                    const Bytes rest = runGuarded(cbc, next, second);
                    joined.insert(joined.end(), rest.begin(), rest.end());
                    EXPECT_EQ(joined, whole) << name;
                }
                for (const char* name : {"CBC_decryptExp", "CBC_decrypt"}) {
                    const ModeRoutine& cbc = routineNamed(name);
                    const Bytes whole = runGuarded(cbc, m, plain);
                    Material next = m;
                    // When decrypting, the next IV comes from the input, since that is the
                    // ciphertext. The random bytes serve as ciphertext here, as any input can be
                    // decrypted.
                    std::copy(plain.begin() + split - 16, plain.begin() + split, next.iv.begin());
                    Bytes joined = runGuarded(cbc, m, Bytes(plain.begin(), plain.begin() + split));
                    const Bytes rest =
                        runGuarded(cbc, next, Bytes(plain.begin() + split, plain.end()));
                    joined.insert(joined.end(), rest.begin(), rest.end());
                    EXPECT_EQ(joined, whole) << name;
                }
                // Only the schedule form may run the counter past 0xFFFFFFFF.
                const std::pair<const char*, u32> ctrCases[] = {
                    {"CTR_encryptExp", 0}, {"CTR_encryptExp", 0xfffffffe}, {"CTR_encrypt", 7}};
                for (const auto& [name, counter] : ctrCases) {
                    const ModeRoutine& ctr = routineNamed(name);
                    Material first = m, next = m;
                    first.counter = counter;
                    // The sum wraps like the counter in the block: from 0xfffffffe, a split at 32
                    // bytes gives 0, and the next call's first block then uses 1, just as the
                    // single call's third block does.
                    next.counter = counter + split / 16;
                    Bytes joined =
                        runGuarded(ctr, first, Bytes(plain.begin(), plain.begin() + split));
                    const Bytes rest =
                        runGuarded(ctr, next, Bytes(plain.begin() + split, plain.end()));
                    joined.insert(joined.end(), rest.begin(), rest.end());
                    EXPECT_EQ(joined, runGuarded(ctr, first, plain)) << name << " " << counter;
                }
            }
        }
    }
}

// In place gives the bytes of separate buffers; key, schedule, IV, ivec,
// nonce and a separate input are never written.
TEST_P(ModeContract, InPlaceEqualsSeparateAndInputsStayUnchanged) {
    for (const KeySize& size : keySizes()) {
        // A start of 1000 is far from the wrap, so the raw-key CTR form stays within its range for
        // the 16 blocks of the longest message.
        const Material m = material(size.code, 1000);
        for (const ModeRoutine& routine : modeRoutines()) {
            for (u32 length : {1u, 15u, 16u, 17u, 32u, 33u, 64u, 100u, 255u}) {
                SCOPED_TRACE(traceOf(routine, size.code, length));
                const Bytes in = randomBytes(rng_, length);
                Bytes inCopy = in;
                Material used = m;
                // The 16 spare bytes let a MAC fit even when the message is a single byte.
                Bytes separate(length + 16, kGuard);
                routine.run(engine(), used, inCopy.data(), separate.data(), length);
                EXPECT_EQ(inCopy, in) << "input written";
                EXPECT_EQ(used.key, m.key);
                EXPECT_EQ(used.schedule, m.schedule);
                EXPECT_EQ(used.iv, m.iv);
                EXPECT_EQ(used.ivec, m.ivec);
                EXPECT_EQ(used.nonce, m.nonce);
                // A MAC is 16 bytes whatever the length, so written over a 1-byte input it would
                // run past the buffer.
                if (routine.mode == Mode::CbcMac) continue;
                // Relies on the check above that the first call left inCopy unchanged, so that
                // both calls start from the same input.
                routine.run(engine(), used, inCopy.data(), inCopy.data(), length);
                const std::size_t written = bytesWritten(routine.mode, length);
                EXPECT_TRUE(std::equal(inCopy.begin(), inCopy.begin() + written, separate.begin()));
                // Matters for ECB: with 17 bytes, the last one must still be the input byte.
                EXPECT_TRUE(
                    std::equal(inCopy.begin() + written, inCopy.end(), in.begin() + written));
            }
        }
    }
}

// Every raw-key routine equals its schedule form with the expanded key.
TEST_P(ModeContract, RawKeyEqualsExpandedKey) {
    // CBC-MAC has no partner here; its own test compares it with CBC_encryptExp instead.
    const std::pair<const char*, const char*> pairs[] = {
        {"CBC_encrypt", "CBC_encryptExp"}, {"CBC_decrypt", "CBC_decryptExp"},
        {"ECB_encrypt", "ECB_encryptExp"}, {"ECB_decrypt", "ECB_decryptExp"},
        {"CTR_encrypt", "CTR_encryptExp"},
    };
    for (const KeySize& size : keySizes()) {
        const Material m = material(size.code, 12345);
        for (const auto& [raw, expanded] : pairs) {
            for (u32 length : {16u, 23u, 80u}) {
                SCOPED_TRACE(traceOf(routineNamed(raw), size.code, length));
                const Bytes in = randomBytes(rng_, length);
                EXPECT_EQ(runGuarded(routineNamed(raw), m, in),
                          runGuarded(routineNamed(expanded), m, in));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engines, ModeContract, testing::ValuesIn(contractTargets()),
    [](const testing::TestParamInfo<ContractTarget>& info) {
        // Repacked as an engine entry so that the engine suites' naming function can be used
        // again. The name pointer stays valid because the parameter outlives the call.
        return engineTestName({{info.param.name.c_str(), info.param.routines, 0}, info.index});
    });

// Through the public exports: the six selectors give identical bytes, and
// a schedule made under one selector serves every other.
const AesRoutineTable* const kSelectorTables[6] = {
    &ExportRoutines<0>::table, &ExportRoutines<1>::table, &ExportRoutines<2>::table,
    &ExportRoutines<3>::table, &ExportRoutines<4>::table, &ExportRoutines<5>::table,
};

TEST(AesModesThroughExports, EverySelectorGivesTheSameBytes) {
    std::mt19937 rng(77);
    for (const AesKeySize& size : kAesKeySizes) {
        const Material m = Material::random(rng, size.code, 99);
        for (const ModeRoutine& routine : modeRoutines()) {
            for (u32 length : {0u, 5u, 16u, 37u, 128u, 300u}) {
                SCOPED_TRACE(traceOf(routine, size.code, length));
                // Never an empty vector: its data() may be null, which the
                // exports reject.
                const Bytes in = randomBytes(rng, length + 1);
                Bytes reference;
                for (u32 selector = 0; selector <= 5; ++selector) {
                    // The whole buffer, guard bytes included, is later compared with that of
                    // selector 0, so it must be filled the same way for each selector.
                    Bytes out(length + 16, kGuard);
                    routine.run(*kSelectorTables[selector], m, in.data(), out.data(), length);
                    const std::size_t written = bytesWritten(routine.mode, length);
                    EXPECT_TRUE(std::all_of(out.begin() + written, out.end(),
                                            [](u8 b) { return b == kGuard; }));
                    // Selector 0 has to come first in the loop, as the others are measured against
                    // its output.
                    if (selector == 0)
                        reference = out;
                    else
                        EXPECT_EQ(out, reference) << "selector " << selector;
                }
            }
        }
    }
}

TEST(AesModesThroughExports, AScheduleFromAnySelectorServesEveryOther) {
    std::mt19937 rng(78);
    for (const AesKeySize& size : kAesKeySizes) {
        Material m = Material::random(rng, size.code, 5);
        // Copied before the loop clears the schedule, so each maker is compared with the same
        // original.
        const auto reference = m.schedule;
        const Bytes in = randomBytes(rng, 77);
        for (u32 maker = 0; maker <= 5; ++maker) {
            // Without clearing, an expansion that wrote nothing would pass on the bytes left by
            // the maker before it.
            m.schedule.fill(0);
            kSelectorTables[maker]->keyExpansion(m.keySize, m.key.data(), m.schedule.data());
            EXPECT_EQ(m.schedule, reference) << "made under selector " << maker;
            for (const ModeRoutine& routine : modeRoutines()) {
                // Raw-key routines expand the key themselves, so who made the stored schedule
                // makes no difference to them.
                if (routine.rawKey) continue;
                Bytes expected(in.size(), 0), out(in.size(), 0);
                // The expected bytes come from the table engine called directly, not through a
                // selector. 77 bytes are four blocks and a 13-byte tail; ECB leaves that tail
                // alone, so it stays zero in both buffers.
                routine.run(blockforge::kAesTableRoutines, m, in.data(), expected.data(), 77);
                // The two loops together cover the 36 pairs of maker and user, including those
                // where both are the same.
                for (u32 user = 0; user <= 5; ++user) {
                    routine.run(*kSelectorTables[user], m, in.data(), out.data(), 77);
                    EXPECT_EQ(out, expected)
                        << routine.name << " made under " << maker << ", used under " << user;
                }
            }
        }
    }
}

}  // namespace
