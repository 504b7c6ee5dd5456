// The standard descriptors 0, 1 and 2 of a command-line program, made safe
// before anything is written: none of them may be lost silently.
#pragma once

namespace platform {

// Opens a placeholder on each of descriptors 0, 1 and 2 that is closed:
// standard input reads nothing, writes to the others fail and none of them
// can be opened anew for writing (/dev/stdout then fails too), so no file
// the program opens takes its number and receives what was meant for the
// stream. On Windows the three also carry bytes as they are (no line-end
// translation), as on POSIX.
void HoldClosedStandardDescriptors();

}  // namespace platform
