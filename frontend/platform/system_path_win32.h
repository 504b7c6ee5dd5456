// Names as the Windows API's file calls take them, at any length.
#pragma once

#include <string>

namespace platform {

// name (UTF-8) as a wide path that the file calls reach whatever its
// length. A name that fits the classic limit is passed as it stands, so it
// keeps every meaning the system gives it (device names such as NUL among
// them). A longer one is made absolute and normalised by the system and
// given the "\\?\" form (UNC names "\\?\UNC\server\share\..."), which takes
// names of up to 32,767 characters without any setting of the machine.
std::wstring SystemPath(const std::string& name);

}  // namespace platform
