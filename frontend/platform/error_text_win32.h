// The system's own words for a Windows error code.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// The text FormatMessage gives for error, in UTF-8 and without the line end
// it adds; "error <code>" where the system has no text for it.
std::string ErrorText(DWORD error);

}  // namespace platform
