// cipherbench-cli: one benchmark run from the command line, through the
// same dialog logic as the window program, or a sweep over every
// combination (cli/sweep.h). The options fill the dialog's controls as a
// user would; the run button does the rest. Messages go to standard error
// with their caption, the result to standard output as text, JSON or CSV
// (to standard error when the output file is standard output itself).
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/run_report.h"
#include "cli/standard_streams.h"
#include "cli/sweep.h"
#include "platform/console_output.h"
#include "platform/program_arguments.h"
#include "platform/same_file.h"
#include "platform/signal_catcher.h"
#include "platform/standard_descriptors.h"
#include "platform/terminal.h"

using namespace cipherbench;
using namespace cipherbench::cli;

namespace {

int Run(const std::vector<std::string>& arguments) {
    const ParsedCommandLine parsed = ParseCommandLine(arguments);
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::Help:
            WriteStandardOutput(HelpText());
            return kExitSuccess;
        case ParsedCommandLine::Kind::UsageError:
            std::cerr << "cipherbench-cli: " << parsed.error << "\nTry 'cipherbench-cli --help'.\n";
            return kExitUsage;
        case ParsedCommandLine::Kind::Run:
            break;
    }
    const Options& options = parsed.options;
    if (options.sweep) return RunSweep(options);

    CliSession session(options);
    if (const int status = session.configure(options); status != kExitSuccess) return status;

    // Data written to standard output must not get the result mixed in.
    const bool outputIsStdout = options.mode != kModeCbcMac && options.output &&
                                platform::IsStandardOutput(*options.output);
    // A repeated run must find the same input every time and leave one output.
    if (options.repeat > 1 && options.mode != kModeCbcMac) {
        const char* refusal = nullptr;
        if (platform::SameFile(*options.input, *options.output))
            refusal =
                "the output is the input file, and each run in place would transform "
                "the data again";
        else if (outputIsStdout)
            refusal = "the output is standard output, which would receive the data once per run";
        if (refusal != nullptr) {
            std::cerr << "cipherbench-cli: --repeat " << options.repeat << " refused: " << refusal
                      << "; repeat with another output file\n";
            return kExitUsage;
        }
    }

    // The clock starts with the run; the total is known from its first
    // chunk, and counts every repeated run.
    ProgressLine progress(stderr, ProgressDelay());
    progress.start(0);
    std::uint64_t doneBefore = 0;
    session.dialog().m_progress = [&](std::int64_t done, std::int64_t total) {
        progress.setTotal(static_cast<std::uint64_t>(total) *
                          static_cast<std::uint64_t>(options.repeat));
        progress.update(doneBefore + static_cast<std::uint64_t>(done));
    };
    session.setBeforeMessage([&progress] { progress.finish(); });
    // Said from the signal handler itself, over a progress line if one is
    // drawn: the person who pressed Ctrl-C learns at once why nothing ends.
    session.dialog().m_inPlaceSignalNotice =
        std::string(platform::IsTerminal(stderr) ? "\r\x1b[K" : "") +
        "cipherbench-cli: signal received; the run in place goes on to the end first, so "
        "that the input file is not left half-processed, and the program then ends\n";
    if (options.verbose)
        std::cerr << "cipherbench-cli: engine " << EngineName(options.algorithm, options.processing)
                  << "\n";
    // Each run of --repeat stops at the first failure or end request.
    std::vector<RunReport> runs;
    for (int i = 0; i < options.repeat; ++i) {
        const std::optional<RunReport> run = session.run();
        if (!run) {
            runs.clear();
            break;
        }
        runs.push_back(*run);
        doneBefore += run->bytes;
        if (session.endRequest() != 0) break;
    }
    progress.finish();
    const std::optional<RunReport> report =
        runs.empty() ? std::nullopt : std::optional<RunReport>(CombineRuns(runs));

    if (report) {
        std::string text;
        switch (options.format) {
            case OutputFormat::Text:
                text = session.resultText() + "\n";
                if (report->runs > 1) text += RepeatSummary(*report) + "\n";
                break;
            case OutputFormat::Json:
                text = JsonObject(*report) + "\n";
                break;
            case OutputFormat::Csv:
                text = CsvTable({*report});
                break;
        }
        if (outputIsStdout)
            std::cerr << text << std::flush;
        else
            WriteStandardOutput(text);
    }
    if (const int signal = session.endRequest(); signal != 0) {
        std::cerr << "cipherbench-cli: " << platform::SignalName(signal) << ": "
                  << (report ? "the run had finished first"
                             : "the run was stopped and its output removed")
                  << std::endl;
        platform::EndBySignal(signal);
    }
    if (!report) {
        if (session.messagesShown() == 0) std::cerr << "cipherbench-cli: nothing was run\n";
        return kExitRunFailed;
    }
    return kExitSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    platform::HoldClosedStandardDescriptors();
    platform::UseUtf8ConsoleOutput();
    return FinishStandardOutput(Run(platform::ProgramArguments(argc, argv)));
}
