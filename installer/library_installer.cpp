#include "library_installer.h"

#include <utility>

#include "library_files.h"

namespace forgeinstaller {

namespace {

const char kInstallFailed[] = "インストールに失敗しました。";
const char kInstalled[] = "正常にインストールされました。";
const char kUninstallFailed[] = "アンインストールに失敗しました。";
const char kUninstalled[] = "正常にアンインストールされました。";
const char kError[] = "Error";
const char kOk[] = "OK";

std::string join(const std::string& folder, const char* fileName) {
    return folder + kPathSeparator + fileName;
}

// A library in place under its file name and under the name the loader
// looks it up by.
bool installLibrary(const std::string& source, const std::string& target) {
    return replaceFile(source, target) && linkLoaderName(target);
}

// A target that is not there is skipped without a word; the loader's name
// of it goes too, when it is ours.
bool uninstallLibrary(const std::string& target) {
    return (!fileExists(target) || removeFile(target)) && unlinkLoaderName(target);
}

}  // namespace

std::string missingSourceMessage(const char* fileName) {
    return std::string("カレントフォルダに'") + fileName + "'ファイルが有りません!";
}

std::string nonRegularSourceMessage(const char* fileName) {
    return std::string("lib フォルダの'") + fileName + "'は通常のファイルではありません。";
}

LibraryInstaller::LibraryInstaller(SystemFolders folders, std::string programFolder,
                                   bool changesLoaderCache)
    : folders_(std::move(folders)),
      programFolder_(std::move(programFolder)),
      changesLoaderCache_(changesLoaderCache) {}

void LibraryInstaller::initialise() {
    twoFolders_ = folders_.system != folders_.systemX86;
    if (twoFolders_) {
        target1_ = join(folders_.system, k64BitLibrary);
        target2_ = join(folders_.systemX86, k32BitLibrary);
        if (fileExists(target2_)) installed_ = true;
    } else {
        target1_ = join(folders_.system, k32BitLibrary);
        target2_.clear();
    }
    if (fileExists(target1_)) installed_ = true;
}

std::string LibraryInstaller::sourcePath(const char* fileName) const {
    return programFolder_ + kPathSeparator + "lib" + kPathSeparator + fileName;
}

void LibraryInstaller::changed() const {
    if (changesLoaderCache_) refreshLoaderCache();
}

Report LibraryInstaller::install() {
    // Both sources are checked before anything is copied; when both are
    // missing the 64-bit library is the one named.
    const std::string source64 = sourcePath(k64BitLibrary);
    const std::string source32 = sourcePath(k32BitLibrary);
    if (twoFolders_ && !fileExists(source64)) return {missingSourceMessage(k64BitLibrary), kError};
    if (!fileExists(source32)) return {missingSourceMessage(k32BitLibrary), kError};
    // A FIFO or a device would be read without end, or wait for a writer.
    if (twoFolders_ && isNonRegularFile(source64))
        return {nonRegularSourceMessage(k64BitLibrary), kError};
    if (isNonRegularFile(source32)) return {nonRegularSourceMessage(k32BitLibrary), kError};

    // No rollback: a file already copied stays when a later copy fails.
    const bool copied =
        twoFolders_ ? installLibrary(source64, target1_) && installLibrary(source32, target2_)
                    : installLibrary(source32, target1_);
    changed();
    if (!copied) return {kInstallFailed, kError};
    installed_ = true;
    return {kInstalled, kOk};
}

Report LibraryInstaller::uninstall() {
    const bool removed = (!twoFolders_ || uninstallLibrary(target2_)) && uninstallLibrary(target1_);
    changed();
    if (!removed) return {kUninstallFailed, kError};
    installed_ = false;
    return {kUninstalled, kOk};
}

}  // namespace forgeinstaller
