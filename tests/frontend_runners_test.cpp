// The runners on real files: every output file is compared with one direct
// library call over the whole input, for both ciphers, every mode, one and
// two threads, around the 1 MiB split threshold and the 64 MiB chunk size.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

#include "frontend_fixture.h"
#include "run_warm_up.h"

namespace {

using namespace cipherbench;
using namespace frontend_testing;

// Drives the dialog on files in a temporary folder and compares what it wrote with a reference
// computed from the same bytes. A RunSpec names one configuration: RunThrough turns it into
// control selections and a run, ExpectationOf turns the same spec and the dialog's key fields into
// the arguments of the reference call, and RunAndCompare joins the two. The reference is asked for
// after the run, while the dialog holding the key still lives. SplitRecorder steps in where a
// worker thread starts, to see how a chunk was divided or to make the start fail.
constexpr std::int64_t kMiB = 1 << 20;

// Indexed by the mode number of a RunSpec, so the order has to follow the values of the kMode
// constants.
const char* const kModeNames[] = {"CBC-encrypt", "CBC-decrypt", "CBC-MAC",
                                  "ECB-encrypt", "ECB-decrypt", "CTR"};
// Indexed by mode in the same order as kModeNames; the short-write test looks up its expected
// message here.
const char* const kFailure[] = {"CBC暗号化に失敗しました。",   "CBC復号化に失敗しました。",
                                "CBC-MAC作成に失敗しました。", "ECB暗号化に失敗しました。",
                                "ECB復号化に失敗しました。",   "CTR暗号化/復号化に失敗しました。"};

// The processor's fastest engine when it has one; the selector the dialog
// passes for it.
struct Processing {
    // RunThrough uses the button alone and ExpectationOf the selector alone, so a pair that does
    // not belong together would compare two different engines.
    int button;
    std::uint32_t selector;
};
// The capabilities start at 0, so if the library sets no bits the automatic choice with selector 5
// is returned and the tests still run.
Processing FastestProcessing() {
    std::uint32_t capabilities = 0;
    AES_getProcStatus(&capabilities);
    if (capabilities & PROC_AESNI) return {ctl::kProcessingAesNi, 4};
    return {ctl::kProcessingAuto, 5};
}

struct RunSpec {
    std::int32_t algorithm = kAlgorithmAes;
    std::int32_t mode = kModeCbcEncrypt;
    std::int32_t keySize = kKey128;
    std::int32_t threading = kSingleThread;
    // Evaluated anew for each RunSpec, so a spec that leaves this field alone follows the
    // processor the test runs on.
    Processing processing = FastestProcessing();
};

// RunAndCompare cuts this text at " threads" to get its cache key. What changes the output
// (cipher, mode, key size) must therefore stand before that word, and the thread count behind it.
std::string Describe(const RunSpec& s, std::int64_t size) {
    return std::string(s.algorithm == kAlgorithmAes ? "AES " : "Camellia ") + kModeNames[s.mode] +
           " key " + std::to_string(s.keySize) + " threads " + std::to_string(s.threading + 1) +
           " size " + std::to_string(size);
}

// Sets the dialog up for a run as a user would and runs it.
void RunThrough(Bench& b, const RunSpec& s, const std::string& input, const std::string& output) {
    // Nothing is assigned to the dialog's members: the tables turn the spec's numbers into control
    // ids, so the dialog has to read its settings from its controls.
    b.select(s.processing.button);
    b.select(kAlgorithmButton[s.algorithm]);
    b.select(kModeButton[s.mode]);
    b.select(kKeyButton[s.keySize]);
    b.select(kThreadButton[s.threading]);
    b.setText(ctl::kInputPath, input);
    b.setText(ctl::kOutputPath, output);
    b.run();
}

// Call it after the run, so that the key, IV and counter values are those the run worked with.
Expectation ExpectationOf(const RunSpec& s, const CCipherbenchDlg& dlg) {
    Expectation e;
    e.algorithm = s.algorithm;
    e.mode = s.mode;
    e.keySize = s.keySize;
    e.selector = s.processing.selector;
    // These are addresses inside the dialog's own buffers, so the dialog has to stay alive until
    // the reference has been computed.
    e.key = dlg.m_key.data();
    e.iv = dlg.m_cbcIv.data();
    e.ivec = dlg.m_ctrIvec.data();
    e.nonce = dlg.m_ctrNonce.data();
    return e;
}

// Runs one configuration on `content` (already in `input`) and checks the
// output file, or the MAC line, against the direct call.
void RunAndCompare(const TempDir& dir, const std::string& input, const Bytes& content,
                   const RunSpec& s, std::map<std::string, Bytes>* cache = nullptr) {
    const std::string what = Describe(s, static_cast<std::int64_t>(content.size()));
    const std::string output = dir.file("out.bin");
    // The same output name serves every configuration in the folder; a file left by the run before
    // would spoil the checks that no output was created.
    fs::remove(output);
    Bench b;
    b.select(ctl::kKey256);  // all key fields in use
    RunThrough(b, s, input, output);

    // ECB needs one whole block of 16 bytes: sizes 0 and 15 are refused, while 16 and 17 run,
    // although 17 is not a multiple of the block.
    const bool ecbTooSmall =
        (s.mode == kModeEcbEncrypt || s.mode == kModeEcbDecrypt) && content.size() < 16;
    if (ecbTooSmall) {
        // A failed ASSERT leaves this function but not the caller's loops, which go on with the
        // next configuration.
        ASSERT_EQ(b.window.messages.size(), 1u) << what;
        EXPECT_EQ(b.window.messages[0].text,
                  s.mode == kModeEcbEncrypt ? "ファイルサイズが小さ過ぎてECB暗号化できません。"
                                            : "ファイルサイズが小さ過ぎてECB複合化できません。")
            << what;
        EXPECT_EQ(b.result(), "") << what;
        EXPECT_FALSE(fs::exists(output)) << what << ": no output file is created";
        return;
    }
    // Every other size succeeds, the empty file too, on either path and on
    // either number of threads, with the same (for it empty) output.
    ASSERT_TRUE(b.window.messages.empty()) << what << ": " << b.window.messages[0].text;
    const std::string result = b.result();
    // With a start position of 0, rfind can match at index 0 alone, so this tests how the result
    // begins: "[" for a file mode, "[CBC-MAC" for the MAC.
    EXPECT_EQ(result.rfind(std::string("[") + (s.mode == kModeCbcMac ? "CBC-MAC" : ""), 0), 0u)
        << what;

    // "AES CTR key N threads 2 size 17" becomes "AES CTR key N", so the runs on one and two
    // threads share an entry. The size is dropped too, which is why a cache may serve one content
    // only.
    const std::string key = what.substr(0, what.find(" threads"));
    Bytes expected;
    if (cache != nullptr && cache->count(key)) {
        expected = (*cache)[key];
    } else {
        // Reusing this for a later Bench is right only as long as each new dialog starts with the
        // same key, IV and counter values.
        expected = ExpectedOutput(ExpectationOf(s, b.dlg), content);
        if (cache != nullptr) (*cache)[key] = expected;
    }
    if (s.mode == kModeCbcMac) {
        // The line breaks on both sides make the whole line match, so a MAC with extra digits
        // would not pass.
        EXPECT_NE(result.find("\r\nCBC-MAC:" + Hex(expected) + "\r\n"), std::string::npos)
            << what << "\n"
            << result;
        EXPECT_FALSE(fs::exists(output)) << what;
    } else {
        const Bytes written = ReadFile(output);
        // No mode adds padding to the file: 17 bytes in give 17 bytes out, in CBC and ECB as well
        // as in CTR.
        ASSERT_EQ(written.size(), content.size()) << what;
        EXPECT_TRUE(written == expected) << what;
    }
}

// What the warm-up's calls were given, recorded by a stand-in for a library
// call; the stand-in writes to the chaining value as CBC-MAC does.
struct WarmUpCall {
    // The pointers are kept to compare addresses and are not followed later.
    std::uint32_t selector, keySize;
    const std::uint8_t* key;
    const std::uint8_t* schedule;
    const std::uint8_t* data;
    std::uint32_t length, counter;
    // Worked out during the call, because the scratch buffer need not exist any more when the test
    // looks at the record.
    bool dataWasZero;
};
std::vector<WarmUpCall> g_warmUpCalls;
std::int32_t RecordWarmUpCall(const LibraryCodes& codes, const CallArgs& args) {
    bool zero = true;
    for (std::uint32_t i = 0; i < args.length; ++i) zero = zero && args.data[i] == 0;
    g_warmUpCalls.push_back({codes.selector, codes.keySize, args.key, args.schedule, args.data,
                             args.length, args.counter, zero});
    // One such write into the run's own chaining value would turn its first byte from 0x11 into
    // 0xEE.
    args.mac[0] ^= 0xFF;
    return 0;
}

// The warm-up makes the run's call with the run's codes and key, on a
// zeroed scratch buffer of its own: the run's data and chaining value are
// left as they were.
TEST(WarmUp, MakesTheRunsCallOnAScratchBufferOnly) {
    // Filled with a value other than zero, so a first call made on the run's data would be
    // recorded with dataWasZero false.
    std::vector<std::uint8_t> data(4096, 0x5A);
    const std::vector<std::uint8_t> dataBefore = data;
    std::array<std::uint8_t, 16> chain{};
    chain.fill(0x11);
    const std::array<std::uint8_t, 32> key{7};
    const std::array<std::uint8_t, 240> schedule{9};
    CallArgs args;
    args.key = key.data();
    args.schedule = schedule.data();
    // The IV and the MAC share the same 16 bytes, so a write through either pointer shows up in
    // chain.
    args.iv = chain.data();
    args.mac = chain.data();
    args.data = data.data();
    args.length = static_cast<std::uint32_t>(data.size());
    // Not zero, so the later check for 0 proves that the run's counter is not handed on to the
    // warm-up.
    args.counter = 12;
    g_warmUpCalls.clear();
    WarmUp(&RecordWarmUpCall, LibraryCodes{4, 2}, args);

    ASSERT_EQ(g_warmUpCalls.size(), static_cast<std::size_t>(kWarmUpCalls));
    for (const WarmUpCall& call : g_warmUpCalls) {
        EXPECT_EQ(call.selector, 4u);
        EXPECT_EQ(call.keySize, 2u);
        EXPECT_EQ(call.key, key.data());
        EXPECT_EQ(call.schedule, schedule.data());
        EXPECT_NE(call.data, data.data());
        EXPECT_EQ(call.length, kWarmUpBytes);
        EXPECT_EQ(call.counter, 0u);
    }
    EXPECT_TRUE(g_warmUpCalls.front().dataWasZero);
    EXPECT_TRUE(data == dataBefore);
    std::array<std::uint8_t, 16> chainBefore{};
    chainBefore.fill(0x11);
    EXPECT_EQ(chain, chainBefore);
}

TEST(Runners, SmallFilesEveryModeBothCiphersOneAndTwoThreads) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    // Below, at and above one block, then around the split threshold: 1 MiB still goes through in
    // one call, and one byte more is enough to split it in the modes that can be split.
    for (std::int64_t size : std::vector<std::int64_t>{0, 15, 16, 17, kMiB, kMiB + 1, kMiB + 17}) {
        const Bytes content =
            RandomBytes(static_cast<std::size_t>(size), static_cast<unsigned>(size));
        WriteFile(input, content);
        // A new cache for each size, since its keys do not tell one content from another.
        std::map<std::string, Bytes> cache;
        for (std::int32_t algorithm : {kAlgorithmAes, kAlgorithmCamellia})
            for (std::int32_t mode = 0; mode < 6; ++mode)
                for (std::int32_t threading : {kSingleThread, kMultiThread}) {
                    RunSpec s;
                    s.algorithm = algorithm;
                    s.mode = mode;
                    s.threading = threading;
                    RunAndCompare(dir, input, content, s, &cache);
                }
    }
}

