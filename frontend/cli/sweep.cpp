#include "cli/sweep.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "cli/cli_session.h"
#include "cli/progress_line.h"
#include "cli/run_report.h"
#include "cli/standard_streams.h"
#include "platform/file_io.h"
#include "platform/file_kind.h"
#include "platform/signal_catcher.h"
#include "platform/temporary_base.h"

namespace cipherbench::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolderPrefix = "cipherbench-sweep-";

// Names are UTF-8 on every system; a path made from a plain string would
// take the ANSI code page on Windows.
fs::path PathOf(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string NameOf(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// The process id in a sweep folder's name "cipherbench-sweep-PID-XXXXXXXX";
// none for any other name.
std::optional<long> OwnerOf(const std::string& name) {
    if (!name.starts_with(kFolderPrefix)) return std::nullopt;
    const std::string rest = name.substr(kFolderPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.size() - dash - 1 != 8) return std::nullopt;
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 99'999'999) return std::nullopt;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

// Removes the sweep folders that a sweep of this user left behind when it
// was killed outright (SIGKILL, a power cut): folders of our name pattern,
// owned by us, whose process is gone. Anything else stays untouched.
void RemoveStaleFolders(const std::string& base) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(base), error)) {
        const std::optional<long> owner = OwnerOf(NameOf(entry.path().filename()));
        if (!owner) continue;
        if (!platform::IsOwnFolder(NameOf(entry.path()))) continue;
        if (!platform::ProcessIsGone(*owner)) continue;  // alive, or not ours to judge
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
}

// A folder of our own in the system's temporary folder, readable by its
// owner only and named after this process, removed with everything in it
// when the object goes, or earlier by remove().
class TemporaryFolder {
public:
    TemporaryFolder() {
        const std::string base = platform::TemporaryBase();
        RemoveStaleFolders(base);
        std::random_device random;
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%ld-%08x", kFolderPrefix.data(),
                          platform::CurrentProcessId(), random());
            const fs::path candidate = PathOf(base) / name;
            // Made here and now, or not ours: an existing name is never taken.
            if (fs::create_directory(candidate, error)) {
                fs::permissions(candidate, fs::perms::owner_all, error);
                path_ = NameOf(candidate);
                return;
            }
            if (error) {
                problem_ = base + ": " + error.message();
                return;
            }
        }
        problem_ = "no free name in " + base;
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    bool made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }
    std::string file(const char* name) const { return NameOf(PathOf(path_) / name); }
    void remove() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(PathOf(path_), ignored);
        path_.clear();
    }

private:
    std::string path_;
    std::string problem_;
};

