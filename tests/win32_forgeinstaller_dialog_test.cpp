// Forgeinstaller's dialog on the Win32 backend, in this process under wine,
// driven by button clicks against the wine prefix's System32 and SysWOW64:
// install, reinstall, uninstall and a missing source file, each result in
// one message box; and the resources of Forgeinstaller.exe.
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dialog/win32/win32_backend.h"
#include "forgeinstaller_dlg.h"
#include "installer_dialogs.h"
#include "library_installer.h"
#include "system_folders.h"
#include "win32_support.h"

namespace {

namespace fs = std::filesystem;
using namespace forgeinstaller;

// Binary mode keeps the bytes exact for the comparisons below. A file that cannot be opened reads
// as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The char8_t string makes the path decode its input as UTF-8. On Windows a plain std::string
// would be taken in the process's narrow code page.
fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Each test gets its own program folder with a lib subfolder, but the install targets are the real
// system folders of the prefix. Two processes running these tests in one prefix would therefore
// disturb each other.
class InstallerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_ = fs::temp_directory_path() /
                   (L"forgeinstaller-window-" + std::to_wstring(GetCurrentProcessId()));
        fs::remove_all(program_);
        fs::create_directories(program_ / "lib");
        fs::copy_file(fs::absolute(fs::path(BLOCKFORGE_LIBRARY_FILE)),
                      program_ / "lib" / k64BitLibrary);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test copies it.
        std::ofstream(program_ / "lib" / k32BitLibrary, std::ios::binary)
            << "stands for the 32-bit library";
        // Must come before removeTargets(), which builds its paths from folders_. With the targets
        // gone, every test begins in the not-installed state.
        folders_ = knownSystemFolders("");
        removeTargets();
    }
    void TearDown() override {
        // The window goes first, while the dialog object it was created with still exists.
        window_.reset();
        dlg_.reset();
        removeTargets();
        std::error_code ignored;
        fs::remove_all(program_, ignored);
    }

    // The dialog as the program starts it.
    void start() {
        // On a second start() this assignment destroys the old window while the old dialog is
        // still alive; the next one then replaces the dialog.
        window_ = std::make_unique<dialog::Win32Backend>(InstallerDialogTemplate());
        dlg_ = std::make_unique<CForgeinstallerDlg>(
            *window_, LibraryInstaller(folders_, utf8(program_), false));
        window_->create(*dlg_);
        ASSERT_NE(window_->window(), nullptr);
        ShowWindow(window_->window(), SW_SHOW);
        win32test::Pump(window_->window());
    }
    void click(int id) { win32test::User(*window_).click(id); }
    bool uninstallEnabled() const { return IsWindowEnabled(window_->control(ctl::kUninstall)); }
    // The one message box the last action showed.
    dialog::MessageBoxRequest lastMessage() {
        // Clearing the list below makes this count cover one action only, so a test has to call
        // lastMessage() after each click that shows a box.
        EXPECT_EQ(interceptor_.messages.size(), 1u);
        // The expectation above does not stop the test, so an empty list must not reach back().
        dialog::MessageBoxRequest last = interceptor_.messages.empty()
                                             ? dialog::MessageBoxRequest{}
                                             : interceptor_.messages.back();
        interceptor_.messages.clear();
        return last;
    }
    fs::path target64() const { return fromUtf8(folders_.system) / k64BitLibrary; }
    fs::path target32() const { return fromUtf8(folders_.systemX86) / k32BitLibrary; }
    void removeTargets() {
        // Deleting a file that is not there is no error, and other failures are swallowed here
        // instead of throwing out of SetUp or TearDown.
        std::error_code ignored;
        fs::remove(target64(), ignored);
        fs::remove(target32(), ignored);
    }

    fs::path program_;
    SystemFolders folders_;
    // Declared before window_, so it is destroyed after the window.
    win32test::Interceptor interceptor_;
    std::unique_ptr<dialog::Win32Backend> window_;
    std::unique_ptr<CForgeinstallerDlg> dlg_;
};

