// The benchmark dialog driven from the command line: the options fill its
// controls as a user would, the run button does the rest. One session may
// run several times (a sweep), each time with its own choices.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cipherbench_dlg.h"
#include "cli/cli_options.h"
#include "cli/run_report.h"
#include "dialog/console_backend.h"

namespace cipherbench::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;

class CliSession {
public:
    explicit CliSession(const Options& options);

    // Applies the choices, the hexadecimal fields and the file names of
    // options; kExitSuccess, or the exit status of the problem (its message
    // is on standard error).
    int configure(const Options& options);

    // Presses the run button: the report of a successful run, or nothing
    // (the dialog has shown why on standard error). endRequest() then says
    // whether a signal asked the program to end during the run.
    std::optional<RunReport> run();
    int endRequest() const { return dlg_.m_endRequest; }
    // The dialog's result text with plain line breaks.
    std::string resultText() const;

    // Message boxes shown so far (on standard error), and the last one.
    int messagesShown() const { return window_.messageCount(); }
    const std::string& lastMessage() const { return window_.lastMessage(); }
    // Called before each message box is written (to clear a progress line).
    void setBeforeMessage(std::function<void()> beforeMessage) {
        window_.setBeforeMessage(std::move(beforeMessage));
    }
    CCipherbenchDlg& dialog() { return dlg_; }

private:
    dialog::ConsoleBackend window_;
    CCipherbenchDlg dlg_;
};

}  // namespace cipherbench::cli
