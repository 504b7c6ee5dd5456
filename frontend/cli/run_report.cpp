/*
 * Turns the state of the dialog after a run into a RunReport and writes reports as JSON, CSV or an
 * aligned text table. ReportFromDialog() reads the dialog's current fields, so it has to be called
 * while they still belong to that run; FailedRunReport() starts from the same reading and blanks
 * the results. CombineRuns() folds repeated runs of one job into a single report. Rates are not
 * stored but computed from bytes and library seconds, and a rate without a value becomes null in
 * JSON, an empty cell in CSV and a dash in text.
 */
#include "cli/run_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine_names.h"
#include "text/utf8.h"

namespace cipherbench::cli {

namespace {

constexpr double kTicksPerSecond = 1e7;  // the dialog's clock counts 100 ns

std::string Number(double value, int decimals) {
    char text[64];
    // The decimal point follows the C locale's LC_NUMERIC; the JSON and CSV output relies on it
    // being a dot, as it is unless setlocale() changes it.
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string OptionalNumber(const std::optional<double>& value, int decimals, const char* none) {
    return value ? Number(*value, decimals) : std::string(none);
}

// A JSON string: quotes, backslashes and control characters escaped; a
// byte that is not valid UTF-8 (file names may hold any byte) becomes
// U+FFFD, so the document stays valid.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (char32_t c : text::DecodeUtf8(text)) {
        // These 128 code points stand for the undecodable bytes 0x80 to 0xFF. They are lone
        // surrogates, which valid UTF-8 cannot encode, so no real character is replaced here.
        if (c >= 0xDC80 && c <= 0xDCFF) {
            out += "\\ufffd";
        } else if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            // Encodes the code point as UTF-8 again: the first byte tells the length and each
            // further byte carries six bits. U+00E9 gives 0xC3 0xA9.
            std::string encoded;
            if (c < 0x80) {
                encoded += static_cast<char>(c);
            } else if (c < 0x800) {
                encoded += static_cast<char>(0xC0 | (c >> 6));
                encoded += static_cast<char>(0x80 | (c & 0x3F));
            } else if (c < 0x10000) {
                encoded += static_cast<char>(0xE0 | (c >> 12));
                encoded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                encoded += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                encoded += static_cast<char>(0xF0 | (c >> 18));
                encoded += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                encoded += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                encoded += static_cast<char>(0x80 | (c & 0x3F));
            }
            out += encoded;
        }
    }
    return out + "\"";
}

