// File operations of the installer: existence, atomic replacement, removal.
#pragma once

#include <string>

namespace forgeinstaller {

// True when the system reports attributes for path (a dangling link counts).
bool fileExists(const std::string& path);

// True when path, after its links, is something other than a regular file:
// a folder, a FIFO, a device or a socket. Decided without opening it.
bool isNonRegularFile(const std::string& path);

// Copies source over target without a moment in which target is missing or
// half written: the copy goes to a temporary file in the target's folder
// and is renamed over target. Programs that have the old file mapped keep
// their copy. A missing target folder is made first. A source that is not a
// regular file is refused without waiting on it. On failure target is
// unchanged and no temporary file remains.
bool replaceFile(const std::string& source, const std::string& target);

// Deletes path. False when the system refuses.
bool removeFile(const std::string& path);

// Refreshes the dynamic loader's cache so that programs find a library at
// once. Best effort: a failure changes nothing the user asked for.
void refreshLoaderCache();

}  // namespace forgeinstaller
