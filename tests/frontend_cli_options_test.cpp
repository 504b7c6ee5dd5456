// The command-line parser of cipherbench-cli without a process: sizes,
// the sweep's rules, and what each outcome carries; and the progress
// line's text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/progress_line.h"
#include "control_ids.h"

namespace {

using namespace cipherbench;
using namespace cipherbench::cli;

// The expected value is an optional so that a size of 0, which is accepted, differs from a refused
// text. The last three rows walk the 64-bit edge: 2^64 - 1 is kept, while one more is refused
// whether it comes from the digits alone or from the multiplier, as 17179869184 is 2^34 and G adds
// another 2^30.
TEST(ParseSize, BytesAndBinaryMultiples) {
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases = {
        {"0", 0},
        {"4096", 4096},
        {"64K", 64 * 1024},
        {"64k", 64 * 1024},
        {"256M", 256ull << 20},
        {"1G", 1ull << 30},
        {"", std::nullopt},
        {"M", std::nullopt},
        {"1.5G", std::nullopt},
        {"12Q", std::nullopt},
        {"1KB", std::nullopt},
        {"-1", std::nullopt},
        {" 1", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},  // one past 2^64 - 1
        {"17179869184G", std::nullopt},          // 2^64 bytes
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(ParseSize(text), expected) << text;
}

// Puts a program name in front, since the parser expects an argv-like list whose first entry is
// not an option. The list is taken by value, so inserting leaves the caller's case row unchanged
// for the failure text.
ParsedCommandLine Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "cipherbench-cli");
    return ParseCommandLine(arguments);
}

// Rows with a choice that the sweep makes itself must be refused, and so must an input file
// together with --size. The size limits are tried on both sides: 0xFFFFFFFF blocks of 16 bytes are
// 68719476720 bytes, which is accepted, and one byte more is refused. The last two rows leave the
// sweep out and must be refused too.
TEST(ParseCommandLine, SweepTakesItsOwnOptionsOnly) {
    struct Case {
        std::vector<std::string> arguments;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {{"--sweep"}, true},
        {{"-s", "--size=64K", "-f", "json"}, true},
        {{"--sweep", "-i", "in.bin", "--processing", "x86", "--key", "00"}, true},
        {{"--sweep", "--iv", "01", "--ivec", "02", "--nonce", "03"}, true},
        {{"--sweep", "-a", "aes"}, false},
        {{"--sweep", "--mode=ctr"}, false},
        {{"--sweep", "-k", "128"}, false},
        {{"--sweep", "-t", "1"}, false},
        {{"--sweep", "-o", "out.bin"}, false},
        {{"--sweep", "-y"}, false},
        {{"--sweep", "-i", "in.bin", "--size", "1M"}, false},
        {{"--sweep", "--size", "15"}, false},
        {{"--sweep", "--size", "65G"}, false},
        // What CTR can take: 0xFFFFFFFF blocks, 64 GiB less 16 bytes.
        {{"--sweep", "--size", "64G"}, false},
        {{"--sweep", "--size", "68719476721"}, false},
        {{"--sweep", "--size", "68719476720"}, true},
        // A sweep runs every key size, each with the key's leading bytes.
        {{"--sweep", "--key", std::string(64, '1')}, true},
        {{"--size", "1M", "-i", "in.bin"}, false},
        {{"-i", "in.bin", "-f", "xml"}, false},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        std::string joined;
        // The joined arguments serve just to name the failing row, as the loop goes on after a
        // failed expectation.
        for (const std::string& a : c.arguments) joined += a + " ";
        // Kind and error text are checked separately, so a refusal without a message fails, and so
        // does an accepted line that carries one.
        EXPECT_EQ(parsed.kind == ParsedCommandLine::Kind::Run, c.accepted) << joined;
        EXPECT_EQ(parsed.error.empty(), c.accepted) << joined;
    }
}

