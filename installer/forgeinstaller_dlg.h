// The installer's dialog: "Install", "Uninstall" (enabled only while the
// library is installed) and "終了", with every result in a message box.
// It knows no widget toolkit; it talks to its window through the dialog
// layer, and the file work is LibraryInstaller's.
#pragma once

#include "dialog/dialog.h"
#include "library_installer.h"

namespace forgeinstaller {

class CForgeinstallerDlg : public dialog::Dialog {
public:
    CForgeinstallerDlg(dialog::Backend& window, LibraryInstaller installer);

    bool OnInitDialog() override;
    void OnClicked(int controlId) override;
    void OnSysCommand(int command) override;

    void OnInstall();
    void OnUninstall();
    void ShowAbout();

    const LibraryInstaller& Installer() const { return m_installer; }

    int m_icon = 0;  // the program icon resource, shown by the window

private:
    void ShowReport(const Report& report);

    LibraryInstaller m_installer;
};

}  // namespace forgeinstaller
