#include "cli/cli_session.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "control_ids.h"
#include "dialog_templates.h"
#include "hex_fields.h"
#include "text/line_ends.h"

namespace cipherbench::cli {

CliSession::CliSession(const Options& options)
    : window_(MainDialogTemplate(), std::cerr, stdin,
              options.yes ? dialog::ConsoleBackend::QuestionPolicy::AcceptAll
                          : dialog::ConsoleBackend::QuestionPolicy::AskTerminal),
      dlg_(window_) {
    dlg_.OnInitDialog();
}

int CliSession::configure(const Options& options) {
    if (options.processing == kProcessingAesNi && !window_.isEnabled(ctl::kProcessingAesNi) &&
        (options.algorithm == kAlgorithmAes || options.sweep)) {
        std::cerr
            << "cipherbench-cli: this processor has no AES-NI; use --processing auto or x86\n";
        return kExitUsage;
    }
    // Selects a radio button as a click would, also when the dialog has
    // disabled it (the dialog keeps such a choice and the run ignores it).
    const auto select = [this](int id) {
        window_.selectRadio(id);
        dlg_.OnClicked(id);
    };
    static constexpr int kModeButtons[] = {ctl::kCbcEncrypt, ctl::kCbcDecrypt, ctl::kCbcMac,
                                           ctl::kEcbEncrypt, ctl::kEcbDecrypt, ctl::kCtr};
    static constexpr int kKeyButtons[] = {ctl::kKey128, ctl::kKey192, ctl::kKey256};
    static constexpr int kProcessingButtons[] = {ctl::kProcessingAuto, ctl::kProcessingX86,
                                                 ctl::kProcessingSse, ctl::kProcessingSsse3,
                                                 ctl::kProcessingAesNi};
    select(kProcessingButtons[options.processing]);
    select(options.algorithm == kAlgorithmAes ? ctl::kAes : ctl::kCamellia);
    select(kModeButtons[options.mode]);
    select(kKeyButtons[options.keySize]);
    select(options.threading == kSingleThread ? ctl::kSingleThread : ctl::kMultiThread);

    // Each field given is typed in and then left, so it gets the field check.
    for (const auto& [id, text] : options.hexFields) {
        window_.setWindowText(id, text);
        if (!dlg_.ValidateHexField(id, *HexFieldDigits(id))) return kExitUsage;
    }
    if (options.input) window_.setWindowText(ctl::kInputPath, *options.input);
    if (options.output) window_.setWindowText(ctl::kOutputPath, *options.output);
    // A value longer than its field is refused (never cut) before the run.
    if (!dlg_.UpdateData(true)) return kExitUsage;
    return kExitSuccess;
}

std::optional<RunReport> CliSession::run() {
    dlg_.m_resultText.clear();
    const auto started = std::chrono::steady_clock::now();
    dlg_.OnClicked(ctl::kRun);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (dlg_.m_resultText.empty()) return std::nullopt;
    return ReportFromDialog(dlg_, wall);
}

std::string CliSession::resultText() const { return text::LfLineEnds(dlg_.m_resultText); }

}  // namespace cipherbench::cli
