// What the installer dialog does, without the dialog: finds the targets,
// tracks whether the library is installed, installs and uninstalls, and
// says what to report. The dialog shows the report and follows
// uninstallEnabled().
#pragma once

#include <string>

#include "system_folders.h"

namespace forgeinstaller {

#if defined(_WIN32)
inline constexpr const char* k64BitLibrary = "Blockforge64.dll";
inline constexpr const char* k32BitLibrary = "Blockforge.dll";
#else
inline constexpr const char* k64BitLibrary = "libBlockforge64.so";
inline constexpr const char* k32BitLibrary = "libBlockforge.so";
#endif

struct Report {
    std::string text;
    std::string caption;  // "Error" or "OK"
    // After a failure: the file concerned and the system's cause, shown
    // after the text; empty otherwise.
    std::string detail = {};
};

class LibraryInstaller {
public:
    // sourceFolder is the program folder; the files come from its "lib".
    // changesLoaderCache: refresh the loader cache after a change (real root).
    LibraryInstaller(SystemFolders folders, std::string programFolder, bool changesLoaderCache);

    // Finds the targets and sets the installed flag from the file system.
    void initialise();

    Report install();
    Report uninstall();

    bool installed() const { return installed_; }
    bool twoFolders() const { return twoFolders_; }
    const std::string& target1() const { return target1_; }
    const std::string& target2() const { return target2_; }

private:
    std::string sourcePath(const char* fileName) const;
    void changed() const;

    SystemFolders folders_;
    std::string programFolder_;
    bool changesLoaderCache_;
    std::string target1_;
    std::string target2_;
    bool twoFolders_ = false;
    bool installed_ = false;
};

// The missing-file message, naming the file.
std::string missingSourceMessage(const char* fileName);

// The message for a source that is a folder, FIFO, device or socket.
std::string nonRegularSourceMessage(const char* fileName);

}  // namespace forgeinstaller
