#include "win32/forgeinstaller_app.h"

#include <windows.h>
// windows.h first: the common controls header needs its types.
#include <commctrl.h>

#include "dialog/win32/win32_backend.h"
#include "forgeinstaller_dlg.h"
#include "installer_dialogs.h"
#include "library_installer.h"
#include "system_folders.h"

namespace forgeinstaller::win32 {

namespace {

constexpr const char kNoSystemFolder[] = "システムフォルダが見つかりません。";

}  // namespace

int CForgeinstallerApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    dialog::Win32Backend window(InstallerDialogTemplate());
    const SystemFolders folders = knownSystemFolders("");
    const std::string program = programFolder();
    // Without a system folder or its own folder the installer would build
    // targets or sources relative to the current drive: it says so instead.
    if (folders.system.empty() || folders.systemX86.empty() || program.empty()) {
        window.messageBox({kNoSystemFolder, "Error", dialog::Buttons::Ok, dialog::Icon::None});
        return dialog::kIdCancel;
    }
    CForgeinstallerDlg dlg(window, LibraryInstaller(folders, program, false));
    return dlg.DoModal();
}

}  // namespace forgeinstaller::win32
