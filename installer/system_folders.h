// Where the installer puts the library files, and where it takes them from.
#pragma once

#include <string>

namespace forgeinstaller {

struct SystemFolders {
    std::string system;     // receives the library of the system's own architecture
    std::string systemX86;  // receives the 32-bit library; equal to system on a 32-bit system
};

// Separates folders in the paths the installer builds.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The system's library folders, below root (see isRealRoot).
// On Linux these are the multiarch folders of locally installed libraries,
// both on the dynamic loader's default search path on Debian and Ubuntu.
// On Windows they are the known folders System and SystemX86; below a
// root, their paths without the drive.
SystemFolders knownSystemFolders(const std::string& root);

// The full path of the running executable; empty if the system cannot say.
std::string programPath();

// The folder of the running executable, without a trailing separator.
std::string programFolder();

// True when root names the real root, where the loader cache applies. On
// Windows only the empty root does.
bool isRealRoot(const std::string& root);

}  // namespace forgeinstaller
