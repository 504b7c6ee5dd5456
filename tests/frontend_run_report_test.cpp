// The report of repeated runs of one job: the median and the spread of the
// library time, and how the text, JSON and CSV forms carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_report.h"

namespace {

using namespace cipherbench;
using namespace cipherbench::cli;

RunReport OneRun(double librarySeconds, double wallSeconds) {
    RunReport report;
    report.engine = "aes-ni";
    report.bytes = 1'000'000;
    report.librarySeconds = librarySeconds;
    report.librarySecondsMin = librarySeconds;
    report.librarySecondsMax = librarySeconds;
    report.wallSeconds = wallSeconds;
    report.input = "in.bin";
    report.output = "out.bin";
    return report;
}

TEST(CombineRuns, TakesTheMedianAndTheFastestAndSlowestRun) {
    struct Case {
        std::vector<double> library;
        double median, fastest, slowest;
    };
    const Case cases[] = {
        {{0.004}, 0.004, 0.004, 0.004},
        {{0.003, 0.001, 0.002}, 0.002, 0.001, 0.003},
        // An even count: the mean of the middle two.
        {{0.004, 0.001, 0.002, 0.003}, 0.0025, 0.001, 0.004},
        // One slow outlier moves the spread, not the median.
        {{0.001, 0.001, 0.100}, 0.001, 0.001, 0.100},
    };
    for (const Case& c : cases) {
        std::vector<RunReport> runs;
        for (double seconds : c.library) runs.push_back(OneRun(seconds, seconds * 10));
        const RunReport combined = CombineRuns(runs);
        EXPECT_EQ(combined.runs, static_cast<int>(c.library.size()));
        EXPECT_DOUBLE_EQ(combined.librarySeconds, c.median);
        EXPECT_DOUBLE_EQ(combined.wallSeconds, c.median * 10);
        EXPECT_DOUBLE_EQ(combined.librarySecondsMin, c.fastest);
        EXPECT_DOUBLE_EQ(combined.librarySecondsMax, c.slowest);
        EXPECT_DOUBLE_EQ(*combined.rateMBpsMax(), 1.0 / c.fastest);
        EXPECT_DOUBLE_EQ(*combined.rateMBpsMin(), 1.0 / c.slowest);
    }
}

TEST(CombineRuns, EveryFormCarriesTheRunsAndTheSpread) {
    const RunReport combined =
        CombineRuns({OneRun(0.002, 0.01), OneRun(0.001, 0.01), OneRun(0.004, 0.01)});
    const std::string json = JsonObject(combined);
    for (const char* piece :
         {"\"library_seconds\": 0.0020000", "\"runs\": 3", "\"library_seconds_min\": 0.0010000",
          "\"library_seconds_max\": 0.0040000", "\"rate_mb_per_s\": 500.000",
          "\"rate_mb_per_s_min\": 250.000", "\"rate_mb_per_s_max\": 1000.000"})
        EXPECT_NE(json.find(piece), std::string::npos) << piece << "\n" << json;

    const std::string csv = CsvTable({combined});
    // The columns of the spread come after every earlier column, so a
    // reader that takes columns by position reads what it read before.
    EXPECT_NE(csv.find("wall_seconds,mac,input,output,error,runs,library_seconds_min,"
                       "library_seconds_max,rate_mb_per_s_min,rate_mb_per_s_max\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find(",3,0.0010000,0.0040000,250.000,1000.000\r\n"), std::string::npos) << csv;

    EXPECT_EQ(RepeatSummary(combined),
              "Runs: 3; library time median 0.0020000 s (0.0010000 to 0.0040000); rate median "
              "500.0 MB/s (250.0 to 1000.0)");
    const std::string table = TextTable({combined});
    EXPECT_NE(table.find("Spread [MB/s]"), std::string::npos) << table;
    EXPECT_NE(table.find("250.0-1000.0"), std::string::npos) << table;
    // One run per job: no spread to show.
    EXPECT_EQ(TextTable({OneRun(0.002, 0.01)}).find("Spread"), std::string::npos);
}

// A failed run has no time: its spread is empty, not a division by zero.
TEST(CombineRuns, AFailedRunHasNoRates) {
    RunReport failed = OneRun(0, 0);
    failed.error = "nothing was run";
    EXPECT_FALSE(failed.rateMBpsMin());
    EXPECT_FALSE(failed.rateMBpsMax());
    EXPECT_NE(JsonObject(failed).find("\"rate_mb_per_s_min\": null"), std::string::npos);
}

}  // namespace
