// Whether a standard stream is a terminal (a person watching), as opposed
// to a file or a pipe, and how wide that terminal is.
#pragma once

#include <cstdio>

namespace platform {

bool IsTerminal(std::FILE* stream);

// The terminal's width in columns, asked anew on each call (a window may be
// resized); 0 when the stream is no terminal or the width is unknown.
int TerminalColumns(std::FILE* stream);

}  // namespace platform
