// What kind of file a name leads to, without opening it for reading or
// writing: a program that needs a regular file says what it got instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

enum class FileKind { Regular, Folder, Fifo, Socket, Device };

// The kind of the file that path names (after links), and for a regular
// file its size; nothing when it cannot be looked at, with LastErrorText()
// (platform/file_io.h) saying why.
std::optional<FileKind> KindOf(const std::string& path, std::uint64_t& size);

}  // namespace platform