TEST(Runners, EveryKeySizeAndProcessingChoice) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    // Over the split threshold and one byte past a whole number of blocks, so the CTR runs use
    // both threads and end in a partial block.
    const Bytes content = RandomBytes(kMiB + 33, 99);
    WriteFile(input, content);
    std::vector<Processing> processings = {{ctl::kProcessingAuto, 5}, {ctl::kProcessingX86, 0}};
    // Without AES-NI the fastest choice is the automatic one again, which is already in the list.
    if (FastestProcessing().selector == 4) processings.push_back(FastestProcessing());
    for (std::int32_t algorithm : {kAlgorithmAes, kAlgorithmCamellia})
        for (std::int32_t keySize : {kKey128, kKey192, kKey256})
            for (std::int32_t mode : {kModeCbcEncrypt, kModeCbcMac, kModeCtr})
                for (const Processing& p : processings) {
                    RunSpec s;
                    s.algorithm = algorithm;
                    s.mode = mode;
                    s.keySize = keySize;
                    s.threading = kMultiThread;
                    s.processing = p;
                    // No cache is passed, so each processing choice is compared with a reference
                    // made with its own selector.
                    RunAndCompare(dir, input, content, s);
                }
}

// Files at and beyond the 64 MiB chunk: sparse with random patches, so
// they are quick to make, and each mode where its chunk logic matters.
TEST(RunnersBigFiles, ChunksAndSplitsEqualOneCallOverTheWholeFile) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    struct Case {
        std::int64_t size;
        std::int32_t algorithm, mode, threading;
    };
    // With 64 MiB chunks, 64 MiB + 1 leaves a last chunk of a single byte, and 128 MiB + 17 gives
    // two full chunks and then one block plus one byte. Cases of equal size stand together, so
    // three input files are written for the ten cases.
    const Case cases[] = {
        {64 * kMiB, kAlgorithmAes, kModeCtr, kMultiThread},  // one chunk split in halves
        {64 * kMiB, kAlgorithmAes, kModeEcbEncrypt, kSingleThread},
        {64 * kMiB + 1, kAlgorithmAes, kModeCbcEncrypt, kSingleThread},
        {64 * kMiB + 1, kAlgorithmAes, kModeCbcDecrypt, kMultiThread},
        {64 * kMiB + 1, kAlgorithmAes, kModeCbcMac, kSingleThread},
        {64 * kMiB + 1, kAlgorithmAes, kModeEcbEncrypt, kMultiThread},
        {64 * kMiB + 1, kAlgorithmCamellia, kModeCtr, kMultiThread},
        {128 * kMiB + 17, kAlgorithmAes, kModeCtr, kMultiThread},
        {128 * kMiB + 17, kAlgorithmAes, kModeCbcDecrypt, kSingleThread},
        {128 * kMiB + 17, kAlgorithmAes, kModeEcbDecrypt, kMultiThread},
    };
    // Matches no size, so the first case writes the file. Later cases can reuse it because the
    // output goes to another name.
    std::int64_t written = -1;
    Bytes content;
    for (const Case& c : cases) {
        if (c.size != written) {
            content = WriteSparsePatternFile(input, c.size, static_cast<unsigned>(c.size));
            written = c.size;
        }
        RunSpec s;
        s.algorithm = c.algorithm;
        s.mode = c.mode;
        s.threading = c.threading;
        RunAndCompare(dir, input, content, s);
    }
}