// Why the given input cannot serve a sweep, said once here rather than by
// every run; nothing when it can. Its size on success.
std::optional<std::string> CheckInput(const std::string& input, std::uint64_t& bytes) {
    std::uint64_t size = 0;
    const std::optional<platform::FileKind> kind = platform::KindOf(input, size);
    if (!kind) return platform::LastErrorText();
    if (*kind != platform::FileKind::Regular)
        return std::string("a sweep needs a regular file as input, and this is ") +
               (*kind == platform::FileKind::Folder   ? "a folder"
                : *kind == platform::FileKind::Fifo   ? "a FIFO"
                : *kind == platform::FileKind::Socket ? "a socket"
                                                      : "a device");
    const int fd = platform::OpenInputFile(input, false);
    if (fd < 0) return platform::LastErrorText();
    platform::CloseFile(fd);
    bytes = size;
    return std::nullopt;
}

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
    ProgressLine progress(stderr, ProgressDelay());

    std::uint64_t inputBytes = options.sampleBytes.value_or(kDefaultSampleBytes);
    if (options.input) {
        if (const auto problem = CheckInput(*options.input, inputBytes)) {
            std::cerr << "cipherbench-cli: cannot sweep over " << *options.input << ": " << *problem
                      << "\n";
            return kExitRunFailed;
        }
    }
    TemporaryFolder folder;
    if (!folder.made()) {
        std::cerr << "cipherbench-cli: cannot make a temporary folder: " << folder.problem()
                  << "\n";
        return kExitRunFailed;
    }
    const auto endIfAsked = [&](int signal) {
        if (signal == 0) return;
        progress.finish();
        folder.remove();
        std::cerr << "cipherbench-cli: " << platform::SignalName(signal)
                  << ": the sweep was stopped and its temporary folder removed\n";
        platform::EndBySignal(signal);
    };

    // Room for the sample and one output at a time, checked before a byte
    // is written: a sweep must not fill the disk and then fail every run.
    const std::uint64_t needed = (options.input ? 0 : inputBytes) + inputBytes;
    if (const std::optional<std::uint64_t> free = platform::FreeBytes(folder.path());
        free && *free < needed) {
        std::cerr << "cipherbench-cli: not enough room in " << platform::TemporaryBase()
                  << ": the sweep needs " << needed << " bytes ("
                  << (options.input ? "one output of " : "the sample and one output, each ")
                  << inputBytes << " bytes), and " << *free
                  << " are free; choose a smaller --size or another "
                  << platform::TemporaryBaseSetting() << "\n";
        return kExitRunFailed;
    }

    std::string input;
    if (options.input) {
        input = *options.input;
    } else {
        input = folder.file("sample.bin");
        if (const auto problem = WriteSample(input, inputBytes, progress)) {
            endIfAsked(platform::SignalCatcher::Caught());
            std::cerr << "cipherbench-cli: cannot write the sample " << input << ": " << *problem
                      << "\n";
            return kExitRunFailed;
        }
    }

    Options runOptions = options;
    runOptions.input = input;
    runOptions.output = folder.file("output.bin");
    CliSession session(runOptions);
    session.setBeforeMessage([&progress] { progress.finish(); });

    const std::vector<SweepCase> cases = SweepCases();
    const std::uint64_t total =
        inputBytes * cases.size() * static_cast<std::uint64_t>(options.repeat);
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
        const int messagesBefore = session.messagesShown();
        // The case runs --repeat times, each run timed on its own; the
        // first failure ends the case.
        const std::uint64_t caseStart = doneBefore;
        std::vector<RunReport> runs;
        for (int i = 0; i < options.repeat; ++i) {
            std::optional<RunReport> report = session.run();
            endIfAsked(session.endRequest());
            doneBefore += inputBytes;
            if (!report) {
                runs.clear();
                break;
            }
            runs.push_back(*report);
        }
        if (!runs.empty()) {
            reports.push_back(CombineRuns(runs));
        } else {
            progress.finish();
            std::cerr << "cipherbench-cli: " << Label(c) << " failed\n";
            // Listed all the same, with its message, so that a script sees
            // what failed and why.
            RunReport failed = FailedRunReport(session.dialog(), inputBytes,
                                               session.messagesShown() > messagesBefore
                                                   ? session.lastMessage()
                                                   : std::string("nothing was run"));
            reports.push_back(failed);
            ++failures;
        }
        doneBefore = caseStart + inputBytes * static_cast<std::uint64_t>(options.repeat);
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
            WriteStandardOutput(JsonArray(reports));
            break;
        case OutputFormat::Csv:
            WriteStandardOutput(CsvTable(reports));
            break;
        case OutputFormat::Text:
            WriteStandardOutput("# Sweep over " + std::to_string(inputBytes) + " bytes (" +
                                (options.input ? *options.input : std::string("generated sample")) +
                                "); time and rate count the library calls only" +
                                (options.repeat > 1 ? ", each the median of " +
                                                          std::to_string(options.repeat) + " runs"
                                                    : std::string()) +
                                "\n" + TextTable(reports));
            break;
    }
    return failures == 0 ? kExitSuccess : kExitRunFailed;
}

}  // namespace cipherbench::cli
