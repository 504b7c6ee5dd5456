// Descriptor-based file access for the runners. Files are held with
// share modes: a file opened for input cannot be written through any other
// open of it, and an output file is held exclusively. On POSIX the share
// modes are open file description locks, which also conflict between two
// opens in the same process, so the same file reached under two names is
// caught before anything is written. Where the file system has no such
// locks, the files held as input are recognised by their identity instead.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Whether a file or folder of that name exists (nothing is opened). When
// the system cannot tell for another reason than the name's absence (no
// right to search a folder, a loop of links, a name too long),
// LastErrorText() says which.
bool PathExists(const std::string& path);

// Opens an existing regular file for reading (and writing with readWrite)
// and holds it so that no other opener may write it. -1 on failure.
int OpenInputFile(const std::string& path, bool readWrite);

// Creates the file, or opens the existing one, holds it exclusively and
// only then truncates it to length 0 (a regular file; a device is written
// as it is); write-only, permissions read and write. Refuses a file that
// is held as input. -1 on failure, in which case an existing file was not
// changed.
int CreateOutputFile(const std::string& path);

// Size of the open file; -1 on failure.
std::int64_t FileSize(int fd);

bool SeekTo(int fd, std::int64_t offset);

// Reads until `count` bytes are in or the file ends; the count read, or -1
// on an error.
std::int64_t ReadFully(int fd, std::uint8_t* buffer, std::int64_t count);

// Writes all `count` bytes unless an error stops it; the count written, or
// -1 when nothing could be written.
std::int64_t WriteFully(int fd, const std::uint8_t* buffer, std::int64_t count);

// After a failed run: empties the regular output file open as fd, which
// CreateOutputFile made or emptied, and removes its name, so no partial
// output is left behind. The name is removed only while it still names
// that file (a name that now leads elsewhere, or a symbolic link to it,
// stays). Devices and pipes are left as they are.
void DiscardOutputFile(int fd, const std::string& path);

void CloseFile(int fd);

// The cause of the last failure of a call above on this thread, as the
// system words it ("No space left on device"); empty when the failure had
// no system cause.
std::string LastErrorText();

}  // namespace platform