// Records how every chunk was split between the two threads.
class SplitRecorder : public CCipherbenchDlg {
public:
    using CCipherbenchDlg::CCipherbenchDlg;
    std::vector<std::pair<std::int64_t, std::uint32_t>> splits;  // worker offset, length
    // Makes StartWorker report failure without calling the base class, so no thread is started.
    bool failStart = false;

protected:
    // By the time this is called, m_job already describes the worker's part, so its offset in the
    // work buffer and its length can be read here. They are recorded before the outcome is
    // decided, so a failed start counts too.
    bool StartWorker(platform::WorkerThread& worker) override {
        splits.emplace_back(m_job.data - m_workBuffer.get(), m_job.length);
        return !failStart && CCipherbenchDlg::StartWorker(worker);
    }
};

// The window is declared before the dialog that refers to it, so it is built first and destroyed
// last. No modal loop runs here, so the constructor calls OnInitDialog itself.
struct SplitBench {
    dialog::MemoryBackend window{MainDialogTemplate()};
    SplitRecorder dlg{window};
    SplitBench() { dlg.OnInitDialog(); }
};

TEST(Runners, SplitsChunksOverOneMebibyteAtHalfRoundedUpToWholeBlocks) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    const std::string output = dir.file("out.bin");
    struct Case {
        std::int64_t size;
        std::int32_t mode;
        // Empty where no worker is started. CBC encryption and CBC-MAC stay whole at any size,
        // because each block needs the result of the one before it.
        std::vector<std::pair<std::int64_t, std::uint32_t>> splits;
    };
    // The size is halved, dropping a remainder, then rounded up to 16. For 1 MiB + 17 = 1,048,593
    // the half is 524,296, which rounds up to 524,304 and leaves 524,289 bytes to the worker. For
    // 1 MiB + 1 the half, 524,288, is already a whole number of blocks.
    const Case cases[] = {
        {kMiB, kModeCtr, {}},
        {kMiB + 1, kModeCtr, {{524'288, 524'289}}},
        {kMiB + 17, kModeCbcDecrypt, {{524'304, 524'289}}},
        {kMiB + 17, kModeEcbDecrypt, {{524'304, 524'289}}},
        {10 * kMiB, kModeEcbEncrypt, {}},  // fits the buffer: one call
        {10 * kMiB, kModeEcbDecrypt, {{5 * kMiB, 5 * kMiB}}},
        {10 * kMiB, kModeCbcEncrypt, {}},
        {10 * kMiB, kModeCbcMac, {}},
        {64 * kMiB, kModeCtr, {{32 * kMiB, 32 * kMiB}}},
        // Two chunks; the second, of one byte, is not split.
        {64 * kMiB + 1, kModeEcbEncrypt, {{32 * kMiB, 32 * kMiB}}},
    };
    for (const Case& c : cases) {
        const Bytes content = RandomBytes(static_cast<std::size_t>(c.size), 5);
        WriteFile(input, content);
        // A new dialog for each case, so the list of splits starts empty.
        SplitBench b;
        b.window.selectRadio(kModeButton[c.mode]);
        b.window.selectRadio(ctl::kMultiThread);
        b.window.setWindowText(ctl::kInputPath, input);
        b.window.setWindowText(ctl::kOutputPath, output);
        b.window.click(b.dlg, ctl::kRun);
        EXPECT_EQ(b.dlg.splits, c.splits) << c.size << " " << kModeNames[c.mode];
        EXPECT_TRUE(b.window.messages.empty());
    }
}

