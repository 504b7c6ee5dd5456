// The command line of cipherbench-cli: what the options ask for, parsed
// without side effects (no output, no exit), so the program decides what
// to print and tests and fuzzing can parse any argument list.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_settings.h"

namespace cipherbench::cli {

enum class OutputFormat { Text, Json, Csv };

struct Options {
    std::int32_t algorithm = kAlgorithmAes;
    std::int32_t mode = kModeCbcEncrypt;
    std::int32_t keySize = kKey128;
    std::int32_t processing = kProcessingAuto;
    std::int32_t threading = kSingleThread;
    std::map<int, std::string> hexFields;  // control id -> text
    std::optional<std::string> input;
    std::optional<std::string> output;
    bool yes = false;
    bool verbose = false;  // name the library's engine on standard error
    OutputFormat format = OutputFormat::Text;
    bool sweep = false;
    std::optional<std::uint64_t> sampleBytes;  // --size, for a sweep without --input
    int repeat = 1;                            // timed runs of the job (of each job of a sweep)
};

// --repeat takes 1 to this many runs: enough for a stable median, few
// enough that a typing slip does not start a run of hours.
inline constexpr int kMaxRepeat = 1000;

inline constexpr std::uint64_t kDefaultSampleBytes = 256ull << 20;
inline constexpr std::uint64_t kMinSampleBytes = 16;
// What every mode can take: CTR's 32-bit block counter starts at 1 and may
// not wrap, so at most 0xFFFFFFFF blocks, 64 GiB less 16 bytes.
inline constexpr std::uint64_t kMaxSampleBytes = 0xFFFFFFFFull * 16;

// The outcome of parsing: options to run, the help to show, or a usage
// error with its message.
struct ParsedCommandLine {
    enum class Kind { Run, Help, UsageError } kind = Kind::Run;
    Options options;
    std::string error;
};

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// A size such as 4096, 64K, 256M, 1G (binary multiples), or nothing.
std::optional<std::uint64_t> ParseSize(std::string_view text);

std::string_view HelpText();

}  // namespace cipherbench::cli
