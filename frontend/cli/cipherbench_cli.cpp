// cipherbench-cli: one benchmark run from the command line, through the
// same dialog logic as the window program. The options fill the dialog's
// controls as a user would; the run button does the rest. Messages go to
// standard error with their caption, the result text to standard output
// (to standard error when the output file is standard output itself).
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "blockforge.h"
#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/console_backend.h"
#include "dialog/line_ends.h"
#include "dialog_templates.h"
#include "hex_fields.h"
#include "hex_text.h"
#include "platform/same_file.h"
#include "platform/signal_catcher.h"

namespace {

using namespace cipherbench;

constexpr int kExitSuccess = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

constexpr std::string_view kHelp =
    R"(Usage: cipherbench-cli [OPTION]... -i INPUT [-o OUTPUT]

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
      --key=HEX          the whole key, up to 64 hexadecimal digits, byte 0
                         first; a shorter key is completed with zeros on the
                         right. Fills the three key fields below.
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
  -h, --help             show this help and exit

A field given with fewer digits than its length is completed with zeros on
the left, as the dialog does when the field loses the focus (so it keeps its
value as a number). A character other than 0-9, a-f, A-F is refused.
The counter block of CTR is nonce || ivec || a 32-bit big-endian block
counter that starts at 1.

An output name that reaches the input file (the same name, a link to it, a
path through links) means processing in place. Without a terminal and
without --yes the question whether to overwrite the input file is declined.

A run that fails or is interrupted (SIGINT, SIGTERM, SIGHUP) removes the
output file it was writing. A run in place is finished before the program
honours such a signal, so the input file is never left half-processed; if
a run in place fails, the message says how many bytes at the start of the
file were processed. With an output that is standard output itself (such
as -o /dev/stdout) the result text goes to standard error, so the data
stays clean.

Exit status: 0 when the run succeeded, 1 when it failed or was declined
(the reason, with the system's cause where there is one, is on standard
error), 2 on a usage error (including a field value that is not
hexadecimal or is too long), 128+N when signal N ended the program.
)";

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
};

[[noreturn]] void UsageError(const std::string& message) {
    std::cerr << "cipherbench-cli: " << message << "\nTry 'cipherbench-cli --help'.\n";
    std::exit(kExitUsage);
}

std::int32_t Choice(const char* option, std::string_view value,
                    std::initializer_list<std::pair<std::string_view, std::int32_t>> choices) {
    for (const auto& [name, position] : choices)
        if (value == name) return position;
    UsageError(std::string("invalid value '") + std::string(value) + "' for --" + option);
}

// The whole key, split over the three key fields (32, 16, 16 digits).
void SplitKey(std::string_view key, Options& options) {
    const std::size_t total = kKeyText1Digits + kKeyText2Digits + kKeyText3Digits;
    if (dialog::CharacterCount(key) > total)
        UsageError("--key takes at most 64 hexadecimal digits");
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

Options ParseOptions(int argc, char** argv) {
    enum { kKey = 256, kKey1, kKey2, kKey3, kIv, kIvec, kNonce };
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
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    opterr = 0;
    int option;
    while ((option = getopt_long(argc, argv, ":a:m:k:p:t:i:o:yh", kLongOptions, nullptr)) != -1) {
        const std::string_view value = optarg != nullptr ? optarg : "";
        switch (option) {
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
            case 'h':
                std::cout << kHelp;
                std::exit(kExitSuccess);
            case ':':
                UsageError(std::string("option '") + argv[optind - 1] + "' needs a value");
            default:
                UsageError(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (optind < argc) UsageError(std::string("unexpected argument '") + argv[optind] + "'");
    return options;
}

// Selects a radio button as a click would, also when the dialog has
// disabled it (the dialog keeps such a choice and the run ignores it).
void Select(dialog::ConsoleBackend& window, CCipherbenchDlg& dlg, int id) {
    window.selectRadio(id);
    dlg.OnClicked(id);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    dialog::ConsoleBackend window(MainDialogTemplate(), std::cerr, stdin,
                                  options.yes
                                      ? dialog::ConsoleBackend::QuestionPolicy::AcceptAll
                                      : dialog::ConsoleBackend::QuestionPolicy::AskTerminal);
    CCipherbenchDlg dlg(window);
    dlg.OnInitDialog();

    if (options.processing == kProcessingAesNi && !window.isEnabled(ctl::kProcessingAesNi) &&
        options.algorithm == kAlgorithmAes) {
        std::cerr
            << "cipherbench-cli: this processor has no AES-NI; use --processing auto or x86\n";
        return kExitUsage;
    }
    static constexpr int kModeButtons[] = {ctl::kCbcEncrypt, ctl::kCbcDecrypt, ctl::kCbcMac,
                                           ctl::kEcbEncrypt, ctl::kEcbDecrypt, ctl::kCtr};
    static constexpr int kKeyButtons[] = {ctl::kKey128, ctl::kKey192, ctl::kKey256};
    static constexpr int kProcessingButtons[] = {ctl::kProcessingAuto, ctl::kProcessingX86,
                                                 ctl::kProcessingSse, ctl::kProcessingSsse3,
                                                 ctl::kProcessingAesNi};
    Select(window, dlg, kProcessingButtons[options.processing]);
    Select(window, dlg, options.algorithm == kAlgorithmAes ? ctl::kAes : ctl::kCamellia);
    Select(window, dlg, kModeButtons[options.mode]);
    Select(window, dlg, kKeyButtons[options.keySize]);
    Select(window, dlg,
           options.threading == kSingleThread ? ctl::kSingleThread : ctl::kMultiThread);

    // Each field given is typed in and then left, so it gets the field check.
    for (const auto& [id, text] : options.hexFields) {
        window.setWindowText(id, text);
        if (!dlg.ValidateHexField(id, *HexFieldDigits(id))) return kExitUsage;
    }
    if (options.input) window.setWindowText(ctl::kInputPath, *options.input);
    if (options.output) window.setWindowText(ctl::kOutputPath, *options.output);
    // A value longer than its field is refused (never cut) before the run.
    if (!dlg.UpdateData(true)) return kExitUsage;

    // Data written to standard output must not get the result text mixed in.
    const bool outputIsStdout = options.mode != kModeCbcMac && options.output &&
                                platform::IsStandardOutput(*options.output);
    std::ostream& results = outputIsStdout ? std::cerr : std::cout;

    dlg.OnClicked(ctl::kRun);

    if (!dlg.m_resultText.empty()) results << dialog::LfLineEnds(dlg.m_resultText) << std::endl;
    if (dlg.m_endRequest != 0) {
        std::cerr << "cipherbench-cli: " << strsignal(dlg.m_endRequest) << ": "
                  << (!dlg.m_resultText.empty() ? "the run had finished first"
                                                : "the run was stopped and its output removed")
                  << std::endl;
        platform::EndBySignal(dlg.m_endRequest);
    }
    if (dlg.m_resultText.empty()) {
        if (window.messageCount() == 0) std::cerr << "cipherbench-cli: nothing was run\n";
        return kExitRunFailed;
    }
    return kExitSuccess;
}
