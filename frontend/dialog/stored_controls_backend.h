// A backend whose controls are plain records in memory, created from the
// template. The base of the in-memory backend of the tests and of the
// console backend; it leaves message boxes and file pickers to them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/backend.h"
#include "dialog/dialog_template.h"

namespace dialog {

struct ControlState {
    std::string text;
    bool checked = false;
    bool enabled = true;
    std::optional<std::size_t> maxChars;  // typing limit of an edit
};

class StoredControlsBackend : public Backend {
public:
    explicit StoredControlsBackend(const DialogTemplate& dialogTemplate);

    std::string windowText(int id) const override;
    void setWindowText(int id, std::string_view text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isEnabled(int id) const override;
    void enable(int id, bool enabled) override;
    void setFocus(int id) override;
    std::optional<int> focusedControl() const override;
    void limitText(int id, std::size_t maxChars) override;
    bool pumpOneMessage() override;
    void appendSystemMenuEntry(int command, std::string_view text) override;
    int runModal(Dialog& dialog) override;
    void endModal(int result) override;

    // What a user does. Each throws std::logic_error for a control that a
    // user could not reach (unknown or disabled), so a test cannot
    // silently drive a control the real dialog would not let it touch.

    // Clicks a button: a radio button becomes the checked one of its group,
    // then the dialog handles the click.
    void click(Dialog& dialog, int id);
    // Types text into an edit as a user would: it replaces the contents
    // and stops at the typing limit.
    void type(int id, std::string_view text);
    // Moves the focus from an edit elsewhere: the dialog handles the loss.
    // A check that reports a bad field keeps the focus there, as in a
    // window; returns whether it did.
    bool leave(Dialog& dialog, int id);
    // Presses Enter where the focus is: the default button is clicked
    // while the focus stays (unless a push button has it, which takes the
    // key itself).
    void pressEnter(Dialog& dialog);

    // Checks one radio button and clears the rest of its group, without a
    // click notification (what loading a radio member does).
    void selectRadio(int id);

    const ControlState& state(int id) const;
    int focus() const { return m_focus; }
    bool ended() const { return m_result.has_value(); }
    std::optional<int> result() const { return m_result; }
    int pumped() const { return m_pumped; }
    const std::vector<std::pair<int, std::string>>& systemMenu() const { return m_systemMenu; }

protected:
    const DialogTemplate& dialogTemplate() const { return m_template; }

private:
    ControlState& mutableState(int id);
    void requireReachable(int id) const;

    const DialogTemplate& m_template;
    std::map<int, ControlState> m_controls;  // id 0 is the dialog itself
    int m_focus = kStaticId;
    int m_pumped = 0;
    std::optional<int> m_result;
    std::vector<std::pair<int, std::string>> m_systemMenu;
};

}  // namespace dialog
