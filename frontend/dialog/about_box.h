// The About box of a dialog program and the entry of the main dialog's
// system menu that opens it. Every program has one of each; they differ
// only in their texts, which the program's templates hold.
#pragma once

#include <string_view>

#include "dialog/dialog.h"

namespace dialog {

// The About box itself: it closes with its OK button.
class CAboutDlg : public Dialog {
public:
    CAboutDlg(const DialogTemplate& dialogTemplate, Backend& window);
    void OnClicked(int controlId) override;
};

// The About entry of a main dialog's system menu.
struct AboutEntry {
    int command;                        // system command of the entry
    std::string_view menuText;          // the entry's text; empty: no entry
    const DialogTemplate& boxTemplate;  // the About box

    // Appends a separator and the entry to the owner's system menu.
    void AddTo(Dialog& owner) const;

    // Whether a system command is the entry's: commands are compared
    // without their low four bits, which the system uses itself.
    bool Matches(int systemCommand) const;

    // Shows the About box modally, owned by the dialog.
    void ShowBox(const Dialog& owner) const;

    // What a main dialog does with a system command: the About box for the
    // entry's command. Whether the command was the entry's.
    bool Handle(const Dialog& owner, int systemCommand) const;
};

}  // namespace dialog
