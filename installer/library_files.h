// File operations of the installer: existence, atomic replacement, removal,
// and the checks that let an install find every problem before it copies
// anything. A failed operation leaves its cause for lastErrorText().
#pragma once

#include <optional>
#include <string>

namespace forgeinstaller {

// What a source in lib/ is, judged after its links, without opening
// anything that could make the installer wait (a FIFO).
enum class SourceState {
    Usable,      // a regular file that can be read
    Missing,     // not there, or a link to nothing
    NotRegular,  // a folder, FIFO, device or socket
    Unreadable,  // there, but the system refuses to let it be read
};
struct SourceCheck {
    SourceState state = SourceState::Usable;
    std::string cause;  // for anything but Usable: what the system says, and why
};
SourceCheck checkSource(const std::string& path);

// Why target could not be replaced now (a file in the way of its folder,
// a folder that may not be written, on Windows a library that a running
// program holds), or nothing when no obstacle shows before the copy.
std::optional<std::string> targetProblem(const std::string& target);

// The system's package that provides the library file of that name, where
// the system has packages ("libblockforge1:i386" on Debian); else nothing.
std::optional<std::string> packageProviding(const std::string& fileName);

// The cause of the last failure of replaceFile or removeFile on this
// thread, as the system words it.
std::string lastErrorText();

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

// The name the dynamic loader looks the library at path up by: on Linux its
// soname, path with the major version appended (libBlockforge64.so.1, the
// name that programs linked against it record); on Windows path itself.
std::string loaderName(const std::string& path);

// Makes the library at path reachable under loaderName(path): a symbolic
// link whose text is path's file name alone, so it holds below a staging
// root too, put in place by a rename so that the name never goes missing.
// Whatever had the name before is replaced, or programs would go on loading
// an older library. Nothing to do where the two names are one.
bool linkLoaderName(const std::string& path);

// Removes loaderName(path) when it is such a link to path's file name;
// anything else under that name belongs to someone else and stays. False
// when the system refuses.
bool unlinkLoaderName(const std::string& path);

// Refreshes the dynamic loader's cache so that programs find a library at
// once. Best effort: a failure changes nothing the user asked for.
void refreshLoaderCache();

}  // namespace forgeinstaller
