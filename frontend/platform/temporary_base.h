// What a program needs to keep folders of its own in the system's
// temporary folder and to clear away those that a killed run of it left
// there: where that folder is, which process made a folder, whether that
// process is still there, and how much room is left.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The system's temporary folder, in UTF-8: $TMPDIR, or /tmp when it is
// unset or empty; on Windows the folder GetTempPathW names (%TMP%, else
// %TEMP%, else the user's profile folder), without its final backslash.
std::string TemporaryBase();

// The setting that chooses that folder, for a message that suggests
// another: TMPDIR, or on Windows TMP (read before TEMP).
const char* TemporaryBaseSetting();

long CurrentProcessId();

// Whether the process of that id is gone for sure; false when it lives or
// the system will not say (another user's process, say).
bool ProcessIsGone(long id);

// Whether path is a folder (not a link to one) that the current user owns,
// so that the program may remove it; on Windows, where the temporary folder
// is the user's own, a folder that is no link.
bool IsOwnFolder(const std::string& path);

// Bytes free for the current user in the file system of path; none if
// unknown.
std::optional<std::uint64_t> FreeBytes(const std::string& path);

}  // namespace platform
