// A small throughput harness: times a callable over one buffer for a fixed
// wall-clock budget and prints one row beside a peer measured in the same
// run, as text or CSV.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace bench {

struct Options {
    std::size_t bufferBytes = 1 << 20;
    double secondsPerRow = 0.3;
    bool csv = false;
    // Time the calls by the thread's CPU time instead of the wall clock, so
    // that other work on a busy machine does not count (POSIX only).
    bool cpuTime = false;
    // Measurements per row and side, alternating between ours and the
    // peer's; the best of each is kept, since other work on the machine only
    // ever slows a measurement down.
    int repeats = 3;
};

// The user-mode emulator that runs this process (qemu-user, started by the
// kernel's binfmt_misc for a 32-bit program on a machine that refuses them,
// or by hand), or "" when the processor runs it. The emulator answers for
// /proc/self/exe with the guest program; the thread's own link is the
// kernel's and names what really runs.
inline std::string userModeEmulator() {
#if defined(__linux__)
    char self[4096] = {}, thread[4096] = {};
    const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
    const ssize_t threadLength = readlink("/proc/thread-self/exe", thread, sizeof thread - 1);
    if (selfLength > 0 && threadLength > 0 && std::strcmp(self, thread) != 0) return thread;
#endif
    return "";
}

// Parses --csv, --bytes N, --seconds S, --cpu-time, --repeats N; unknown
// arguments are ignored. Under an emulator there is nothing to measure:
// its figures would say how fast the emulator is, so the program stops.
inline Options parseOptions(int argc, char** argv) {
    if (const std::string emulator = userModeEmulator(); !emulator.empty()) {
        std::fprintf(stderr,
                     "%s runs under the emulator %s: its figures would not be "
                     "measurements of this processor; run it natively\n",
                     argc > 0 ? argv[0] : "benchmark", emulator.c_str());
        std::exit(2);
    }
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0)
            options.csv = true;
        else if (std::strcmp(argv[i], "--bytes") == 0 && i + 1 < argc)
            options.bufferBytes = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            options.secondsPerRow = std::strtod(argv[++i], nullptr);
        else if (std::strcmp(argv[i], "--cpu-time") == 0)
            options.cpuTime = true;
        else if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc)
            options.repeats = std::max(1, std::atoi(argv[++i]));
    }
    return options;
}

// Seconds on the clock that options asks for.
inline double now(const Options& options) {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    if (options.cpuTime) {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
#endif
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Megabytes (10^6 bytes) per second of run(bytes) over the time budget.
template <class Run>
double megabytesPerSecond(const Options& options, Run&& run) {
    run();  // warm up caches and the branch predictor
    // Reading the clock costs a system call with --cpu-time; on short
    // buffers it is read once per batch of calls of about a mebibyte.
    const std::size_t batch =
        std::max<std::size_t>(1, (std::size_t{1} << 20) / options.bufferBytes);
    std::size_t calls = 0;
    const double start = now(options);
    double elapsed = 0;
    do {
        for (std::size_t i = 0; i < batch; ++i) run();
        calls += batch;
        elapsed = now(options) - start;
    } while (elapsed < options.secondsPerRow);
    return static_cast<double>(calls * options.bufferBytes) / elapsed / 1e6;
}

// Ours and the peer's throughput, each the best of options.repeats turns
// taken alternately.
template <class Ours, class Theirs>
std::pair<double, double> bestOfTurns(const Options& options, Ours&& ours, Theirs&& theirs) {
    double oursBest = 0, theirsBest = 0;
    for (int turn = 0; turn < options.repeats; ++turn) {
        oursBest = std::max(oursBest, megabytesPerSecond(options, ours));
        theirsBest = std::max(theirsBest, megabytesPerSecond(options, theirs));
    }
    return {oursBest, theirsBest};
}

// The processor's model name, for the header of a report.
inline std::string processorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown processor";
}

inline void printHeader(const Options& options, const char* title) {
    if (options.csv)
        std::printf("engine,operation,key_bits,mb_per_s,peer,peer_mb_per_s,ratio\n");
    else
        std::printf("%s, buffer %zu bytes\n%-22s %-16s %5s %10s   %-14s %10s %7s\n", title,
                    options.bufferBytes, "engine", "operation", "key", "MB/s", "peer", "MB/s",
                    "ratio");
}

inline void printRow(const Options& options, const std::string& engine,
                     const std::string& operation, int keyBits, double ours,
                     const std::string& peer, double theirs) {
    const double ratio = theirs > 0 ? ours / theirs : 0;
    if (options.csv)
        std::printf("%s,%s,%d,%.1f,%s,%.1f,%.3f\n", engine.c_str(), operation.c_str(), keyBits,
                    ours, peer.c_str(), theirs, ratio);
    else
        std::printf("%-22s %-16s %5d %10.1f   %-14s %10.1f %6.2fx\n", engine.c_str(),
                    operation.c_str(), keyBits, ours, peer.c_str(), theirs, ratio);
    std::fflush(stdout);
}

// A buffer filled with a fixed pattern, offset by misalignment bytes.
struct Buffer {
    explicit Buffer(std::size_t bytes) : storage(bytes + 64) {
        for (std::size_t i = 0; i < storage.size(); ++i)
            storage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    std::uint8_t* data() { return storage.data() + 16; }
    std::vector<std::uint8_t> storage;
};

}  // namespace bench
