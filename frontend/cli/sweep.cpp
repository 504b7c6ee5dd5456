#include "cli/sweep.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/run_report.h"
#include "platform/file_io.h"
#include "platform/signal_catcher.h"

namespace cipherbench::cli {

namespace {

namespace fs = std::filesystem;

// A folder of our own in the system's temporary folder ($TMPDIR, else
// /tmp), readable by its owner only, removed with everything in it when
// the object goes, or earlier by remove().
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::error_code error;
        const fs::path base = fs::temp_directory_path(error);
        if (error) {
            problem_ = error.message();
            return;
        }
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[40];
            std::snprintf(name, sizeof name, "cipherbench-sweep-%08x", random());
            const fs::path candidate = base / name;
            // Made here and now, or not ours: an existing name is never taken.
            if (fs::create_directory(candidate, error)) {
                fs::permissions(candidate, fs::perms::owner_all, error);
                path_ = candidate.string();
                return;
            }
            if (error) {
                problem_ = error.message();
                return;
            }
        }
        problem_ = "no free name";
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& problem() const { return problem_; }
    std::string file(const char* name) const { return (fs::path(path_) / name).string(); }
    void remove() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        path_.clear();
    }

private:
    std::string path_;
    std::string problem_;
};

// Writes `bytes` pseudo-random bytes to a new file; the system's reason on
// failure (a full disk, say), or "interrupted" when a signal asked to end.
std::optional<std::string> WriteSample(const std::string& path, std::uint64_t bytes,
                                       ProgressLine& progress) {
    const int fd = platform::CreateOutputFile(path);
    if (fd < 0) return platform::LastErrorText();
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::uint64_t> block(kBlock / 8);
    std::mt19937_64 generator(std::random_device{}());
    progress.start(bytes);
    std::uint64_t written = 0;
    std::optional<std::string> problem;
    while (written < bytes) {
        if (platform::SignalCatcher::Caught() != 0) {
            problem = "interrupted";
            break;
        }
        for (std::uint64_t& word : block) word = generator();
        const auto n = static_cast<std::int64_t>(std::min<std::uint64_t>(kBlock, bytes - written));
        if (platform::WriteFully(fd, reinterpret_cast<const std::uint8_t*>(block.data()), n) != n) {
            problem = platform::LastErrorText();
            if (problem->empty()) problem = "the sample could not be written";
            break;
        }
        written += static_cast<std::uint64_t>(n);
        progress.update(written, "generating the sample");
    }
    platform::CloseFile(fd);
    progress.finish();
    return problem;
}

std::string Label(const SweepCase& c) {
    return std::string(AlgorithmName(c.algorithm)) + " " + std::string(ModeName(c.mode)) + " " +
           std::to_string(128 + 64 * c.keySize) + (c.threading == kMultiThread ? " x2" : "");
}

}  // namespace

std::vector<SweepCase> SweepCases() {
    std::vector<SweepCase> cases;
    for (std::int32_t algorithm : {kAlgorithmAes, kAlgorithmCamellia})
        for (std::int32_t mode : {kModeCbcEncrypt, kModeCbcDecrypt, kModeCbcMac, kModeEcbEncrypt,
                                  kModeEcbDecrypt, kModeCtr})
            for (std::int32_t keySize : {kKey128, kKey192, kKey256}) {
                cases.push_back({algorithm, mode, keySize, kSingleThread});
                if (ModeUsesThreads(mode))
                    cases.push_back({algorithm, mode, keySize, kMultiThread});
            }
    return cases;
}

int RunSweep(const Options& options) {
    // Signals are recorded from here on, so that the temporary folder is
    // removed whenever the sweep stops.
    const platform::SignalCatcher catcher;
    TemporaryFolder folder;
    if (!folder.made()) {
        std::cerr << "cipherbench-cli: cannot make a temporary folder: " << folder.problem()
                  << "\n";
        return kExitRunFailed;
    }
    ProgressLine progress(stderr, ProgressDelay());
    const auto endIfAsked = [&](int signal) {
        if (signal == 0) return;
        progress.finish();
        folder.remove();
        std::cerr << "cipherbench-cli: " << strsignal(signal)
                  << ": the sweep was stopped and its temporary folder removed\n";
        platform::EndBySignal(signal);
    };

    std::string input;
    if (options.input) {
        input = *options.input;
    } else {
        input = folder.file("sample.bin");
        const std::uint64_t bytes = options.sampleBytes.value_or(kDefaultSampleBytes);
        if (const auto problem = WriteSample(input, bytes, progress)) {
            endIfAsked(platform::SignalCatcher::Caught());
            std::cerr << "cipherbench-cli: cannot write the sample " << input << ": " << *problem
                      << "\n";
            return kExitRunFailed;
        }
    }
    std::error_code sizeError;
    const std::uint64_t inputBytes = fs::file_size(input, sizeError);
    if (sizeError) {  // said once here rather than by every run
        std::cerr << "cipherbench-cli: cannot read " << input << ": " << sizeError.message()
                  << "\n";
        return kExitRunFailed;
    }

    Options runOptions = options;
    runOptions.input = input;
    runOptions.output = folder.file("output.bin");
    CliSession session(runOptions);

    const std::vector<SweepCase> cases = SweepCases();
    const std::uint64_t total = inputBytes * cases.size();
    std::uint64_t doneBefore = 0;
    std::string label;
    session.dialog().m_progress = [&](std::int64_t done, std::int64_t) {
        progress.update(doneBefore + static_cast<std::uint64_t>(done), label);
    };
    progress.start(total);

    std::vector<RunReport> reports;
    int failures = 0;
    for (const SweepCase& c : cases) {
        endIfAsked(platform::SignalCatcher::Caught());
        runOptions.algorithm = c.algorithm;
        runOptions.mode = c.mode;
        runOptions.keySize = c.keySize;
        runOptions.threading = c.threading;
        if (const int status = session.configure(runOptions); status != kExitSuccess) return status;
        label = Label(c);
        std::optional<RunReport> report = session.run();
        endIfAsked(session.endRequest());
        if (report) {
            reports.push_back(*report);
        } else {
            progress.finish();
            std::cerr << "cipherbench-cli: " << Label(c) << " failed\n";
            ++failures;
        }
        doneBefore += inputBytes;
        progress.update(doneBefore, label);
    }
    progress.finish();
    folder.remove();
    endIfAsked(platform::SignalCatcher::Caught());

    // The report names the input the user gave; a generated sample is gone.
    for (RunReport& report : reports) {
        if (!options.input) report.input = "(generated sample)";
        report.output.reset();
    }
    switch (options.format) {
        case OutputFormat::Json:
            std::cout << JsonArray(reports);
            break;
        case OutputFormat::Csv:
            std::cout << CsvTable(reports);
            break;
        case OutputFormat::Text:
            std::cout << "# Sweep over " << inputBytes << " bytes ("
                      << (options.input ? *options.input : std::string("generated sample"))
                      << "); time and rate count the library calls only\n"
                      << TextTable(reports);
            break;
    }
    std::cout.flush();
    return failures == 0 ? kExitSuccess : kExitRunFailed;
}

}  // namespace cipherbench::cli
