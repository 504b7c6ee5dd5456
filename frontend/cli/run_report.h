// What one benchmark run measured, taken from the dialog after the run,
// and its forms for people and programs: JSON, CSV and an aligned table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cipherbench_dlg.h"

namespace cipherbench::cli {

struct RunReport {
    std::int32_t algorithm = kAlgorithmAes;
    std::int32_t mode = kModeCbcEncrypt;
    int keyBits = 128;
    std::optional<std::string> processing;  // AES only: auto, x86 or aes-ni
    std::string engine;                     // the library's engine for the run
    int threads = 1;                        // threads the mode can use
    std::uint64_t bytes = 0;
    double librarySeconds = 0;       // time inside the library calls (median of the runs)
    double wallSeconds = 0;          // the whole run with its file access (median of the runs)
    int runs = 1;                    // timed runs of the same job
    double librarySecondsMin = 0;    // the fastest run
    double librarySecondsMax = 0;    // the slowest run
    std::optional<std::string> mac;  // CBC-MAC, hexadecimal
    std::string input;
    std::optional<std::string> output;  // none for CBC-MAC
    std::optional<std::string> error;   // a failed run of a sweep: its message

    // Throughput from the library time; none when that is too short to
    // measure.
    std::optional<double> rateMbps() const;  // 10^6 bits per second
    std::optional<double> rateMBps() const;  // 10^6 bytes per second
    // The rates of the slowest and the fastest run.
    std::optional<double> rateMBpsMin() const;
    std::optional<double> rateMBpsMax() const;
};

// One report for several timed runs of the same job: the median library
// and wall times (the mean of the middle two for an even count), the
// fastest and slowest library times, the rest from the first run.
RunReport CombineRuns(const std::vector<RunReport>& runs);
// The summary line of the text form for several runs.
std::string RepeatSummary(const RunReport& report);

// The engine the library runs for this algorithm and processing choice,
// named from the same engine lists and choice as the library's dispatch.
std::string EngineName(std::int32_t algorithm, std::int32_t processing);

// The report of the dialog's last successful run.
RunReport ReportFromDialog(const CCipherbenchDlg& dlg, double wallSeconds);
// The report of the dialog's last run, which failed with that message over
// an input of that many bytes: its choices, no figures.
RunReport FailedRunReport(const CCipherbenchDlg& dlg, std::uint64_t bytes, std::string error);

std::string_view AlgorithmName(std::int32_t algorithm);
std::string_view ModeName(std::int32_t mode);
// Whether the mode can split its work between two threads.
bool ModeUsesThreads(std::int32_t mode);

// One JSON object (no line break inside); "error" only for a failed run.
std::string JsonObject(const RunReport& report);
// A JSON array of the objects, one per line.
std::string JsonArray(const std::vector<RunReport>& reports);
// A header line, then one line per report (RFC 4180 quoting); the last
// column is the error, empty for a run that succeeded.
std::string CsvTable(const std::vector<RunReport>& reports);
// One aligned row per report under a header, as cryptsetup benchmark does;
// a failed run shows "failed" for its time.
std::string TextTable(const std::vector<RunReport>& reports);

}  // namespace cipherbench::cli