TEST_F(InstallerWindowTest, InstallReinstallUninstallInTheSystemFolders) {
    start();
    EXPECT_EQ(window_->windowText(0), "Forgeinstaller");
    EXPECT_FALSE(uninstallEnabled());

    click(ctl::kInstall);
    auto message = lastMessage();
    EXPECT_EQ(message.text, "正常にインストールされました。");
    EXPECT_EQ(message.caption, "OK");
    EXPECT_EQ(message.buttons, dialog::Buttons::Ok);
    EXPECT_TRUE(uninstallEnabled());
    EXPECT_EQ(readFile(target64()), readFile(program_ / "lib" / k64BitLibrary));
    // The source is plain text and no loadable DLL, so this holds only if the install copies the
    // bytes as they are.
    EXPECT_EQ(readFile(target32()), "stands for the 32-bit library");

    // The targets exist by now, so this install has to replace them and still report success.
    click(ctl::kInstall);
    EXPECT_EQ(lastMessage().text, "正常にインストールされました。");

    // Started again, the dialog finds the installed files.
    start();
    EXPECT_TRUE(uninstallEnabled());
    click(ctl::kUninstall);
    message = lastMessage();
    EXPECT_EQ(message.text, "正常にアンインストールされました。");
    EXPECT_EQ(message.caption, "OK");
    EXPECT_FALSE(uninstallEnabled());
    EXPECT_FALSE(fs::exists(target64()));
    EXPECT_FALSE(fs::exists(target32()));
}

TEST_F(InstallerWindowTest, MissingSourceIsNamedAndNothingIsCopied) {
    // Only the 32-bit source goes; the 64-bit one stays in place, so the last check shows that one
    // missing file leaves the other uninstalled too.
    fs::remove(program_ / "lib" / k32BitLibrary);
    start();
    click(ctl::kInstall);
    const auto message = lastMessage();
    EXPECT_EQ(message.text, "カレントフォルダに'Blockforge.dll'ファイルが有りません!");
    EXPECT_EQ(message.caption, "Error");
    // After the text, the file and the system's cause.
    EXPECT_NE(message.detail.find("lib\\Blockforge.dll: "), std::string::npos) << message.detail;
    EXPECT_FALSE(uninstallEnabled());
    EXPECT_FALSE(fs::exists(target64()));
}

TEST_F(InstallerWindowTest, AboutEntryOnTheSystemMenu) {
    start();
    // FALSE returns the window's current menu; TRUE would reset it to the default and drop added
    // entries.
    HMENU menu = GetSystemMenu(window_->window(), FALSE);
    ASSERT_NE(menu, nullptr);
    wchar_t text[128] = {};
    ASSERT_GT(GetMenuStringW(menu, kAboutCommand, text, 128, MF_BYCOMMAND), 0);
    EXPECT_EQ(std::wstring(text), L"バージョン情報 Forgeinstaller(&A)...");
}

// The program's resources: the manifest asks for administrator rights, the
// common controls 6 and DPI awareness; icon 128 and string 101 are there.
TEST(ForgeinstallerResources, ManifestIconAndAboutText) {
    // Mapped as data, the program's resources can be read without running its code or resolving
    // its imports.
    HMODULE program =
        LoadLibraryExW(fs::absolute(fs::path(FORGEINSTALLER_PROGRAM)).c_str(), nullptr,
                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    // Type 24 is RT_MANIFEST, and 1 is the id under which an executable carries its own manifest.
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "manifest";
    const char* data = static_cast<const char*>(LockResource(LoadResource(program, found)));
    // Resource data has no terminating null, so the length comes from SizeofResource.
    const std::string manifest(data, SizeofResource(program, found));
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    // Type 14 is RT_GROUP_ICON, the directory that names the single icon images.
    EXPECT_NE(FindResourceW(program, MAKEINTRESOURCEW(kAppIconId), MAKEINTRESOURCEW(14)), nullptr)
        << "icon group 128";
    wchar_t about[128] = {};
    EXPECT_GT(LoadStringW(program, 101, about, 128), 0);
    EXPECT_EQ(std::wstring(about), L"バージョン情報 Forgeinstaller(&A)...");
    FreeLibrary(program);
}

}  // namespace
