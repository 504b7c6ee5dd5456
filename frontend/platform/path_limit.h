// The longest file name the name fields take: the system's path limit.
// A longer name is refused when the fields are read, never cut.
#pragma once

#include <climits>
#include <cstddef>

namespace platform {

inline constexpr std::size_t kMaxPathChars = PATH_MAX;

}  // namespace platform
