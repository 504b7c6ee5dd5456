#include "cli/cli_options.h"

#include <getopt.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "control_ids.h"
#include "hex_text.h"
#include "text/utf8.h"

namespace cipherbench::cli {

namespace {

// The passages of the help that differ between systems: where the sweep's
// folder is made, what asks a run to end, and the statuses it ends with.
#ifdef _WIN32
constexpr std::string_view kHelpSweepFolder =
    R"(                         The folder is made in %TEMP% (the folder of
                         %TMP%, else of %TEMP%) and named after the
                         process, so a later sweep removes one left by a
                         sweep whose process is gone. A given input must be
                         a regular file.
)";
constexpr std::string_view kHelpEndRequests =
    R"(A run that fails or is interrupted (by Ctrl+C, Ctrl+Break, or the console
window being closed) removes the output file it was writing. A run in place
is finished before the program honours such a request, so the input file is
never left half-processed (the program says so at once); if a run in place
fails, the message says how many bytes at the start of the file were
processed. A Ctrl+C that was ignored when the program started (start /b)
stays ignored. With an output that is standard output itself (the file that
standard output is redirected to) the result text goes to standard error, so
the data stays clean.
)";
constexpr std::string_view kHelpSignalStatuses =
    " (130 for\nCtrl+C, 149 for Ctrl+Break, 143 for a closed console window)";
#else
constexpr std::string_view kHelpSweepFolder =
    R"(                         The folder is made in $TMPDIR (/tmp when it is
                         unset or empty) and named after the process, so a
                         later sweep removes one left by a sweep whose
                         process is gone. A given input must be a regular
                         file.
)";
constexpr std::string_view kHelpEndRequests =
    R"(A run that fails or is interrupted (by SIGINT, SIGTERM, SIGHUP or any
other signal that ends a program and can be caught) removes the output file
it was writing. A run in place is finished before the program honours such
a signal, so the input file is never left half-processed (the program says
so at once); if a run in place fails, the message says how many bytes at
the start of the file were processed. A signal that was ignored when the
program started (nohup, a background job of a script) stays ignored. With an output that is standard output itself (such
as -o /dev/stdout) the result text goes to standard error, so the data
stays clean.
)";
constexpr std::string_view kHelpSignalStatuses = "";
#endif

constexpr std::string_view kHelpOptions =
    R"help(Usage: cipherbench-cli [OPTION]... -i INPUT [-o OUTPUT]
       cipherbench-cli --sweep [OPTION]... [-i INPUT | --size=SIZE]

Encrypts, decrypts or MACs one whole file with Blockforge and reports the
time spent inside the library and the throughput. The options mirror the
Cipherbench dialog; each defaults to the dialog's default.

  -a, --algorithm=NAME   aes (default) or camellia
  -m, --mode=MODE        cbc-encrypt (default), cbc-decrypt, cbc-mac,
                         ecb-encrypt, ecb-decrypt or ctr (encrypts and
                         decrypts)
  -k, --key-size=BITS    128 (default), 192 or 256
  -p, --processing=HOW   AES engine choice: auto (default), x86 (the table
                         engine) or aes-ni (needs a processor with AES-NI)
  -t, --threads=N        1 (default) or 2: with 2, CBC decryption, ECB and
                         CTR split every chunk of more than 1 MiB between
                         two threads (ECB encryption only for files over
                         64 MiB); CBC encryption and CBC-MAC ignore it
      --key=HEX          the whole key, byte 0 first: up to 32, 48 or 64
                         hexadecimal digits for a 128-, 192- or 256-bit key
                         (--key-size); a longer key is refused, never cut
                         (a sweep takes up to 64 and each key size uses its
                         leading bytes). A shorter key is completed with
                         zeros on the right. Fills the three key fields
                         below.
      --key1=HEX         key bytes 0-15, up to 32 digits
      --key2=HEX         key bytes 16-23, up to 16 digits (192/256-bit keys)
      --key3=HEX         key bytes 24-31, up to 16 digits (256-bit keys)
      --iv=HEX           CBC IV and CBC-MAC start, up to 32 digits
      --ivec=HEX         CTR ivec, up to 16 digits
      --nonce=HEX        CTR nonce, up to 8 digits
  -i, --input=FILE       the file to process
  -o, --output=FILE      the file to write (not used by cbc-mac); naming the
                         input file itself processes it in place after a
                         confirmation
  -y, --yes              confirm processing in place without asking
  -v, --verbose          name the library's engine for the run on standard
                         error
  -f, --format=FORMAT    text (default: the dialog's result text, or a
                         table for --sweep), json (one object per run; an
                         array of them for --sweep) or csv (a header line,
                         then one row per run)
  -s, --sweep            run every algorithm, mode and key size, with 1 and
                         2 threads where the mode can use two, over one
                         input: the file of --input, or a generated sample
                         of --size in a temporary folder that is removed
                         afterwards. The outputs go to that folder too.
)help";