// A run names its files; a key is never longer than the key size.
TEST(ParseCommandLine, RunsNeedTheirFilesAndAKeyThatFits) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;  // a piece of it; empty: accepted
    };
    // A key has one hex digit for every 4 bits, so 128, 192 and 256 bits take 32, 48 and 64
    // digits. The hint must name the smallest size that fits: 33 digits lead to 192, 64 digits to
    // 256. In the last row --key comes before -k 256, so the length can be judged only after the
    // whole line is read. An empty file name counts as a missing one.
    const std::vector<Case> cases = {
        {{"-o", "out.bin"}, "no input file"},
        {{"-i", "", "-o", "out.bin"}, "no input file"},
        {{"-i", "in.bin"}, "no output file"},
        {{"-i", "in.bin", "-o", ""}, "no output file"},
        {{"-i", "in.bin", "-m", "cbc-mac"}, ""},
        {{"-i", "in.bin", "-o", "o", "--key", std::string(32, '1')}, ""},
        {{"-i", "in.bin", "-o", "o", "--key", std::string(33, '1')},
         "--key has 33 digits, more than the 32 of a 128-bit key; give --key-size 192"},
        {{"-i", "in.bin", "-o", "o", "--key", std::string(64, '1')},
         "more than the 32 of a 128-bit key; give --key-size 256"},
        {{"-i", "in.bin", "-o", "o", "-k", "192", "--key", std::string(48, '1')}, ""},
        {{"-i", "in.bin", "-o", "o", "-k", "192", "--key", std::string(49, '1')},
         "more than the 48 of a 192-bit key"},
        {{"-i", "in.bin", "-o", "o", "--key", std::string(64, '1'), "-k", "256"}, ""},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        // The accepted rows need their own branch: an empty piece is found in every string, so the
        // search below would prove nothing for them.
        if (c.error.empty()) {
            EXPECT_EQ(parsed.kind, ParsedCommandLine::Kind::Run) << joined << parsed.error;
        } else {
            EXPECT_EQ(parsed.kind, ParsedCommandLine::Kind::UsageError) << joined;
            // Looks for a piece of the message, so its other wording may change without breaking
            // the test.
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << joined << parsed.error;
        }
    }
}

// --repeat takes a plain count of runs from 1 to kMaxRepeat, for one run
// and for a sweep alike; anything else is refused, never read in part.
TEST(ParseCommandLine, RepeatTakesACountOfRuns) {
    struct Case {
        std::vector<std::string> arguments;
        // Zero can mark a refusal because a count of 0 is itself refused and so never is a value
        // to expect.
        int repeat;  // 0: refused
    };
    const std::vector<std::string> run = {"-i", "in.bin", "-o", "o"};
    // Works on its own copy of the arguments, so the shared run list stays the same from row to
    // row.
    const auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // The first row fixes the default of one run. 18446744073709551617 is 2^64 + 1, which would
    // wrap to an acceptable 1 if overflow went unnoticed. Leading zeros are allowed, but signs,
    // blanks, fractions and the K suffix that --size knows are not.
    const std::vector<Case> cases = {
        {run, 1},
        {with(run, {"--repeat", "1"}), 1},
        {with(run, {"--repeat=5"}), 5},
        {with(run, {"--repeat", "1000"}), 1000},
        {with(run, {"--repeat", "0007"}), 7},
        {{"--sweep", "--size", "1M", "--repeat", "3"}, 3},
        {with(run, {"--repeat", "0"}), 0},
        {with(run, {"--repeat", "-3"}), 0},
        {with(run, {"--repeat", "+3"}), 0},
        {with(run, {"--repeat", "1001"}), 0},
        {with(run, {"--repeat", "18446744073709551617"}), 0},
        {with(run, {"--repeat", "99999999999999999999999"}), 0},
        {with(run, {"--repeat", "three"}), 0},
        {with(run, {"--repeat", "3K"}), 0},
        {with(run, {"--repeat", "3.5"}), 0},
        {with(run, {"--repeat", " 3"}), 0},
        {with(run, {"--repeat", ""}), 0},
        {with(run, {"--repeat"}), 0},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.arguments);
        std::string joined;
        for (const std::string& a : c.arguments) joined += a + " ";
        if (c.repeat == 0) {
            EXPECT_EQ(parsed.kind, ParsedCommandLine::Kind::UsageError) << joined;
            // The message must name the option, so a line refused for some other cause does not
            // pass as a refused count.
            EXPECT_NE(parsed.error.find("--repeat"), std::string::npos) << joined << parsed.error;
        } else {
            // An assertion rather than an expectation, because the options are read next and mean
            // little when the line was refused.
            ASSERT_EQ(parsed.kind, ParsedCommandLine::Kind::Run) << joined << parsed.error;
            EXPECT_EQ(parsed.options.repeat, c.repeat) << joined;
        }
    }
}

