// The cause of the last failed file operation on this thread, kept by the
// file layer of every system for LastErrorText() (platform/file_io.h).
#pragma once

#include <string>

namespace platform {

// Forgets the cause: each operation starts with this.
void ClearFileError();

// Records cause as the reason the operation at hand failed.
void FailWith(std::string cause);

}  // namespace platform
