#include "wxwidgets/cipherbench_app.h"

#include <span>

#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/wx/icon_resources.h"
#include "dialog/wx/wx_backend.h"
#include "dialog_templates.h"
#include "platform/signal_catcher.h"

std::span<const dialog::PngImage> CipherbenchIconImages();

namespace cipherbench::wxwidgets {

void RegisterCipherbenchResources() {
    dialog::RegisterIconResource(kAppIconId, CipherbenchIconImages());
}

bool CCipherbenchApp::OnInit() {
    SetAppName("Cipherbench");
    SetAppDisplayName("Cipherbench");
    RegisterCipherbenchResources();
    return true;
}

int CCipherbenchApp::OnRun() {
    InitInstance();
    return 0;  // nothing is saved
}

int CCipherbenchApp::InitInstance() {
    dialog::WxBackend window(MainDialogTemplate());
    CCipherbenchDlg dlg(window);
    const int result = dlg.DoModal();
    // A signal during a run ended the dialog once the run had cleaned up;
    // the program now ends as the signal asked.
    if (dlg.m_endRequest != 0) platform::EndBySignal(dlg.m_endRequest);
    return result;
}

}  // namespace cipherbench::wxwidgets
