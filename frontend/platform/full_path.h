// Full path names as the window system forms them: a relative name is
// joined to the current folder, "." and ".." are folded and repeated
// separators merged. Purely lexical: links are not followed and the file
// need not exist. Whether two names reach one file is decided by
// SameFile (same_file.h), never by comparing these texts.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The full path of name; nothing when it cannot be formed (empty name, or
// the current folder is unknown).
std::optional<std::string> FullPathName(const std::string& name);

// Lexical form of an absolute path (the folding step of FullPathName).
std::string FoldAbsolutePath(const std::string& absolute);

}  // namespace platform
