// cipherbench-cli: one benchmark run from the command line, through the
// same dialog logic as the window program, or a sweep over every
// combination (cli/sweep.h). The options fill the dialog's controls as a
// user would; the run button does the rest. Messages go to standard error
// with their caption, the result to standard output as text, JSON or CSV
// (to standard error when the output file is standard output itself).
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/run_report.h"
#include "cli/sweep.h"
#include "platform/same_file.h"
#include "platform/signal_catcher.h"

using namespace cipherbench;
using namespace cipherbench::cli;

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = ParseCommandLine(std::vector<std::string>(argv, argv + argc));
    switch (parsed.kind) {
        case ParsedCommandLine::Kind::Help:
            std::cout << HelpText();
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
    std::ostream& results = outputIsStdout ? std::cerr : std::cout;

    // The clock starts with the run; the total is known from its first chunk.
    ProgressLine progress(stderr, ProgressDelay());
    progress.start(0);
    session.dialog().m_progress = [&progress](std::int64_t done, std::int64_t total) {
        progress.setTotal(static_cast<std::uint64_t>(total));
        progress.update(static_cast<std::uint64_t>(done));
    };
    if (options.verbose)
        std::cerr << "cipherbench-cli: engine " << EngineName(options.algorithm, options.processing)
                  << "\n";
    const std::optional<RunReport> report = session.run();
    progress.finish();

    if (report) {
        switch (options.format) {
            case OutputFormat::Text:
                results << session.resultText() << std::endl;
                break;
            case OutputFormat::Json:
                results << JsonObject(*report) << std::endl;
                break;
            case OutputFormat::Csv:
                results << CsvTable({*report}) << std::flush;
                break;
        }
    }
    if (const int signal = session.endRequest(); signal != 0) {
        std::cerr << "cipherbench-cli: " << strsignal(signal) << ": "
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