TEST(Runners, AWorkerThatCannotStartLeavesItsSegmentToTheDialogThread) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    const std::string output = dir.file("out.bin");
    // Less than one 64 MiB chunk but over the split threshold, so exactly one worker start is
    // tried.
    const Bytes content = RandomBytes(3 * kMiB + 5, 11);
    WriteFile(input, content);
    for (std::int32_t mode : {kModeCbcDecrypt, kModeEcbDecrypt, kModeCtr}) {
        SplitBench b;
        b.dlg.failStart = true;
        b.window.selectRadio(kModeButton[mode]);
        b.window.selectRadio(ctl::kMultiThread);
        b.window.setWindowText(ctl::kInputPath, input);
        b.window.setWindowText(ctl::kOutputPath, output);
        b.window.click(b.dlg, ctl::kRun);
        // Shows that a split was really attempted; without it, a run on one thread would pass the
        // comparison below as well.
        ASSERT_EQ(b.dlg.splits.size(), 1u);
        ASSERT_TRUE(b.window.messages.empty());
        RunSpec s;
        s.mode = mode;
        // SplitBench clicks no processing control, so the reference takes the pair for the
        // automatic choice instead of the spec's default.
        s.processing = {ctl::kProcessingAuto, 5};
        EXPECT_TRUE(ReadFile(output) == ExpectedOutput(ExpectationOf(s, b.dlg), content))
            << kModeNames[mode];
    }
}

