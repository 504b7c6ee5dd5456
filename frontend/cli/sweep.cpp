#include "cli/sweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/run_report.h"
#include "platform/signal_catcher.h"

namespace cipherbench::cli {

namespace {

namespace fs = std::filesystem;

// A folder of our own under $TMPDIR (else /tmp), removed with everything
// in it when the object goes, or earlier by remove().
class TemporaryFolder {
public:
    TemporaryFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/cipherbench-sweep-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool made() const { return !path_.empty(); }
    std::string file(const char* name) const { return path_ + "/" + name; }
    void remove() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        path_.clear();
    }

private:
    std::string path_;
};

// Writes `bytes` pseudo-random bytes to a new file; the system's reason on
// failure (a full disk, say), or "interrupted" when a signal asked to end.
std::optional<std::string> WriteSample(const std::string& path, std::uint64_t bytes,
                                       ProgressLine& progress) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    constexpr std::size_t kBlock = 1 << 20;
    const std::unique_ptr<std::uint64_t[]> block(new std::uint64_t[kBlock / 8]);
    std::mt19937_64 generator(std::random_device{}());
    progress.start(bytes);
    std::uint64_t written = 0;
    std::optional<std::string> problem;
    while (written < bytes && !problem) {
        if (platform::SignalCatcher::Caught() != 0) {
            problem = "interrupted";
            break;
        }
        for (std::size_t i = 0; i < kBlock / 8; ++i) block[i] = generator();
        const auto* data = reinterpret_cast<const char*>(block.get());
        std::size_t left =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, bytes - written));
        while (left > 0) {
            const ssize_t n = write(fd, data, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                problem = n < 0 ? std::strerror(errno) : "nothing written";
                break;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
            written += static_cast<std::uint64_t>(n);
        }
        progress.update(written, "generating the sample");
    }
    if (close(fd) != 0 && !problem) problem = std::strerror(errno);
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
        std::cerr << "cipherbench-cli: cannot make a temporary folder: " << std::strerror(errno)
                  << "\n";
        return kExitRunFailed;
    }
    ProgressLine progress(STDERR_FILENO, ProgressDelay());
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

    Options runOptions = options;
    runOptions.input = input;
    runOptions.output = folder.file("output.bin");
    CliSession session(runOptions);

    const std::vector<SweepCase> cases = SweepCases();
    const std::uint64_t total = sizeError ? 0 : inputBytes * cases.size();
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
