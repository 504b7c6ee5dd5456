// Whether a standard stream is a terminal (a person watching), as opposed
// to a file or a pipe.
#pragma once

#include <cstdio>

namespace platform {

bool IsTerminal(std::FILE* stream);

}  // namespace platform
