// Standard output of cipherbench-cli: the results count only once they are
// written, flushed and the stream closed, as cat and sort count them.
// (platform/standard_descriptors.h keeps a closed standard descriptor from
// being taken by a file the program opens.)
#pragma once

#include <string_view>

namespace cipherbench::cli {

// Writes text to standard output and flushes it; the first failure is
// remembered, with its cause, for FinishStandardOutput.
void WriteStandardOutput(std::string_view text);

// Flushes and closes standard output. The status to exit with: `status`
// when every write worked, else (the cause said on standard error) 1, or
// `status` if it already tells of a failure.
int FinishStandardOutput(int status);

}  // namespace cipherbench::cli
