// The Forgeinstaller window on a virtual display: its buttons and texts,
// the "Uninstall" enabling, and an install from the staged program folder
// of the build into a staging root, clicked as a person clicks.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/button.h>

#include <filesystem>
#include <memory>
#include <string>

#include "forgeinstaller_dlg.h"
#include "gui_support.h"
#include "installer_dialogs.h"
#include "system_folders.h"
#include "wxwidgets/forgeinstaller_app.h"

namespace {

namespace fs = std::filesystem;
using namespace forgeinstaller;
using namespace forgeinstaller::wxwidgets;
using guitest::Interceptor;
using guitest::Settle;
using guitest::User;

TEST(ForgeinstallerWindow, InstallAndUninstallIntoAStagingRoot) {
    char pattern[] = "/tmp/forgeinstaller-gui-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const SystemFolders folders = knownSystemFolders(root.string());
    fs::create_directories(folders.system);
    fs::create_directories(folders.systemX86);
    const bool peerStaged = fs::exists(fs::path(FORGEINSTALLER_STAGE) / "lib/libBlockforge.so");

    RegisterInstallerResources();
    Interceptor interceptor;
    {
        dialog::WxBackend window(InstallerDialogTemplate());
        CForgeinstallerDlg dlg(window, LibraryInstaller(folders, FORGEINSTALLER_STAGE, false));
        guitest::ShowForTest(window, dlg);
        User user(window);

        EXPECT_EQ(window.window()->GetTitle(), "Forgeinstaller");
        EXPECT_EQ(window.window()->GetClientSize(),
                  wxSize(window.baseUnits().toPixelsX(319), window.baseUnits().toPixelsY(83)));
        EXPECT_EQ(window.window()->GetFont().GetFaceName(), "IPAPGothic");
        EXPECT_EQ(window.windowText(ctl::kInstall), "Install");
        EXPECT_EQ(window.windowText(ctl::kUninstall), "Uninstall");
        EXPECT_EQ(window.windowText(ctl::kQuit), "終了");
        EXPECT_EQ(window.window()->GetDefaultItem(), window.control(ctl::kQuit));
        EXPECT_TRUE(window.isEnabled(ctl::kInstall));
        EXPECT_FALSE(window.isEnabled(ctl::kUninstall));

        user.click(ctl::kInstall);
        ASSERT_EQ(interceptor.messages.size(), 1u);
        if (peerStaged) {
            EXPECT_EQ(interceptor.messages[0].text, "正常にインストールされました。");
            EXPECT_EQ(interceptor.messages[0].caption, "OK");
            EXPECT_TRUE(window.isEnabled(ctl::kUninstall));
            EXPECT_TRUE(fs::exists(fs::path(folders.system) / k64BitLibrary));
            EXPECT_TRUE(fs::exists(fs::path(folders.systemX86) / k32BitLibrary));

            user.click(ctl::kUninstall);
            ASSERT_EQ(interceptor.messages.size(), 2u);
            EXPECT_EQ(interceptor.messages[1].text, "正常にアンインストールされました。");
            EXPECT_FALSE(window.isEnabled(ctl::kUninstall));
            EXPECT_FALSE(fs::exists(fs::path(folders.system) / k64BitLibrary));
        } else {
            // Staged without the 32-bit tree's library: it is named missing.
            EXPECT_EQ(interceptor.messages[0].text,
                      "カレントフォルダに'libBlockforge.so'ファイルが有りません!");
            EXPECT_EQ(interceptor.messages[0].caption, "Error");
            EXPECT_FALSE(window.isEnabled(ctl::kUninstall));
        }
        EXPECT_TRUE(fs::exists(fs::path(FORGEINSTALLER_STAGE) / "lib" / k64BitLibrary));

        user.click(ctl::kQuit);
        EXPECT_EQ(window.endedWith(), dialog::kIdOk);
    }
    Settle(20);
    fs::remove_all(root);
}

}  // namespace