TEST(Runners, InPlaceTransformsTheInputFileAndKeepsItsLength) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    // 17 bytes stay on one thread; 3 MiB + 1 is split where the mode and the thread choice allow
    // it.
    for (std::int64_t size : std::vector<std::int64_t>{17, 3 * kMiB + 1})
        for (std::int32_t mode : {kModeCbcEncrypt, kModeCbcDecrypt, kModeEcbDecrypt, kModeCtr})
            for (std::int32_t threading : {kSingleThread, kMultiThread}) {
                // Made and written again on each pass, because the run before has overwritten the
                // input.
                const Bytes content = RandomBytes(static_cast<std::size_t>(size), 3);
                WriteFile(input, content);
                Bench b;
                b.window.answers = {dialog::Answer::Ok};
                RunSpec s;
                s.mode = mode;
                s.threading = threading;
                RunThrough(b, s, input, input);
                ASSERT_EQ(b.window.messages.size(), 1u);  // the question alone
                // The dialog must have noticed that both names are the same file; the right bytes
                // alone would not show that.
                ASSERT_TRUE(b.dlg.m_inPlace);
                EXPECT_TRUE(ReadFile(input) == ExpectedOutput(ExpectationOf(s, b.dlg), content))
                    << Describe(s, size);
            }
}

