// A progress line on a terminal: bytes done of the total, the rate and the
// time left, redrawn in place. It appears only when its stream is a
// terminal and only once the work has taken longer than a delay (a second
// by default), so short runs, pipes and logs stay clean. It is cut to the
// terminal's width, so a redraw never leaves a wrapped line behind, and
// whoever writes a message on the same stream calls finish() first.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace cipherbench::cli {

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Draws on the stream when it is a terminal; never otherwise.
    explicit ProgressLine(std::FILE* stream, Clock::duration delay = std::chrono::seconds(1));
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return enabled_; }

    // Starts the clock for work of `total` bytes, labelled (such as "aes
    // ctr 128"); a label may change between updates.
    void start(std::uint64_t total);
    void setTotal(std::uint64_t total) { total_ = total; }
    void update(std::uint64_t done, const std::string& label = {});
    // Erases the line, if one was drawn.
    void finish();

    // The text of the line for the figures given (no control characters).
    static std::string Text(std::uint64_t done, std::uint64_t total, double seconds,
                            const std::string& label);
    // The text shortened to fit a terminal of that many columns without
    // wrapping (the last column stays free, where some terminals wrap at
    // once): first without its label, then cut. 0 columns: as it is.
    static std::string Fit(const std::string& text, const std::string& label, int columns);

private:
    std::FILE* stream_;
    bool enabled_;
    Clock::duration delay_;
    Clock::time_point started_{};
    Clock::time_point lastDrawn_{};
    std::uint64_t total_ = 0;
    bool drawn_ = false;
};

// How long work runs before its progress line appears: a second, or the
// milliseconds of the environment variable CIPHERBENCH_PROGRESS_DELAY_MS.
ProgressLine::Clock::duration ProgressDelay();

}  // namespace cipherbench::cli
