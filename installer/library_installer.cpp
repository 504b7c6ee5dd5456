#include "library_installer.h"

#include <utility>
#include <vector>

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
    struct File {
        const char* name;
        std::string source;
        std::string target;
    };
    std::vector<File> files;
    if (twoFolders_) files.push_back({k64BitLibrary, sourcePath(k64BitLibrary), target1_});
    files.push_back({k32BitLibrary, sourcePath(k32BitLibrary), twoFolders_ ? target2_ : target1_});

    // Every source and every target is checked before anything is copied,
    // so a problem that shows beforehand never leaves one library
    // installed without the other. Missing files come first, the 64-bit
    // library first among them; links are followed, so a link to nothing
    // is a missing file.
    std::vector<SourceCheck> checks;
    for (const File& file : files) checks.push_back(checkSource(file.source));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (checks[i].state != SourceState::Missing) continue;
        std::string detail = checks[i].cause;
        if (const auto package = packageProviding(files[i].name))
            detail += "; the package " + *package + " provides it";
        return {missingSourceMessage(files[i].name), kError, detail};
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A FIFO or a device would be read without end, or wait for a writer.
        if (checks[i].state == SourceState::NotRegular)
            return {nonRegularSourceMessage(files[i].name), kError, checks[i].cause};
        if (checks[i].state == SourceState::Unreadable)
            return {kInstallFailed, kError, checks[i].cause};
    }
    for (const File& file : files)
        if (const auto problem = targetProblem(file.target))
            return {kInstallFailed, kError, *problem};

    // No rollback: a file already copied stays when a later copy fails.
    std::string failure;
    for (const File& file : files) {
        if (!installLibrary(file.source, file.target)) {
            failure = file.target + ": " + lastErrorText();
            break;
        }
    }
    changed();
    if (!failure.empty()) return {kInstallFailed, kError, failure};
    installed_ = true;
    return {kInstalled, kOk};
}

Report LibraryInstaller::uninstall() {
    std::string failure;
    const std::string* const targets[] = {twoFolders_ ? &target2_ : nullptr, &target1_};
    for (const std::string* target : targets) {
        if (target == nullptr) continue;
        if (!uninstallLibrary(*target)) {
            failure = *target + ": " + lastErrorText();
            break;
        }
    }
    changed();
    if (!failure.empty()) return {kUninstallFailed, kError, failure};
    installed_ = false;
    return {kUninstalled, kOk};
}

}  // namespace forgeinstaller
