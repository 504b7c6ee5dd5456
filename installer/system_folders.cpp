/*
 * Supplies the two library target folders and the folder of the running executable, with separate
 * Windows and POSIX implementations chosen at compile time. A root moves the library folders below
 * it unless isRealRoot recognises the system's own root, which leaves the paths unprefixed. The
 * executable's folder comes from the running process and ignores the root.
 */
#include "system_folders.h"

#if defined(_WIN32)
#include <shlobj.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace forgeinstaller {

namespace {

std::string underRoot(const std::string& root, const std::string& folder) {
    if (isRealRoot(root)) return folder;
    // The folder brings its own leading slash, so "/tmp/stage//" is trimmed to "/tmp/stage" before
    // joining.
    std::string prefix = root;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    return prefix + folder;
}

}  // namespace

// By identity, not by spelling: "//", "/.", "/usr/.." and a link to / all
// name the system's root. A root that does not exist yet is a staging root.
bool isRealRoot(const std::string& root) {
    if (root.empty()) return true;
    struct stat given, system;
    // Inode numbers are unique only within one device, so both must match.
    return stat(root.c_str(), &given) == 0 && stat("/", &system) == 0 &&
           given.st_dev == system.st_dev && given.st_ino == system.st_ino;
}

#if defined(_WIN32)

namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR wide = nullptr;
    std::string path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &wide))) {
        // The size includes the terminating null: "C:\Windows\System32" needs 20 bytes and gives a
        // string of 19. A failure (0) or an empty path (1) leaves the result empty.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (bytes > 1) {
            path.resize(bytes - 1);
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, path.data(), bytes, nullptr, nullptr);
        }
    }
    // Runs after a failed lookup too; a null pointer is ignored.
    CoTaskMemFree(wide);
    return path;
}

}  // namespace

SystemFolders knownSystemFolders(const std::string& root) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SystemFolders folders{knownFolder(FOLDERID_System), knownFolder(FOLDERID_SystemX86)};
    CoUninitialize();
    if (!isRealRoot(root)) {
        folders.system = root + folders.system.substr(2);  // drop the drive
        folders.systemX86 = root + folders.systemX86.substr(2);
    }
    return folders;
}

std::string programFolder() {
    wchar_t wide[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, wide, MAX_PATH);
    char path[4 * MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, sizeof path, nullptr, nullptr);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\'));
}

#else

SystemFolders knownSystemFolders(const std::string& root) {
    constexpr const char* k32BitFolder = "/usr/local/lib/i386-linux-gnu";
#if defined(__x86_64__)
    return {underRoot(root, "/usr/local/lib/x86_64-linux-gnu"), underRoot(root, k32BitFolder)};
#else
    // Equal folders make LibraryInstaller::initialise choose a single target, for the 32-bit
    // library.
    return {underRoot(root, k32BitFolder), underRoot(root, k32BitFolder)};
#endif
}

std::string programFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string executable(path, static_cast<std::size_t>(length));
    return executable.substr(0, executable.find_last_of('/'));
}

#endif

}  // namespace forgeinstaller