constexpr std::string_view kHelpSweepOptions =
    R"help(                         Takes --processing and the key and IV fields;
                         not --algorithm, --mode, --key-size, --threads,
                         --output or --yes.
      --repeat=N         time the job N times (1 to 1000, default 1) and
                         report the median library time and rate with the
                         spread (the fastest and the slowest run); every
                         run reads the input and writes the output afresh.
                         Refused with an output that is the input file (a
                         run in place would transform the data again) or
                         standard output. With --sweep every combination
                         runs N times.
      --size=SIZE        size of the generated sample of --sweep, in bytes
                         or with K, M or G (KiB, MiB, GiB); default 256M,
                         at least 16 bytes and at most 68719476720 (64 GiB
                         less 16 bytes: CTR's 32-bit block counter starts at
                         1 and may not wrap). The temporary folder needs
                         room for the sample and one output; a sweep that
                         lacks it stops before writing anything.
  -h, --help             show this help and exit

A field given with fewer digits than its length is completed with zeros on
the left, as the dialog does when the field loses the focus (so it keeps its
value as a number). A character other than 0-9, a-f, A-F is refused.
The counter block of CTR is nonce || ivec || a 32-bit big-endian block
counter that starts at 1.

An output name that reaches the input file (the same name, a link to it, a
path through links) means processing in place. Without a terminal and
without --yes the question whether to overwrite the input file is declined.

)help";

constexpr std::string_view kHelpRuns = R"help(
Every timed run starts warm: before the clock starts, the program touches
the pages of its working buffer and makes the run's own library call (same
engine, mode and key) on a scratch buffer of its own, so the first run of a
process measures what later ones do. The user's data is processed once per
run, and only the library calls are timed.

JSON fields: algorithm, mode, key_bits, processing (AES: auto, x86 or
aes-ni; null for Camellia), engine (the library's engine for the run),
threads (those the mode can use: 1 for CBC encryption and CBC-MAC), bytes,
library_seconds, rate_mbps and rate_mb_per_s (from the library time; null
when it is too short to measure), wall_seconds (the whole run with its
file access), runs (--repeat), library_seconds_min and library_seconds_max
(the fastest and the slowest run), rate_mb_per_s_min and rate_mb_per_s_max
(their rates; null when too short to measure), mac (CBC-MAC only,
hexadecimal), input and output (null for CBC-MAC). With --repeat,
library_seconds, wall_seconds and the rates are the medians of the runs.
In a sweep the input is the given file or "(generated sample)" and the
output is null (the outputs went to the temporary folder); a run of a sweep
that failed is listed too, with its message in the field error (only then
present in JSON; empty in CSV otherwise). CSV has the same columns in
the order wall_seconds, mac, input, output, error, then runs and the four
of the spread, so that the columns before runs stay where they were.

A run or sweep that takes more than a second shows a progress line on
standard error when standard error is a terminal (the environment variable
CIPHERBENCH_PROGRESS_DELAY_MS changes that delay).

Exit status: 0 when the run (every run of a sweep) succeeded and its
report was written, 1 when it failed or was declined, or standard output
could not be written (the reason, with the system's cause where there is
one, is on standard error), 2 on a usage error (including a missing --input
or --output, a field value that is not hexadecimal or is too long, and a key
longer than the key size), 128+N when signal N ended the program)help";

// A usage error found while parsing; carries the message to the caller.
struct UsageProblem {
    std::string message;
};

std::int32_t Choice(const char* option, std::string_view value,
                    std::initializer_list<std::pair<std::string_view, std::int32_t>> choices) {
    for (const auto& [name, position] : choices)
        if (value == name) return position;
    throw UsageProblem{std::string("invalid value '") + std::string(value) + "' for --" + option};
}

// The whole key, split over the three key fields (32, 16, 16 digits).
void SplitKey(std::string_view key, Options& options) {
    const std::size_t total = kKeyText1Digits + kKeyText2Digits + kKeyText3Digits;
    if (text::CharacterCount(key) > total)
        throw UsageProblem{"--key takes at most 64 hexadecimal digits"};
    std::string digits(key);
    if (!FirstInvalidHexCharacter(digits)) digits.resize(total, '0');
    // An invalid key keeps its length, so its field check reports it.
    options.hexFields[ctl::kKeyText1] = digits.substr(0, kKeyText1Digits);
    options.hexFields[ctl::kKeyText2] =
        digits.size() > kKeyText1Digits ? digits.substr(kKeyText1Digits, kKeyText2Digits) : "";
    options.hexFields[ctl::kKeyText3] = digits.size() > kKeyText1Digits + kKeyText2Digits
                                            ? digits.substr(kKeyText1Digits + kKeyText2Digits)
                                            : "";
}

