// The standard streams of cipherbench-cli: none of them may be lost
// silently. A closed standard descriptor is held by one that refuses
// writes, so no file the program opens takes its number and receives what
// was meant for the stream; and the results on standard output count only
// once they are written, flushed and the stream closed, as cat and sort
// count them.
#pragma once

#include <string_view>

namespace cipherbench::cli {

// Opens a placeholder on each of descriptors 0, 1 and 2 that is closed:
// standard input reads nothing, writes to the others fail and none of them
// can be opened anew for writing (/dev/stdout then fails too).
void HoldClosedStandardDescriptors();

// Writes text to standard output and flushes it; the first failure is
// remembered, with its cause, for FinishStandardOutput.
void WriteStandardOutput(std::string_view text);

// Flushes and closes standard output. The status to exit with: `status`
// when every write worked, else (the cause said on standard error) 1, or
// `status` if it already tells of a failure.
int FinishStandardOutput(int status);

}  // namespace cipherbench::cli