std::string JsonOptionalString(const std::optional<std::string>& text) {
    return text ? JsonString(*text) : "null";
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a quoted field is doubled, so a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::optional<double> RunReport::rateMbps() const {
    // Zero seconds, as in a failed report or a run shorter than one clock tick, gives no rate
    // instead of a division by zero.
    if (librarySeconds <= 0) return std::nullopt;
    // 1,000,000 bytes in 0.01 s are 800 Mbps here and 100 MB/s in rateMBps().
    return static_cast<double>(bytes) * 8 / librarySeconds / 1e6;
}

std::optional<double> RunReport::rateMBps() const {
    if (librarySeconds <= 0) return std::nullopt;
    return static_cast<double>(bytes) / librarySeconds / 1e6;
}

std::optional<double> RunReport::rateMBpsMin() const {
    // The lowest rate belongs to the slowest run, hence the longest time; rateMBpsMax() mirrors
    // this with the shortest.
    if (librarySecondsMax <= 0) return std::nullopt;
    return static_cast<double>(bytes) / librarySecondsMax / 1e6;
}

std::optional<double> RunReport::rateMBpsMax() const {
    if (librarySecondsMin <= 0) return std::nullopt;
    return static_cast<double>(bytes) / librarySecondsMin / 1e6;
}

namespace {

// Needs at least one value, which CombineRuns() ensures by returning early. The vector is taken by
// value, so sorting leaves the caller's order alone. 0.3, 0.1, 0.2 gives 0.2; with 0.4 added, the
// two middle values average to 0.25.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

RunReport CombineRuns(const std::vector<RunReport>& runs) {
    if (runs.empty()) return RunReport{};
    // Whatever is not set below, such as bytes, engine and mac, is the first run's, so the runs
    // must all be of the same job.
    RunReport combined = runs.front();
    std::vector<double> library, wall;
    for (const RunReport& run : runs) {
        library.push_back(run.librarySeconds);
        wall.push_back(run.wallSeconds);
    }
    combined.runs = static_cast<int>(runs.size());
    // The median rate is later derived from this median time, not from the single rates: 100 MB in
    // 1 s and in 2 s gives 1.5 s and so 66.7 MB/s, not 75.
    combined.librarySeconds = Median(library);
    combined.wallSeconds = Median(wall);
    combined.librarySecondsMin = *std::min_element(library.begin(), library.end());
    combined.librarySecondsMax = *std::max_element(library.begin(), library.end());
    return combined;
}

std::string RepeatSummary(const RunReport& r) {
    // Seven decimals are enough to show a single 100 ns tick of the dialog's clock.
    return "Runs: " + std::to_string(r.runs) + "; library time median " +
           Number(r.librarySeconds, 7) + " s (" + Number(r.librarySecondsMin, 7) + " to " +
           Number(r.librarySecondsMax, 7) + "); rate median " +
           OptionalNumber(r.rateMBps(), 1, "-") + " MB/s (" +
           OptionalNumber(r.rateMBpsMin(), 1, "-") + " to " +
           OptionalNumber(r.rateMBpsMax(), 1, "-") + ")";
}

std::string_view AlgorithmName(std::int32_t algorithm) {
    return algorithm == kAlgorithmAes ? "aes" : "camellia";
}

std::string_view ModeName(std::int32_t mode) {
    switch (mode) {
        case kModeCbcEncrypt:
            return "cbc-encrypt";
        case kModeCbcDecrypt:
            return "cbc-decrypt";
        case kModeCbcMac:
            return "cbc-mac";
        case kModeEcbEncrypt:
            return "ecb-encrypt";
        case kModeEcbDecrypt:
            return "ecb-decrypt";
        // CTR has no case of its own, so a value outside the known modes would be named ctr too.
        default:
            return "ctr";
    }
}

// CBC encryption and CBC-MAC feed each block's result into the next, so their blocks cannot be
// shared out between threads; the other modes have no such chain.
bool ModeUsesThreads(std::int32_t mode) { return mode != kModeCbcEncrypt && mode != kModeCbcMac; }

std::string EngineName(std::int32_t algorithm, std::int32_t processing) {
    // The name is worked out from the processor and the choice at the time of the call, not
    // recorded by the run. For Camellia the choice has no influence.
    const blockforge::CpuFeatures features = blockforge::probeCpuFeatures();
    return algorithm == kAlgorithmAes ? blockforge::aesEngineName(AesSelector(processing), features)
                                      : blockforge::camelliaEngineName(features);
}

RunReport ReportFromDialog(const CCipherbenchDlg& dlg, double wallSeconds) {
    RunReport report;
    report.algorithm = dlg.m_algorithm;
    report.mode = dlg.m_mode;
    // The key size is an index: 0, 1 and 2 give 128, 192 and 256 bits.
    report.keyBits = 128 + 64 * dlg.m_keySize;
    // For Camellia the field stays empty, because the choice applies to AES only. Choices other
    // than AES-NI and auto are all reported as x86.
    if (dlg.m_algorithm == kAlgorithmAes) {
        report.processing = dlg.m_processing == kProcessingAesNi  ? "aes-ni"
                            : dlg.m_processing == kProcessingAuto ? "auto"
                                                                  : "x86";
    }
    report.engine = EngineName(dlg.m_algorithm, dlg.m_processing);
    // The multi-thread choice may stay set in a mode that cannot use it, so such a run is reported
    // with one thread.
    report.threads = dlg.m_threading == kMultiThread && ModeUsesThreads(dlg.m_mode) ? 2 : 1;
    report.bytes = static_cast<std::uint64_t>(dlg.m_inputSize);
    // 2,500,000 ticks become 0.25 s. A single run is its own minimum and maximum, so the spread
    // has values without CombineRuns().
    report.librarySeconds = static_cast<double>(dlg.m_cipherTime) / kTicksPerSecond;
    report.librarySecondsMin = report.librarySeconds;
    report.librarySecondsMax = report.librarySeconds;
    report.wallSeconds = wallSeconds;
    report.input = dlg.m_inputPath;
    // A report carries either a MAC or an output path: CBC-MAC leaves the path unset, and the
    // other modes leave the MAC unset.
    if (dlg.m_mode == kModeCbcMac) {
        std::string hex;
        for (std::uint8_t byte : dlg.m_mac) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", byte);
            hex += digits;
        }
        report.mac = hex;
    } else {
        report.output = dlg.m_outputPath;
    }
    return report;
}

RunReport FailedRunReport(const CCipherbenchDlg& dlg, std::uint64_t bytes, std::string error) {
    // Only the choices and paths are kept from the dialog. The size comes from the caller, the
    // zero times leave every rate without a value, and the MAC is dropped because the dialog's
    // bytes are not the result of a successful run.
    RunReport report = ReportFromDialog(dlg, 0);
    report.bytes = bytes;
    report.librarySeconds = 0;
    report.librarySecondsMin = 0;
    report.librarySecondsMax = 0;
    report.mac.reset();
    report.error = std::move(error);
    return report;
}

// The keys mac and error appear only when they are set, while processing, output and the rates are
// always present and may be null.
std::string JsonObject(const RunReport& r) {
    std::string json = "{";
    json += "\"algorithm\": " + JsonString(std::string(AlgorithmName(r.algorithm)));
    json += ", \"mode\": " + JsonString(std::string(ModeName(r.mode)));
    json += ", \"key_bits\": " + std::to_string(r.keyBits);
    json += ", \"processing\": " + JsonOptionalString(r.processing);
    json += ", \"engine\": " + JsonString(r.engine);
    json += ", \"threads\": " + std::to_string(r.threads);
    json += ", \"bytes\": " + std::to_string(r.bytes);
    json += ", \"library_seconds\": " + Number(r.librarySeconds, 7);
    json += ", \"rate_mbps\": " + OptionalNumber(r.rateMbps(), 3, "null");
    json += ", \"rate_mb_per_s\": " + OptionalNumber(r.rateMBps(), 3, "null");
    json += ", \"wall_seconds\": " + Number(r.wallSeconds, 6);
    json += ", \"runs\": " + std::to_string(r.runs);
    json += ", \"library_seconds_min\": " + Number(r.librarySecondsMin, 7);
    json += ", \"library_seconds_max\": " + Number(r.librarySecondsMax, 7);
    json += ", \"rate_mb_per_s_min\": " + OptionalNumber(r.rateMBpsMin(), 3, "null");
    json += ", \"rate_mb_per_s_max\": " + OptionalNumber(r.rateMBpsMax(), 3, "null");
    if (r.mac) json += ", \"mac\": " + JsonString(*r.mac);
    json += ", \"input\": " + JsonString(r.input);
    json += ", \"output\": " + JsonOptionalString(r.output);
    if (r.error) json += ", \"error\": " + JsonString(*r.error);
    return json + "}";
}

std::string JsonArray(const std::vector<RunReport>& reports) {
    std::string json = "[";
    for (std::size_t i = 0; i < reports.size(); ++i)
        json += (i == 0 ? "\n  " : ",\n  ") + JsonObject(reports[i]);
    // An empty list gives [] on one line; otherwise each object has its own line.
    return json + (reports.empty() ? "]\n" : "\n]\n");
}

std::string CsvTable(const std::vector<RunReport>& reports) {
    std::string csv =
        "algorithm,mode,key_bits,processing,engine,threads,bytes,library_seconds,rate_mbps,"
        "rate_mb_per_s,wall_seconds,mac,input,output,error,runs,library_seconds_min,"
        "library_seconds_max,rate_mb_per_s_min,rate_mb_per_s_max\r\n";
    for (const RunReport& r : reports) {
        // The cells must keep the order of the heading above, where the figures for repeated runs
        // come last, after error. Processing and mac go unquoted, as they hold only fixed words or
        // hexadecimal digits.
        csv += std::string(AlgorithmName(r.algorithm)) + "," + std::string(ModeName(r.mode)) + "," +
               std::to_string(r.keyBits) + "," + r.processing.value_or("") + "," +
               CsvField(r.engine) + "," + std::to_string(r.threads) + "," +
               std::to_string(r.bytes) + "," + Number(r.librarySeconds, 7) + "," +
               OptionalNumber(r.rateMbps(), 3, "") + "," + OptionalNumber(r.rateMBps(), 3, "") +
               "," + Number(r.wallSeconds, 6) + "," + r.mac.value_or("") + "," +
               CsvField(r.input) + "," + CsvField(r.output.value_or("")) + "," +
               CsvField(r.error.value_or("")) + "," + std::to_string(r.runs) + "," +
               Number(r.librarySecondsMin, 7) + "," + Number(r.librarySecondsMax, 7) + "," +
               OptionalNumber(r.rateMBpsMin(), 3, "") + "," +
               OptionalNumber(r.rateMBpsMax(), 3, "") + "\r\n";
    }
    return csv;
}

std::string TextTable(const std::vector<RunReport>& reports) {
    // Every column as wide as its widest cell, so engine names of any length
    // keep the table aligned; text to the left, figures to the right. The
    // spread of the rates is shown when the jobs ran more than once.
    struct Column {
        const char* heading;
        bool alignLeft;
    };
    // One repeated report is enough to give every row the two extra columns.
    const bool repeated =
        std::any_of(reports.begin(), reports.end(), [](const RunReport& r) { return r.runs > 1; });
    std::vector<Column> columns = {
        {"Algorithm", true},    {"Mode", true},      {"Key", false},         {"Choice", true},
        {"Engine", true},       {"Threads", false},  {"Library [s]", false}, {"Rate [MB/s]", false},
        {"Rate [Mbps]", false}, {"Wall [s]", false},
    };
    if (repeated) {
        columns.push_back({"Runs", false});
        columns.push_back({"Spread [MB/s]", false});
    }
    using Row = std::vector<std::string>;
    std::vector<Row> rows;
    Row heading;
    for (const Column& column : columns) heading.emplace_back(column.heading);
    rows.push_back(heading);
    for (const RunReport& r : reports) {
        // A failed report keeps this word in its time column, and its rates become dashes because
        // its times are zero.
        char seconds[32] = "failed", wall[32];
        if (!r.error) std::snprintf(seconds, sizeof seconds, "%.4f", r.librarySeconds);
        std::snprintf(wall, sizeof wall, "%.3f", r.wallSeconds);
        // The cells must match columns in number and order, since both loops below index each row
        // by column; the two extra cells therefore depend on the same flag as their headings.
        Row row = {std::string(AlgorithmName(r.algorithm)),
                   std::string(ModeName(r.mode)),
                   std::to_string(r.keyBits),
                   r.processing.value_or("-"),
                   r.engine,
                   std::to_string(r.threads),
                   seconds,
                   OptionalNumber(r.rateMBps(), 1, "-"),
                   OptionalNumber(r.rateMbps(), 1, "-"),
                   wall};
        if (repeated) {
            row.push_back(std::to_string(r.runs));
            // If the fastest run took no measurable time there is no upper rate, and the whole
            // range becomes a dash.
            row.push_back(r.rateMBpsMin() && r.rateMBpsMax()
                              ? Number(*r.rateMBpsMin(), 1) + "-" + Number(*r.rateMBpsMax(), 1)
                              : std::string("-"));
        }
        rows.push_back(row);
    }
    std::vector<std::size_t> widths(columns.size());
    // The heading is the first row, so no column gets narrower than its title.
    for (const Row& row : rows)
        for (std::size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    std::string table;
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The width is at least the size of each cell, so this unsigned subtraction cannot
            // wrap. In the Threads column, 7 wide, the figure 1 gets six spaces before it.
            const std::string padding(widths[c] - row[c].size(), ' ');
            if (c != 0) table += ' ';
            table += columns[c].alignLeft ? row[c] + padding : padding + row[c];
        }
        table += '\n';
    }
    return table;
}

}  // namespace cipherbench::cli
