// cipherbench-cli --sweep: every algorithm, mode and key size, with one and
// two threads where the mode can use two, over one input file (given, or a
// generated sample in a temporary folder that is removed afterwards, also
// after an error or a signal), reported as one table, JSON or CSV.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/cli_options.h"

namespace cipherbench::cli {

struct SweepCase {
    std::int32_t algorithm;
    std::int32_t mode;
    std::int32_t keySize;
    std::int32_t threading;
};

// Every combination, in the order of the report.
std::vector<SweepCase> SweepCases();

// Runs the sweep and prints its report; the program's exit status. A
// signal that asks the program to end stops the sweep, removes the
// temporary folder and ends the program as the signal asked.
int RunSweep(const Options& options);

}  // namespace cipherbench::cli