// Options that choose one run, which a sweep chooses itself.
constexpr const char* kSingleRunOptions[] = {"algorithm", "mode",   "key-size",
                                             "threads",   "output", "yes"};

Options Parse(std::vector<char*>& argv, bool& help) {
    enum { kKey = 256, kKey1, kKey2, kKey3, kIv, kIvec, kNonce, kSize, kRepeat };
    static const option kLongOptions[] = {
        {"algorithm", required_argument, nullptr, 'a'},
        {"mode", required_argument, nullptr, 'm'},
        {"key-size", required_argument, nullptr, 'k'},
        {"processing", required_argument, nullptr, 'p'},
        {"threads", required_argument, nullptr, 't'},
        {"key", required_argument, nullptr, kKey},
        {"key1", required_argument, nullptr, kKey1},
        {"key2", required_argument, nullptr, kKey2},
        {"key3", required_argument, nullptr, kKey3},
        {"iv", required_argument, nullptr, kIv},
        {"ivec", required_argument, nullptr, kIvec},
        {"nonce", required_argument, nullptr, kNonce},
        {"input", required_argument, nullptr, 'i'},
        {"output", required_argument, nullptr, 'o'},
        {"yes", no_argument, nullptr, 'y'},
        {"verbose", no_argument, nullptr, 'v'},
        {"format", required_argument, nullptr, 'f'},
        {"sweep", no_argument, nullptr, 's'},
        {"size", required_argument, nullptr, kSize},
        {"repeat", required_argument, nullptr, kRepeat},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::vector<std::string> given;  // long names of the options given
    std::size_t keyDigits = 0;       // of --key
    const int argc = static_cast<int>(argv.size()) - 1;
    opterr = 0;
    optind = 0;  // a fresh scan for every call (GNU getopt)
    int code;
    while ((code = getopt_long(argc, argv.data(), ":a:m:k:p:t:i:o:yvf:sh", kLongOptions,
                               nullptr)) != -1) {
        const std::string_view value = optarg != nullptr ? optarg : "";
        for (const option& o : kLongOptions)
            if (o.name != nullptr && o.val == code) given.emplace_back(o.name);
        switch (code) {
            case 'a':
                options.algorithm = Choice(
                    "algorithm", value, {{"aes", kAlgorithmAes}, {"camellia", kAlgorithmCamellia}});
                break;
            case 'm':
                options.mode = Choice("mode", value,
                                      {{"cbc-encrypt", kModeCbcEncrypt},
                                       {"cbc-decrypt", kModeCbcDecrypt},
                                       {"cbc-mac", kModeCbcMac},
                                       {"ecb-encrypt", kModeEcbEncrypt},
                                       {"ecb-decrypt", kModeEcbDecrypt},
                                       {"ctr", kModeCtr}});
                break;
            case 'k':
                options.keySize = Choice("key-size", value,
                                         {{"128", kKey128}, {"192", kKey192}, {"256", kKey256}});
                break;
            case 'p':
                options.processing = Choice("processing", value,
                                            {{"auto", kProcessingAuto},
                                             {"x86", kProcessingX86},
                                             {"aes-ni", kProcessingAesNi}});
                break;
            case 't':
                options.threading =
                    Choice("threads", value, {{"1", kSingleThread}, {"2", kMultiThread}});
                break;
            case kKey:
                SplitKey(value, options);
                keyDigits = text::CharacterCount(value);
                break;
            case kKey1:
                options.hexFields[ctl::kKeyText1] = value;
                break;
            case kKey2:
                options.hexFields[ctl::kKeyText2] = value;
                break;
            case kKey3:
                options.hexFields[ctl::kKeyText3] = value;
                break;
            case kIv:
                options.hexFields[ctl::kCbcIv] = value;
                break;
            case kIvec:
                options.hexFields[ctl::kCtrIvec] = value;
                break;
            case kNonce:
                options.hexFields[ctl::kCtrNonce] = value;
                break;
            case 'i':
                options.input = value;
                break;
            case 'o':
                options.output = value;
                break;
            case 'y':
                options.yes = true;
                break;
            case 'v':
                options.verbose = true;
                break;
            case 'f':
                options.format = static_cast<OutputFormat>(
                    Choice("format", value,
                           {{"text", static_cast<std::int32_t>(OutputFormat::Text)},
                            {"json", static_cast<std::int32_t>(OutputFormat::Json)},
                            {"csv", static_cast<std::int32_t>(OutputFormat::Csv)}}));
                break;
            case 's':
                options.sweep = true;
                break;
            case kSize:
                options.sampleBytes = ParseSize(value);
                if (!options.sampleBytes || *options.sampleBytes < kMinSampleBytes ||
                    *options.sampleBytes > kMaxSampleBytes)
                    throw UsageProblem{
                        "--size takes 16 bytes to 68719476720, 64 GiB less 16 bytes, the most "
                        "that CTR can take (such as 4096, 64K, 256M, 1G)"};
                break;
            case kRepeat: {
                const std::optional<std::uint64_t> count =
                    value.find_first_not_of("0123456789") == std::string_view::npos
                        ? ParseSize(value)
                        : std::nullopt;
                if (!count || *count < 1 || *count > static_cast<std::uint64_t>(kMaxRepeat))
                    throw UsageProblem{"--repeat takes a number of runs from 1 to " +
                                       std::to_string(kMaxRepeat) + ", not '" + std::string(value) +
                                       "'"};
                options.repeat = static_cast<int>(*count);
                break;
            }
            case 'h':
                help = true;
                return options;
            case ':':
                throw UsageProblem{std::string("option '") + argv[optind - 1] + "' needs a value"};
            default:
                throw UsageProblem{std::string("unknown option '") + argv[optind - 1] + "'"};
        }
    }
    if (optind < argc)
        throw UsageProblem{std::string("unexpected argument '") + argv[optind] + "'"};
    if (options.sweep) {
        for (const char* name : kSingleRunOptions)
            for (const std::string& g : given)
                if (g == name)
                    throw UsageProblem{std::string("--sweep runs every combination; --") + name +
                                       " cannot be combined with it"};
        if (options.input && options.sampleBytes)
            throw UsageProblem{"--size makes a sample; it cannot be combined with --input"};
    } else {
        if (options.sampleBytes) throw UsageProblem{"--size is for --sweep"};
        if (!options.input || options.input->empty())
            throw UsageProblem{"no input file: name the file to process with -i FILE"};
        if (options.mode != kModeCbcMac && (!options.output || options.output->empty()))
            throw UsageProblem{
                "no output file: name the file to write with -o FILE (only cbc-mac needs none)"};
        // A key is never cut silently to the key size.
        const std::size_t keySizeDigits = static_cast<std::size_t>(32 + 16 * options.keySize);
        if (keyDigits > keySizeDigits)
            throw UsageProblem{"--key has " + std::to_string(keyDigits) +
                               " digits, more than the " + std::to_string(keySizeDigits) +
                               " of a " + std::to_string(128 + 64 * options.keySize) +
                               "-bit key; give --key-size " +
                               std::to_string(keyDigits > 48 ? 256 : 192) + " or a shorter key"};
    }
    return options;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    // getopt wants writable C strings and a null at the end.
    std::vector<std::string> copies = arguments;
    if (copies.empty()) copies.emplace_back("cipherbench-cli");
    std::vector<char*> argv;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);

    ParsedCommandLine parsed;
    try {
        bool help = false;
        parsed.options = Parse(argv, help);
        if (help) parsed.kind = ParsedCommandLine::Kind::Help;
    } catch (const UsageProblem& problem) {
        parsed.kind = ParsedCommandLine::Kind::UsageError;
        parsed.error = problem.message;
    }
    return parsed;
}

std::optional<std::uint64_t> ParseSize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (i == 0) return std::nullopt;
    unsigned shift = 0;
    if (i + 1 == text.size()) {
        switch (text[i]) {
            case 'K':
            case 'k':
                shift = 10;
                break;
            case 'M':
            case 'm':
                shift = 20;
                break;
            case 'G':
            case 'g':
                shift = 30;
                break;
            default:
                return std::nullopt;
        }
    } else if (i != text.size()) {
        return std::nullopt;
    }
    if (shift != 0 && value > (UINT64_MAX >> shift)) return std::nullopt;
    return value << shift;
}

std::string_view HelpText() {
    static const std::string text = std::string(kHelpOptions) + std::string(kHelpSweepFolder) +
                                    std::string(kHelpSweepOptions) + std::string(kHelpEndRequests) +
                                    std::string(kHelpRuns) + std::string(kHelpSignalStatuses) +
                                    ".\n";
    return text;
}

}  // namespace cipherbench::cli
