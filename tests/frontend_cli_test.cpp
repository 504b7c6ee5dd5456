// cipherbench-cli as a process: exit status, standard output and standard
// error for successful runs, every kind of refusal, and the overwrite
// question with and without --yes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "engine_names.h"
#include "frontend_fixture.h"
#include "hex_text.h"

namespace {

using namespace cipherbench;
using namespace frontend_testing;

// The status stays -1 unless the command ended by a normal exit, so it cannot be mistaken for a
// real exit status.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any text, since popen hands the command to a shell. Nothing is special
// inside single quotes except the quote itself, which has to close the word, add an escaped quote
// and open it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted.append("'\\''");
        else
            quoted.push_back(c);
    }
    quoted.push_back('\'');
    return quoted;
}

// Runs the program with standard input from /dev/null (no terminal).
Outcome RunProgram(const TempDir& dir, const std::string& program,
                   const std::vector<std::string>& args) {
    std::string command = Quote(program);
    for (const std::string& arg : args) {
        command.push_back(' ');
        command.append(Quote(arg));
    }
    // The pipe carries standard output alone, so standard error goes to a file. Each run in the
    // same directory overwrites that file, which is why its text is copied into the outcome.
    const std::string errFile = dir.file("stderr.txt");
    // With /dev/null as input, a question from the program meets end of file at once instead of
    // waiting for an answer.
    command.append(" </dev/null 2>");
    command.append(Quote(errFile));
    Outcome outcome;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, got);
    // Called after the pipe is read to its end, so a long output cannot leave the program blocked
    // on a full pipe. It also waits for the command to finish, so the error file is complete when
    // it is read below.
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const Bytes err = ReadFile(errFile);
    outcome.err.assign(err.begin(), err.end());
    return outcome;
}

Outcome RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    return RunProgram(dir, CIPHERBENCH_CLI, args);
}

// The count is in bytes, two digits each. The buffer starts as zeros, which the key test relies on
// when it passes 40 digits for 32 bytes.
Bytes DefaultKeyBytes(std::string_view text, std::size_t count) {
    Bytes bytes(count);
    HexTextToBytes(bytes.data(), text, count);
    return bytes;
}

// The directory is declared first because the two paths are built from it during initialisation.
// The 1000 bytes are 62 blocks of 16 and 8 bytes over, so the runs also meet a partial last block.
// GoogleTest makes a new fixture for each test, so an overwritten input does not reach the next
// one.
struct CliFixture : ::testing::Test {
    TempDir dir;
    std::string input = dir.file("in.bin");
    std::string output = dir.file("out.bin");
    Bytes content = RandomBytes(1000, 17);
    void SetUp() override { WriteFile(input, content); }
};

TEST_F(CliFixture, RefusalsGiveTheirMessageAndANonZeroStatus) {
    // One byte short of a 16-byte block, for the row in which ECB encryption must refuse the file.
    WriteFile(dir.file("small.bin"), RandomBytes(15, 1));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // Status 2 stands for a command line or field value that is refused, status 1 for a run that
    // fails on its files. A row with a text must match standard error exactly; one with an empty
    // text needs just the program's own prefix in it. The limits are passed by one where they are
    // short: 9 digits for a nonce of 8, and 65 for a key of 64.
    const Case cases[] = {
        // Missing names are usage errors, in plain words.
        {{"-o", output},
         2,
         "cipherbench-cli: no input file: name the file to process with -i FILE\n"
         "Try 'cipherbench-cli --help'.\n"},
        {{"-i", dir.file("missing"), "-o", output}, 1, "Error: 入力ファイルがありません。\n"},
        {{"-i", input},
         2,
         "cipherbench-cli: no output file: name the file to write with -o FILE (only cbc-mac "
         "needs none)\nTry 'cipherbench-cli --help'.\n"},
        // Bad field values are usage errors.
        {{"-i", input, "-o", output, "--iv", "12G4"},
         2,
         "Error: 設定データが不正です。(0-9,A-F)\n"},
        {{"-i", input, "-o", output, "--key", "00 11"},
         2,
         "Error: 設定データが不正です。(0-9,A-F)\n"},
        {{"-i", input, "-o", output, "--nonce", "123456789"},
         2,
         "Cipherbench: Enter no more than 8 characters.\n"},
        // A name the system could not take is refused whole, not cut.
        {{"-i", input, "-o", dir.file(std::string(4090, 'x') + "/" + std::string(10, 'y'))},
         2,
         "Cipherbench: Enter no more than 4096 characters.\n"},
        // One it can take as a string but not as a file is the system's
        // refusal, with its cause.
        {{"-i", input, "-o", dir.file(std::string(300, 'x') + "/" + std::string(10, 'y'))},
         1,
         "Error: 出力ファイルがオープンできません。 (File name too long)\n"},
        {{"-i", dir.file("small.bin"), "-o", output, "-m", "ecb-encrypt"},
         1,
         "Error: ファイルサイズが小さ過ぎてECB暗号化できません。\n"},
        {{"-i", input, "-o", output, "--key", std::string(65, '0')}, 2, ""},
        {{"-i", input, "-o", output, "--mode", "ofb"}, 2, ""},
        {{"-i", input, "-o", output, "--threads", "3"}, 2, ""},
        {{"-i", input, "-o", output, "--frobnicate"}, 2, ""},
        {{"-i", input, "-o", output, "--iv"}, 2, ""},
        {{"-i", input, "-o", output, "extra"}, 2, ""},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCli(dir, c.args);
        std::string all;
        for (const auto& a : c.args) all += a + " ";
        EXPECT_EQ(o.status, c.status) << all << "\n" << o.err;
        // A refused run must leave standard output empty, so that a script reading it never takes
        // a message for a result.
        EXPECT_EQ(o.out, "") << all;
        if (!c.err.empty())
            EXPECT_EQ(o.err, c.err) << all;
        else
            EXPECT_NE(o.err.find("cipherbench-cli: "), std::string::npos) << all;
    }
}

