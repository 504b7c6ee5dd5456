// Whether two names reach one file. The run driver asks before it
// overwrites the input, and only then works in place.
#pragma once

#include <string>

namespace platform {

// Decided by the file's identity after the system has resolved each name
// (symbolic links, "..", mount points): the same device and inode. So the
// same path, a hard link, a symbolic link and a path through links all
// name the input, while two names that merely look alike as text do not.
// A name that reaches no existing file is no other file's name.
// The question is the platform's: a system whose names work otherwise
// answers it by its own rule (on Windows the full path names, compared
// without regard to the case of ASCII letters, and failing that the file's
// identity: volume and file index).
bool SameFile(const std::string& a, const std::string& b);

// Whether the name reaches the file that standard output writes to (such
// as /dev/stdout, or the file standard output is redirected to).
bool IsStandardOutput(const std::string& name);

}  // namespace platform
