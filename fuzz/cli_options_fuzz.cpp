// Fuzz target for the command-line parser of cipherbench-cli. The input is
// an argument list (arguments separated by NUL bytes). Every list must
// parse to options, help or a usage error with a message, never crash; the
// options must lie in their ranges and obey the sweep's rules; and writing
// parsed options back as canonical arguments must parse to the same
// options again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "control_ids.h"

namespace {

using namespace cipherbench;
using namespace cipherbench::cli;

// The abort is what makes the fuzzer report the input as a failure; a plain return would count as
// a pass.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "cli_options_fuzz: %s\n", what);
    std::abort();
}

// The index is not checked here: the range checks in LLVMFuzzerTestOneInput must have passed
// before Canonical is called.
const char* Name(const char* const* names, std::int32_t index) { return names[index]; }

// The options as arguments, each value in the --name=value form so that
// empty values and values that start with '-' stay values.
std::vector<std::string> Canonical(const Options& o) {
    static const char* const kAlgorithms[] = {"aes", "camellia"};
    static const char* const kModes[] = {"cbc-encrypt", "cbc-decrypt", "cbc-mac",
                                         "ecb-encrypt", "ecb-decrypt", "ctr"};
    static const char* const kKeySizes[] = {"128", "192", "256"};
    // The processing value is used directly as the index, so the two empty entries keep "aes-ni"
    // at position 4. The range check lets none of the values in between through.
    static const char* const kProcessing[] = {"auto", "x86", "", "", "aes-ni"};
    static const char* const kFormats[] = {"text", "json", "csv"};
    const Options defaults;
    std::vector<std::string> args = {"cipherbench-cli"};
    // A choice equal to its default is left out, so the second parse also has to arrive at the
    // defaults by itself.
    if (o.algorithm != defaults.algorithm)
        args.push_back(std::string("--algorithm=") + Name(kAlgorithms, o.algorithm));
    if (o.mode != defaults.mode) args.push_back(std::string("--mode=") + Name(kModes, o.mode));
    if (o.keySize != defaults.keySize)
        args.push_back(std::string("--key-size=") + Name(kKeySizes, o.keySize));
    if (o.processing != defaults.processing)
        args.push_back(std::string("--processing=") + Name(kProcessing, o.processing));
    // Only 0 and 1 pass the range check, so a single value can differ from the default and no name
    // table is needed.
    if (o.threading != defaults.threading) args.push_back("--threads=2");
    // Each field carries the id of its dialog control, which is mapped back to the option name. A
    // new hexadecimal option needs a branch here, or its first use ends in Fail.
    for (const auto& [id, text] : o.hexFields) {
        const char* name = id == ctl::kKeyText1   ? "--key1="
                           : id == ctl::kKeyText2 ? "--key2="
                           : id == ctl::kKeyText3 ? "--key3="
                           : id == ctl::kCbcIv    ? "--iv="
                           : id == ctl::kCtrIvec  ? "--ivec="
                           : id == ctl::kCtrNonce ? "--nonce="
                                                  : nullptr;
        if (name == nullptr) Fail("a hexadecimal field of no known control");
        args.push_back(name + text);
    }
    // Presence decides, not content: a value that was given but is empty would still be written,
    // as "--input=".
    if (o.input) args.push_back("--input=" + *o.input);
    if (o.output) args.push_back("--output=" + *o.output);
    if (o.yes) args.push_back("--yes");
    if (o.verbose) args.push_back("--verbose");
    if (o.format != defaults.format)
        args.push_back(std::string("--format=") + kFormats[static_cast<int>(o.format)]);
    if (o.sweep) args.push_back("--sweep");
    if (o.sampleBytes) args.push_back("--size=" + std::to_string(*o.sampleBytes));
    return args;
}

// Compares the same fields that Canonical writes. A field added to Options belongs in both
// functions, or its loss in the round trip goes unnoticed.
bool Same(const Options& a, const Options& b) {
    return a.algorithm == b.algorithm && a.mode == b.mode && a.keySize == b.keySize &&
           a.processing == b.processing && a.threading == b.threading &&
           a.hexFields == b.hexFields && a.input == b.input && a.output == b.output &&
           a.yes == b.yes && a.verbose == b.verbose && a.format == b.format && a.sweep == b.sweep &&
           a.sampleBytes == b.sampleBytes;
}

}  // namespace

// Splits the input into arguments, parses them, checks the options and then does the round trip.
// The range checks have to come before Canonical, which indexes its tables with these values.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::string> args = {"cipherbench-cli"};
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        // Each NUL ends an argument, even an empty one: "--yes", NUL, NUL, "x" gives "--yes", ""
        // and "x".
        if (bytes[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(bytes[i]));
        }
    }
    // The last argument needs no NUL after it, and a NUL at the very end adds no extra empty
    // argument.
    if (!current.empty()) args.push_back(current);

    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (parsed.kind == ParsedCommandLine::Kind::UsageError) {
        if (parsed.error.empty()) Fail("a usage error without a message");
        return 0;
    }
    if (parsed.kind == ParsedCommandLine::Kind::Help) return 0;

    const Options& o = parsed.options;
    // The upper bounds match the last positions of the name tables in Canonical, for example 5 for
    // the six modes.
    if (o.algorithm < 0 || o.algorithm > 1 || o.mode < 0 || o.mode > 5 || o.keySize < 0 ||
        o.keySize > 2 || o.threading < 0 || o.threading > 1 ||
        !(o.processing == kProcessingAuto || o.processing == kProcessingX86 ||
          o.processing == kProcessingAesNi))
        Fail("a choice out of its range");
    if (o.sampleBytes && (!o.sweep || o.input || *o.sampleBytes < kMinSampleBytes ||
                          *o.sampleBytes > kMaxSampleBytes))
        Fail("--size accepted where it does not belong");
    // Outside a sweep an input name is required, and an output name too except for CBC-MAC, which
    // writes no output file.
    if (!o.sweep && (!o.input || o.input->empty() ||
                     (o.mode != kModeCbcMac && (!o.output || o.output->empty()))))
        Fail("a run accepted without its files");
    // A sweep must keep these choices at AES, CBC encryption, 128 bits and one thread; processing,
    // format and the input stay free.
    if (o.sweep &&
        (o.output || o.yes || o.algorithm != kAlgorithmAes || o.mode != kModeCbcEncrypt ||
         o.keySize != kKey128 || o.threading != kSingleThread))
        Fail("--sweep accepted with a single run's choice");

    const ParsedCommandLine again = ParseCommandLine(Canonical(o));
    if (again.kind != ParsedCommandLine::Kind::Run) Fail("canonical arguments refused");
    if (!Same(again.options, o)) Fail("canonical arguments parse differently");
    return 0;
}