TEST_F(CliFixture, ARunPrintsTheResultTextAndWritesTheOutput) {
    const Outcome o = RunCli(dir, {"-i", input, "-o", output, "--mode", "ctr", "-t", "2"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The time itself varies from run to run, so just the text around it is compared.
    EXPECT_EQ(o.out.rfind("[CTR暗号化/復号化]\n実行時間:", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("[s]\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n※ファイルアクセスは含みません。\n"), std::string::npos) << o.out;
    // The command gives no key, ivec or nonce, so the expected output is worked out from the
    // default texts.
    const Bytes key = DefaultKeyBytes(kDefaultKeyText1, 16);
    const Bytes ivec = DefaultKeyBytes(kDefaultCtrIvecText, 8);
    const Bytes nonce = DefaultKeyBytes(kDefaultCtrNonceText, 4);
    // The expectation holds plain pointers into the byte vectors, so these must live, and keep
    // their size, until ExpectedOutput has run.
    Expectation e;
    e.mode = kModeCtr;
    e.key = key.data();
    e.ivec = ivec.data();
    e.nonce = nonce.data();
    EXPECT_TRUE(ReadFile(output) == ExpectedOutput(e, content));
}

TEST_F(CliFixture, KeyOptionsAndShortFieldsAreReadAsTheDialogReadsThem) {
    // The whole key is completed on the right, as a byte string; a short
    // field is completed on the left, as on leaving it in the dialog.
    const std::string digits40 = "00112233445566778899AABBCCDDEEFF01020304";
    // The 40 digits fill the first 20 bytes, and the last 12 of the 256-bit key stay zero.
    Bytes key = DefaultKeyBytes(digits40, 32);
    const Bytes ivec = DefaultKeyBytes(kDefaultCtrIvecText, 8);
    // The three digits abc are completed on the left to 00000ABC, the opposite side from the whole
    // key.
    const Bytes nonce = {0x00, 0x00, 0x0A, 0xBC};
    Outcome o = RunCli(dir, {"-i", input, "-o", output, "-m", "ctr", "-k", "256", "--key", digits40,
                             "--nonce", "abc"});
    ASSERT_EQ(o.status, 0) << o.err;
    Expectation e;
    e.mode = kModeCtr;
    e.keySize = kKey256;
    e.key = key.data();
    e.ivec = ivec.data();
    e.nonce = nonce.data();
    EXPECT_TRUE(ReadFile(output) == ExpectedOutput(e, content));

    // Fields one by one: key text 2 "1" reads as 0000000000000001.
    o = RunCli(dir, {"-i", input, "-o", output, "-m", "ecb-encrypt", "-k", "192", "-p", "x86",
                     "--key1", "FF", "--key2", "1"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The first field covers bytes 0 to 15 and the second bytes 16 to 23. Both are completed on
    // the left, so FF lands in byte 15 and 1 in byte 23. A 192-bit key ends there, and the
    // remaining bytes stay zero.
    key.assign(32, 0);
    key[15] = 0xFF;
    key[23] = 0x01;
    // Starts from fresh defaults so that the ivec and nonce of the CTR run do not carry over. The
    // key pointer is then set again.
    e = Expectation{};
    e.mode = kModeEcbEncrypt;
    e.keySize = kKey192;
    e.selector = 0;
    e.key = key.data();
    EXPECT_TRUE(ReadFile(output) == ExpectedOutput(e, content));
}

TEST_F(CliFixture, CbcMacPrintsTheMac) {
    // No output file is named, as this mode prints its result. The short --iv is completed on the
    // left to 32 digits, so its last byte is 01.
    const Outcome o = RunCli(dir, {"-i", input, "-m", "cbc-mac", "-a", "camellia", "-k", "256",
                                   "--key", std::string(64, 'a'), "--iv", "01"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Bytes key(32, 0xAA);
    const Bytes iv = DefaultKeyBytes("00000000000000000000000000000001", 16);
    Expectation e;
    e.algorithm = kAlgorithmCamellia;
    e.mode = kModeCbcMac;
    e.keySize = kKey256;
    e.key = key.data();
    e.iv = iv.data();
    // The line breaks on both sides make the match cover the whole line, so a longer or cut MAC
    // fails.
    EXPECT_NE(o.out.find("\nCBC-MAC:" + Hex(ExpectedOutput(e, content)) + "\n"), std::string::npos)
        << o.out;
}

TEST_F(CliFixture, OverwriteIsDeclinedWithoutATerminalAndAcceptedWithYes) {
    // Input and output are the same file, which raises the overwrite question. Without an answer
    // the run must end with status 1 and leave the file as it was.
    Outcome o = RunCli(dir, {"-i", input, "-o", input, "-m", "ctr"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.rfind("Warning: 元ファイルに上書きします！\n", 0), 0u) << o.err;
    EXPECT_EQ(ReadFile(input), content);

    o = RunCli(dir, {"-i", input, "-o", input, "-m", "ctr", "--yes"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(ReadFile(input), content);
    // Depends on the run before it: the file now holds the encrypted bytes, and the same key
    // stream applied again restores them. The two runs also cover both spellings of the option.
    o = RunCli(dir, {"-i", input, "-o", input, "-m", "ctr", "-y"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(ReadFile(input), content) << "CTR twice gives the input back";
}

TEST_F(CliFixture, HelpExplainsEveryOption) {
    const Outcome o = RunCli(dir, {"--help"});
    EXPECT_EQ(o.status, 0);
    // The equals sign in --key= matters: without it, the text would also be found in --key-size or
    // --key1.
    for (const char* option : {"--algorithm", "--mode",   "--key-size", "--processing", "--threads",
                               "--key=",      "--key1",   "--key2",     "--key3",       "--iv",
                               "--ivec",      "--nonce",  "--input",    "--output",     "--yes",
                               "--verbose",   "--format", "--sweep",    "--size",       "--repeat",
                               "--help"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

// --verbose names on standard error the engine that the library's dispatch
// picks for the run on this processor; without it nothing is added.
TEST_F(CliFixture, VerboseNamesTheEngineOfTheRun) {
    // Probed in the test process, which runs on the same machine as the program, so both should
    // see the same processor features.
    const blockforge::CpuFeatures here = blockforge::probeCpuFeatures();
    // The first and last rows depend on the processor and ask the library for the name. The x86
    // row expects a fixed name, whatever the processor offers.
    const struct {
        std::vector<std::string> args;
        std::string engine;
    } cases[] = {
        {{}, blockforge::aesEngineName(5, here)},
        {{"--processing", "x86"}, "aes-table"},
        {{"--algorithm", "camellia"}, blockforge::camelliaEngineName(here)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--verbose", "-m", "ctr", "-i", input, "-o", output};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = RunCli(dir, args);
        EXPECT_EQ(o.status, 0) << o.err;
        // The line break after the name keeps a longer engine name that merely begins the same way
        // from matching.
        EXPECT_NE(o.err.find("engine " + c.engine + "\n"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.find("engine"), std::string::npos) << "the result text stays as it is";
    }
    const Outcome quiet = RunCli(dir, {"-m", "ctr", "-i", input, "-o", output});
    EXPECT_EQ(quiet.err.find("engine"), std::string::npos) << quiet.err;
}

// Uses a directory of its own with a copy of the program, so that what lies beside it can be
// changed in three steps: no library, one with too few exports, then the real one. The steps build
// on each other and must keep this order.
TEST(CliLoading, NeedsTheLibraryBesideItWithEveryExport) {
    TempDir dir;
    const fs::path program = dir.path() / "cipherbench-cli";
    // Takes the real library's file name, since the loader searches by name. The partial library
    // is copied under it too, or it would not be found.
    const fs::path library = dir.path() / fs::path(BLOCKFORGE_LIBRARY).filename();
    fs::copy_file(CIPHERBENCH_CLI, program);
    // Without the library (and none in the system folders) nothing runs.
    Outcome o = RunProgram(dir, program.string(), {"--help"});
    // Success here means the loader found a library elsewhere, so the steps that follow could not
    // show what they are meant to.
    if (o.status == 0) GTEST_SKIP() << "a Blockforge library is installed in the system folders";
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(library.filename().string()), std::string::npos) << o.err;
    // A library lacking exports stops the program before main.
    fs::copy_file(PARTIAL_LIBRARY, library);
    o = RunProgram(dir, program.string(), {"--help"});
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(o.out, "");
    // This is the loader's own message. It tells a library that was found but lacks a symbol from
    // one that was not found at all.
    EXPECT_NE(o.err.find("undefined symbol"), std::string::npos) << o.err;
    // The real library beside it.
    fs::copy_file(BLOCKFORGE_LIBRARY, library, fs::copy_options::overwrite_existing);
    // The same program and arguments now succeed, so the earlier failures came from the library
    // and not from the copied program.
    o = RunProgram(dir, program.string(), {"--help"});
    EXPECT_EQ(o.status, 0) << o.err;
}

}  // namespace
