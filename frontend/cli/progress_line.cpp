/*
 * Times a piece of work and redraws its progress in place. start() sets the total and the moment
 * from which both the delay and the rate count, so it comes before the first update(). An update()
 * that passes the terminal and time checks builds its line with Text(), narrows it with Fit() and
 * sets drawn_, which tells finish(), also run by the destructor, that there is something to erase.
 */
#include "cli/progress_line.h"

#include <cstdio>
#include <cstdlib>

#include "platform/terminal.h"

namespace cipherbench::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::string Bytes(std::uint64_t bytes) {
    char text[32];
    // Sizes are in binary units but the rate in Text() is decimal: 100 MiB done in one second
    // reads 104.9 MB/s.
    const double mib = static_cast<double>(bytes) / (1 << 20);
    if (mib >= 1024)
        std::snprintf(text, sizeof text, "%.2f GiB", mib / 1024);
    else
        std::snprintf(text, sizeof text, "%.1f MiB", mib);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, Clock::duration delay)
    : stream_(stream), enabled_(platform::IsTerminal(stream)), delay_(delay) {}

ProgressLine::~ProgressLine() { finish(); }

void ProgressLine::start(std::uint64_t total) {
    total_ = total;
    started_ = Clock::now();
}

void ProgressLine::update(std::uint64_t done, const std::string& label) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The redraw interval holds only while a line stands: finish() clears drawn_, so the next
    // update() past the delay draws at once.
    if (now - started_ < delay_ || (drawn_ && now - lastDrawn_ < kRedrawInterval)) return;
    lastDrawn_ = now;
    drawn_ = true;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    // Back to the start of the line, the text, then erase what is left of
    // a longer previous line.
    std::string line = "\r";
    line += Fit(Text(done, total_, seconds, label), label, platform::TerminalColumns(stream_));
    line += "\x1b[K";
    // A progress line is not worth failing for: write errors are ignored.
    std::fputs(line.c_str(), stream_);
    std::fflush(stream_);
}

void ProgressLine::finish() {
    if (!drawn_) return;
    drawn_ = false;
    std::fputs("\r\x1b[K", stream_);
    std::fflush(stream_);
}

std::string ProgressLine::Fit(const std::string& text, const std::string& label, int columns) {
    if (columns <= 0) return text;
    // Every character of the line is ASCII: one byte, one column.
    const auto room = static_cast<std::size_t>(columns - 1);
    if (text.size() <= room) return text;
    std::string shorter = text;
    const std::string prefix = label + ": ";
    if (!label.empty() && shorter.starts_with(prefix)) shorter.erase(0, prefix.size());
    // The cut takes the end of the text, so the time left goes first.
    if (shorter.size() > room) shorter.resize(room);
    return shorter;
}

ProgressLine::Clock::duration ProgressDelay() {
    const char* text = std::getenv("CIPHERBENCH_PROGRESS_DELAY_MS");
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long milliseconds = std::strtol(text, &end, 10);
        // A number with a tail, such as 5s, or a negative one falls back to one second; 0 draws
        // from the first update.
        if (*end == '\0' && milliseconds >= 0) return std::chrono::milliseconds(milliseconds);
    }
    return std::chrono::seconds(1);
}

std::string ProgressLine::Text(std::uint64_t done, std::uint64_t total, double seconds,
                               const std::string& label) {
    std::string text = label.empty() ? "" : label + ": ";
    text += Bytes(done) + " of " + Bytes(total);
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char figures[64];
    std::snprintf(figures, sizeof figures, ", %.1f MB/s", rate / 1e6);
    text += figures;
    // A zero rate cannot be divided by, and done above total would wrap the unsigned subtraction.
    // 300 MB left at 4 MB/s gives 75 seconds, shown as 1:15.
    if (rate > 0 && done <= total) {
        const auto left =
            static_cast<std::uint64_t>(static_cast<double>(total - done) / rate + 0.5);
        std::snprintf(figures, sizeof figures, ", %llu:%02llu left",
                      static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
        text += figures;
    }
    return text;
}

}  // namespace cipherbench::cli
