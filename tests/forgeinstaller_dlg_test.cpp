// The installer dialog on the in-memory backend: the "Uninstall" button
// follows the installed flag at start, after a complete success and not
// after a failure; every result is one message box with an OK button.
#include "forgeinstaller_dlg.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialog/memory_backend.h"
#include "installer_dialogs.h"

namespace {

namespace fs = std::filesystem;
using namespace forgeinstaller;
using dialog::MessageBoxRequest;

MessageBoxRequest Box(const std::string& text, const std::string& caption,
                      const std::string& detail = {}) {
    return {text, caption, dialog::Buttons::Ok, dialog::Icon::None, detail};
}

class InstallerDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/forgeinstaller-dlg-XXXXXX";
        root_ = mkdtemp(pattern);
        program_ = root_ / "program";
        fs::create_directories(program_ / "lib");
        std::ofstream(program_ / "lib" / k64BitLibrary) << "64";
        std::ofstream(program_ / "lib" / k32BitLibrary) << "32";
        folders_ = knownSystemFolders(root_.string());
        fs::create_directories(folders_.system);
        fs::create_directories(folders_.systemX86);
    }
    void TearDown() override { fs::remove_all(root_); }

    // The dialog as the program starts it, initialised.
    void start() {
        dlg_ = std::make_unique<CForgeinstallerDlg>(
            window_, LibraryInstaller(folders_, program_.string(), false));
        window_.runModal(*dlg_);
    }
    bool uninstallEnabled() const { return window_.isEnabled(ctl::kUninstall); }
    fs::path target64() const { return fs::path(folders_.system) / k64BitLibrary; }
    fs::path target32() const { return fs::path(folders_.systemX86) / k32BitLibrary; }

    fs::path root_, program_;
    SystemFolders folders_;
    dialog::MemoryBackend window_{InstallerDialogTemplate()};
    std::unique_ptr<CForgeinstallerDlg> dlg_;
};

TEST_F(InstallerDialogTest, StartsWithTheButtonsTextsAndAboutEntry) {
    start();
    EXPECT_EQ(window_.windowText(0), "Forgeinstaller");
    EXPECT_EQ(window_.windowText(ctl::kInstall), "Install");
    EXPECT_EQ(window_.windowText(ctl::kUninstall), "Uninstall");
    EXPECT_EQ(window_.windowText(ctl::kQuit), "終了");
    EXPECT_EQ(InstallerDialogTemplate().defaultButton(), ctl::kQuit);
    EXPECT_TRUE(window_.isEnabled(ctl::kInstall));
    EXPECT_FALSE(uninstallEnabled());
    ASSERT_EQ(window_.systemMenu().size(), 1u);
    EXPECT_EQ(window_.systemMenu()[0],
              std::make_pair(kAboutCommand, std::string("バージョン情報 Forgeinstaller(&A)...")));
    window_.click(*dlg_, ctl::kQuit);
    EXPECT_EQ(window_.result(), dialog::kIdOk);
}

TEST_F(InstallerDialogTest, EitherTargetPresentAtStartEnablesUninstall) {
    for (const fs::path& present : {target64(), target32()}) {
        SCOPED_TRACE(present);
        std::ofstream(present) << "old";
        start();
        EXPECT_TRUE(uninstallEnabled());
        window_.click(*dlg_, ctl::kUninstall);
        EXPECT_EQ(window_.messages.back(), Box("正常にアンインストールされました。", "OK"));
        EXPECT_FALSE(fs::exists(present));
        EXPECT_FALSE(uninstallEnabled());
    }
}

TEST_F(InstallerDialogTest, InstallEnablesUninstallAndUninstallDisablesIt) {
    start();
    window_.click(*dlg_, ctl::kInstall);
    EXPECT_EQ(window_.messages.back(), Box("正常にインストールされました。", "OK"));
    EXPECT_TRUE(uninstallEnabled());
    window_.click(*dlg_, ctl::kInstall);  // again: overwrites silently
    EXPECT_EQ(window_.messages.back(), Box("正常にインストールされました。", "OK"));
    fs::remove(target32());  // behind the dialog's back
    window_.click(*dlg_, ctl::kUninstall);
    EXPECT_EQ(window_.messages.back(), Box("正常にアンインストールされました。", "OK"));
    EXPECT_FALSE(uninstallEnabled());
    EXPECT_EQ(window_.messages.size(), 3u);
}

// A fresh system may lack the multiarch folders of local libraries.
TEST_F(InstallerDialogTest, InstallMakesMissingSystemFolders) {
    fs::remove_all(root_ / "usr");
    start();
    window_.click(*dlg_, ctl::kInstall);
    EXPECT_EQ(window_.messages.back(), Box("正常にインストールされました。", "OK"));
    EXPECT_TRUE(fs::exists(target64()));
    EXPECT_TRUE(fs::exists(target32()));
    EXPECT_TRUE(uninstallEnabled());
}

TEST_F(InstallerDialogTest, MissingSourceIsNamedAndTheButtonStays) {
    fs::remove(program_ / "lib" / k64BitLibrary);
    fs::remove(program_ / "lib" / k32BitLibrary);
    start();
    window_.click(*dlg_, ctl::kInstall);
    // After the text: the file, the system's cause and, on Debian, the
    // package that provides the library.
    const std::string package =
        fs::exists("/etc/debian_version") ? "; the package libblockforge1:amd64 provides it" : "";
    EXPECT_EQ(
        window_.messages.back(),
        Box("カレントフォルダに'libBlockforge64.so'ファイルが有りません!", "Error",
            (program_ / "lib" / k64BitLibrary).string() + ": No such file or directory" + package));
    EXPECT_FALSE(uninstallEnabled());
    EXPECT_FALSE(fs::exists(target64()));
}

TEST_F(InstallerDialogTest, FailedInstallNamesTheFileAndTheCauseAndLeavesUninstallDisabled) {
    // A file where the 32-bit folder should be: found before anything is
    // copied, and named with the system's cause after the message.
    fs::remove_all(folders_.systemX86);
    std::ofstream(fs::path(folders_.systemX86)) << "not a folder";
    start();
    window_.click(*dlg_, ctl::kInstall);
    EXPECT_EQ(window_.messages.back(), Box("インストールに失敗しました。", "Error",
                                           folders_.systemX86 + ": Not a directory"));
    EXPECT_FALSE(fs::exists(target64()));  // not half installed
    EXPECT_FALSE(uninstallEnabled());
}

TEST_F(InstallerDialogTest, FailedDeletionLeavesUninstallEnabled) {
    start();
    window_.click(*dlg_, ctl::kInstall);
    fs::remove(target64());
    fs::create_directory(target64());  // a folder cannot be unlinked
    window_.click(*dlg_, ctl::kUninstall);
    EXPECT_EQ(window_.messages.back(), Box("アンインストールに失敗しました。", "Error",
                                           target64().string() + ": Is a directory"));
    EXPECT_TRUE(uninstallEnabled());
}

TEST_F(InstallerDialogTest, AboutEntryShowsTheAboutBox) {
    start();
    dlg_->OnSysCommand(kAboutCommand | 0x3);  // the low four bits do not count
    dlg_->OnSysCommand(0xF020);               // another system command: not ours
    ASSERT_EQ(window_.ownedDialogs.size(), 1u);
    EXPECT_EQ(window_.ownedDialogs[0], kAboutDialogId);
}

}  // namespace
