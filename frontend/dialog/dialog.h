// The base of every dialog: the logic side of one dialog window. It knows
// its template and talks to the window only through its Backend, so the
// same dialog runs under a widget toolkit, on a console or in a test.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialog/backend.h"
#include "dialog/dialog_template.h"
#include "text/utf8.h"

namespace dialog {

class DataExchange;

class Dialog {
public:
    Dialog(const DialogTemplate& dialogTemplate, Backend& backend);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    const DialogTemplate& Template() const { return m_template; }
    Backend& Window() const { return m_backend; }

    // Shows the dialog modally; the result passed to EndDialog.
    int DoModal();
    void EndDialog(int result);

    // Called by the backend once the controls exist: loads the data into
    // them. Returns whether the backend should set the initial focus.
    virtual bool OnInitDialog();
    // A click on a button (push or radio), by id.
    virtual void OnClicked(int /*controlId*/) {}
    // An edit control lost the keyboard focus.
    virtual void OnFocusLost(int /*controlId*/) {}

    // What every backend does when the focus leaves the edit control id:
    // runs OnFocusLost. True when that check reported a bad field (it showed
    // a message box); the focus then stays in the field, and a click that
    // moved it elsewhere is dropped.
    bool FocusLeaves(int controlId);
    // A command of the system menu.
    virtual void OnSysCommand(int /*command*/) {}
    // Escape or the close box.
    virtual void OnCancel();

    // Data exchange: true moves control contents into the members (and
    // checks them), false moves the members into the controls. Returns
    // false when a check failed; it has then already shown its message.
    bool UpdateData(bool saveAndValidate = true);

    Answer MessageBox(std::string_view text, std::string_view caption,
                      Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
                      std::string_view detail = {}) const;

    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, std::string_view text);
    void EnableItem(int id, bool enabled);
    bool IsItemEnabled(int id) const;
    void GotoDlgCtrl(int id);
    // The control with the keyboard focus, if it is one of the dialog's.
    std::optional<int> GetFocusedItem() const { return m_backend.focusedControl(); }
    // Sets an icon resource as the window's large and small icon.
    void SetIcon(int iconResourceId) { m_backend.setIcon(iconResourceId); }

    // Takes and dispatches waiting window messages in exactly `iterations`
    // steps, whether or not messages are waiting.
    void PumpMessages(int iterations);

    std::optional<std::string> PickFile(const FilePickerRequest& request) const;

protected:
    virtual void DoDataExchange(DataExchange& /*dx*/) {}

private:
    const DialogTemplate& m_template;
    Backend& m_backend;
    // Message boxes shown so far, whatever the backend.
    mutable int m_messageBoxesShown = 0;
};

// One pass of data exchange between the controls and the members. After
// a failed check the remaining exchanges of the pass do nothing.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool saveAndValidate);

    bool Saving() const { return m_saving; }
    bool Failed() const { return m_failed; }

    // Radio group starting at firstId: value is the position of the
    // checked button within the group, -1 when none is checked.
    void Radio(int firstId, std::int32_t& value);
    // Edit control text.
    void Text(int id, std::string& value);
    // Maximum length in characters: limits typing when loading, and fails
    // the exchange with the standard message when saving a longer text.
    void MaxChars(int id, const std::string& value, std::size_t maxChars);

private:
    void Fail(int id, std::string_view message);

    Dialog& m_dialog;
    bool m_saving;
    bool m_failed = false;
};

}  // namespace dialog
