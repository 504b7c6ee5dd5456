// The longest file name the name fields take, the same on every system:
// Linux's path limit. Windows reaches such names through the "\\?\" form
// (platform/system_path_win32.h). A longer name is refused when the fields
// are read, never cut.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t kMaxPathChars = 4096;

}  // namespace platform
