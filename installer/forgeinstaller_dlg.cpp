#include "forgeinstaller_dlg.h"

#include <memory>
#include <utility>

#include "dialog/about_box.h"
#include "installer_dialogs.h"

namespace forgeinstaller {

namespace {

const dialog::AboutEntry& About() {
    static const dialog::AboutEntry entry{kAboutCommand, kAboutMenuText,
                                          InstallerAboutDialogTemplate()};
    return entry;
}

}  // namespace

CForgeinstallerDlg::CForgeinstallerDlg(dialog::Backend& window, LibraryInstaller installer)
    : Dialog(InstallerDialogTemplate(), window), m_installer(std::move(installer)) {
    m_icon = kAppIconId;
}

bool CForgeinstallerDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    About().AddTo(*this);
    SetIcon(m_icon);
    // The install state comes from the file system, each time anew.
    m_installer.initialise();
    EnableItem(ctl::kUninstall, m_installer.installed());
    return true;
}

void CForgeinstallerDlg::OnClicked(int controlId) {
    switch (controlId) {
        case ctl::kInstall:
            OnInstall();
            break;
        case ctl::kUninstall:
            OnUninstall();
            break;
        case ctl::kQuit:
            EndDialog(dialog::kIdOk);
            break;
        default:
            break;
    }
}

void CForgeinstallerDlg::OnSysCommand(int command) { About().Handle(*this, command); }

// The button follows the installed flag, which only a complete success
// changes: after a failure both stay as they were.
void CForgeinstallerDlg::OnInstall() {
    const Report report = m_installer.install();
    EnableItem(ctl::kUninstall, m_installer.installed());
    ShowReport(report);
}

void CForgeinstallerDlg::OnUninstall() {
    const Report report = m_installer.uninstall();
    EnableItem(ctl::kUninstall, m_installer.installed());
    ShowReport(report);
}

void CForgeinstallerDlg::ShowReport(const Report& report) {
    MessageBox(report.text, report.caption, dialog::Buttons::Ok, dialog::Icon::None, report.detail);
}

void CForgeinstallerDlg::ShowAbout() { About().ShowBox(*this); }

}  // namespace forgeinstaller
