#include "win32/cipherbench_app.h"

#include <windows.h>
// The common controls' header needs the types of windows.h.
#include <commctrl.h>

#include "cipherbench_dlg.h"
#include "dialog/win32/win32_backend.h"
#include "dialog_templates.h"
#include "platform/signal_catcher.h"

namespace cipherbench::win32 {

int CCipherbenchApp::InitInstance() {
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    dialog::Win32Backend window(MainDialogTemplate());
    CCipherbenchDlg dlg(window);
    const int result = dlg.DoModal();
    // A signal during a run ended the dialog once the run had cleaned up;
    // the program now ends as the signal asked.
    if (dlg.m_endRequest != 0) platform::EndBySignal(dlg.m_endRequest);
    return result;
}

}  // namespace cipherbench::win32