// Gives values that differ from the defaults where possible, so that a dropped option shows.
TEST(ParseCommandLine, CarriesEveryChoice) {
    const ParsedCommandLine parsed =
        Parse({"-a", "camellia", "-m", "ecb-decrypt", "-k", "256", "-t", "2", "-f", "csv",
               "--key=0123", "-i", "in", "-o", "out", "-y", "-v"});
    ASSERT_EQ(parsed.kind, ParsedCommandLine::Kind::Run) << parsed.error;
    const Options& o = parsed.options;
    EXPECT_EQ(o.algorithm, kAlgorithmCamellia);
    EXPECT_EQ(o.mode, kModeEcbDecrypt);
    EXPECT_EQ(o.keySize, kKey256);
    EXPECT_EQ(o.threading, kMultiThread);
    EXPECT_EQ(o.format, OutputFormat::Csv);
    // The four digits given are completed on the right with 28 zeros to the 32 digits of the first
    // key field. If the field were absent, at() would throw and fail the test.
    EXPECT_EQ(o.hexFields.at(ctl::kKeyText1), "01230000000000000000000000000000");
    EXPECT_EQ(o.input, "in");
    EXPECT_EQ(o.output, "out");
    EXPECT_TRUE(o.yes);
    EXPECT_TRUE(o.verbose);
    EXPECT_FALSE(o.sweep);
    // A second parse starts afresh (getopt keeps global state).
    EXPECT_EQ(Parse({"-h"}).kind, ParsedCommandLine::Kind::Help);
    // An empty line names no input file and is no valid run, so only the algorithm is compared. It
    // must be the default again, not the camellia of the first parse.
    EXPECT_EQ(Parse({}).options.algorithm, kAlgorithmAes);
}

TEST(ProgressLine, TextGivesDoneTotalRateAndTimeLeft) {
    // Sizes are binary but the rate is decimal: 64 MiB in 2 s is 33554432 bytes a second, shown as
    // 33.6 MB/s. The remaining 192 MiB at that pace take 6 s.
    EXPECT_EQ(ProgressLine::Text(64ull << 20, 256ull << 20, 2.0, "aes ctr 128"),
              "aes ctr 128: 64.0 MiB of 256.0 MiB, 33.6 MB/s, 0:06 left");
    // Sizes of this order change to GiB with two decimals, and an empty label takes its colon and
    // blank with it.
    EXPECT_EQ(ProgressLine::Text(3ull << 30, 6ull << 30, 10.0, ""),
              "3.00 GiB of 6.00 GiB, 322.1 MB/s, 0:10 left");
    // Nothing done in no time must not divide by zero: the rate is shown as 0.0 and the time left
    // is omitted.
    EXPECT_EQ(ProgressLine::Text(0, 1 << 20, 0.0, ""), "0.0 MiB of 1.0 MiB, 0.0 MB/s");
}

// The line never wraps: it loses its label first, then its end, and leaves
// the terminal's last column free.
TEST(ProgressLine, FitsTheTerminal) {
    const std::string label = "camellia ecb-decrypt 256 x2";
    const std::string text = ProgressLine::Text(128ull << 20, 300ull << 20, 3.0, label);
    struct Case {
        int columns;
        std::string expected;
    };
    // The label has 27 characters and the whole text 73, so 74 columns hold it with the last one
    // free. At 73 columns the label goes, with its colon and blank, hence the + 2, and 44
    // characters remain. These fit in 60 columns, but 40 columns leave room for 39, which cuts off
    // " left". One column leaves room for nothing.
    const Case cases[] = {
        {0, text},    // width unknown
        {200, text},  // room enough
        {static_cast<int>(text.size()) + 1, text},
        {static_cast<int>(text.size()), text.substr(label.size() + 2)},
        {60, "128.0 MiB of 300.0 MiB, 44.7 MB/s, 0:04 left"},
        {40, "128.0 MiB of 300.0 MiB, 44.7 MB/s, 0:04"},
        {1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLine::Fit(text, label, c.columns), c.expected) << c.columns;
}

}  // namespace
