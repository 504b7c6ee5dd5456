#include "dialog/about_box.h"

#include <memory>

namespace dialog {

CAboutDlg::CAboutDlg(const DialogTemplate& dialogTemplate, Backend& window)
    : Dialog(dialogTemplate, window) {}

void CAboutDlg::OnClicked(int controlId) {
    if (controlId == kIdOk) EndDialog(kIdOk);
}

void AboutEntry::AddTo(Dialog& owner) const {
    if (!menuText.empty()) owner.Window().appendSystemMenuEntry(command, menuText);
}

bool AboutEntry::Matches(int systemCommand) const { return (systemCommand & 0xFFF0) == command; }

void AboutEntry::ShowBox(const Dialog& owner) const {
    const std::unique_ptr<Backend> window = owner.Window().createOwnedWindow(boxTemplate);
    CAboutDlg about(boxTemplate, *window);
    about.DoModal();
}

bool AboutEntry::Handle(const Dialog& owner, int systemCommand) const {
    if (!Matches(systemCommand)) return false;
    ShowBox(owner);
    return true;
}

}  // namespace dialog