TEST(Runners, CbcMacOfAnEmptyFileIsTheIv) {
    TempDir dir;
    const std::string input = dir.file("empty.bin");
    WriteFile(input, {});
    for (std::int32_t algorithm : {kAlgorithmAes, kAlgorithmCamellia}) {
        Bench b;
        RunSpec s;
        s.algorithm = algorithm;
        s.mode = kModeCbcMac;
        // An empty output name is accepted here, as the MAC goes to the result box and not to a
        // file.
        RunThrough(b, s, input, "");
        // With no blocks to chain, the start value comes out unchanged. The time is zero, so a
        // line saying it cannot be measured takes the place of the rate.
        EXPECT_EQ(b.result(),
                  "[CBC-MAC]\r\n実行時間:0.0000000[s]\r\n計測出来ません!\r\nCBC-MAC:"
                  "5D0B9E2A7C4F8136E3A0D5B8F2C6974E\r\n※ファイルアクセスは含みません。");
    }
}

TEST(Runners, ASecondNameOfTheInputAsOutputAsksBeforeOverwriting) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    const Bytes content = RandomBytes(4096, 21);
    WriteFile(input, content);
    const std::string hardLink = dir.file("hard.bin");
    const std::string symLink = dir.file("sym.bin");
    // Both names differ from the input as text but lead to the same file, so comparing the paths
    // as strings would not find the match.
    ASSERT_EQ(link(input.c_str(), hardLink.c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), symLink.c_str()), 0);
    for (const std::string& output : {hardLink, symLink})
        for (std::int32_t mode : {kModeCbcEncrypt, kModeCtr}) {
            Bench b;
            RunSpec s;
            s.mode = mode;
            RunThrough(b, s, input, output);  // the question is answered Cancel
            ASSERT_EQ(b.window.messages.size(), 1u) << output;
            EXPECT_EQ(b.window.messages[0].text, "元ファイルに上書きします！");
            EXPECT_EQ(b.window.messages[0].caption, "Warning");
            EXPECT_EQ(b.result(), "");
            // An output opened with truncation before the question would already have emptied the
            // input.
            EXPECT_EQ(ReadFile(input), content) << output;
        }
}

TEST(Runners, AFifoAsInputIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    // A blocking open for reading waits until a writer comes. None does here, so such an open
    // would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Bench b;
    RunThrough(b, RunSpec{}, fifo, dir.file("out.bin"));
    ASSERT_EQ(b.window.messages.size(), 1u);
    EXPECT_EQ(b.window.messages[0].text, "入力ファイルがオープンできません。");
    EXPECT_FALSE(fs::exists(dir.file("out.bin")));
}

TEST(Runners, AnOutputDeviceIsWrittenWithoutTruncation) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    WriteFile(input, RandomBytes(1000, 1));
    Bench b;
    // The device keeps nothing to compare, so the checks are that no message appears and that the
    // result box is filled.
    RunThrough(b, RunSpec{}, input, "/dev/null");
    EXPECT_TRUE(b.window.messages.empty());
    EXPECT_NE(b.result(), "");
}

TEST(Runners, AShortWriteFailsTheRunWithTheModesMessage) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    // Written before the limit is set, which would otherwise cut the input as well.
    WriteFile(input, RandomBytes(2 * kMiB, 1));
    // A file size limit makes writes past 1 MiB fail (EFBIG).
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process; ignored, it lets the write return an error that the
    // run can report.
    const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Just the soft limit is lowered, so it can be raised again afterwards without special rights.
    limited.rlim_cur = static_cast<rlim_t>(kMiB);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    for (std::int32_t mode : {kModeCbcEncrypt, kModeCtr}) {
        for (std::int32_t threading : {kSingleThread, kMultiThread}) {
            Bench b;
            RunSpec s;
            s.mode = mode;
            s.threading = threading;
            RunThrough(b, s, input, dir.file("out.bin"));
            ASSERT_EQ(b.window.messages.size(), 1u);
            EXPECT_EQ(b.window.messages[0].text, kFailure[mode]);
            EXPECT_EQ(b.result(), "");
        }
    }
    // The limit goes first, so that no write can meet it once the old signal handling is back.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
}

}  // namespace
