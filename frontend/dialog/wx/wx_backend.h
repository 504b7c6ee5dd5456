// The wxWidgets backend of the dialog layer: builds a real window from a
// dialog template (positions and sizes in dialog units, converted with the
// dialog font's base units as Windows does), routes the toolkit's events to
// the dialog's handlers, and shows message boxes and file dialogs.
//
// The window-system details that the toolkit leaves open are settled here
// the way a Windows dialog behaves: Enter presses the default button unless
// a push button has the focus, Escape and the close box cancel, a focus-lost
// check runs before the click that moved the focus away. GTK window managers
// do not let a program extend their window menu, so the entries of the
// system menu are offered from the dialog's context menu, the first of them
// on F1. (Windows builds use the Win32 backend instead.)
#pragma once

#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/menu.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/backend.h"
#include "dialog/dialog_template.h"

namespace dialog {

// Pixels per dialog unit of a font: Windows' dialog base units, the average
// width of the Latin letters and the height of a line of text.
struct DialogBaseUnits {
    int x = 0;  // average character width in pixels
    int y = 0;  // character height in pixels

    int toPixelsX(int dialogUnits) const { return (dialogUnits * x + 2) / 4; }
    int toPixelsY(int dialogUnits) const { return (dialogUnits * y + 4) / 8; }
};

// The face a template's font name is shown in: the name itself where that
// face is installed, else the metric-compatible IPA Gothic face (fixed pitch
// for the fixed-pitch Gothic faces, proportional for the others), else the
// system's GUI font.
wxString ResolveFontFace(std::string_view templateFace);
wxFont DialogFont(const DialogTemplate& dialogTemplate);
DialogBaseUnits MeasureBaseUnits(const wxFont& font);

// The wildcard of a file dialog; the Windows pattern "*.*" means every file.
wxString FileDialogWildcard(const FilePickerRequest& request);
long FileDialogStyle(const FilePickerRequest& request);

class WxBackend : public Backend {
public:
    // owner: the window of the owning dialog, or null for a main window.
    explicit WxBackend(const DialogTemplate& dialogTemplate, wxWindow* owner = nullptr);
    ~WxBackend() override;
    WxBackend(const WxBackend&) = delete;
    WxBackend& operator=(const WxBackend&) = delete;

    std::string windowText(int id) const override;
    void setWindowText(int id, std::string_view text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isEnabled(int id) const override;
    void enable(int id, bool enabled) override;
    void setFocus(int id) override;
    std::optional<int> focusedControl() const override { return focusedId(); }
    void limitText(int id, std::size_t maxChars) override;
    Answer messageBox(const MessageBoxRequest& request) override;
    bool pumpOneMessage() override;
    std::optional<std::string> pickFile(const FilePickerRequest& request) override;
    void appendSystemMenuEntry(int command, std::string_view text) override;
    void setIcon(int iconResourceId) override;
    std::unique_ptr<Backend> createOwnedWindow(const DialogTemplate& dialogTemplate) override;
    int runModal(Dialog& dialog) override;
    void endModal(int result) override;

    // Builds the window and its controls and initialises the dialog, without
    // showing it. runModal does this itself; tests call it to show the
    // dialog modelessly and drive it.
    void create(Dialog& dialog);

    wxDialog* window() const { return m_window; }
    // The control of an id (0 is the dialog), or null.
    wxWindow* control(int id) const;
    // The id of the control with the keyboard focus within the window.
    std::optional<int> focusedId() const;
    const DialogBaseUnits& baseUnits() const { return m_units; }
    // The result given to endModal while the window was not modal.
    std::optional<int> endedWith() const { return m_endedWith; }

    // The context menu: the system menu entries; choosing one is handled as
    // that system command.
    std::unique_ptr<wxMenu> buildContextMenu() const;
    // What F1 does: the first system menu entry (the About box).
    void onHelpKey();

private:
    void createControls();
    void bindEvents();
    void onButton(int id);
    void onFocusLost(int id);
    bool runPendingFocusCheck();
    void onCharHook(wxKeyEvent& event);
    void onEditChar(int id, wxKeyEvent& event);
    void onEditPaste(int id, wxClipboardTextEvent& event);
    void pressDefaultButton();
    template <typename Event, typename Handler>
    auto guarded(Handler handler);

    const DialogTemplate& m_template;
    wxWindow* m_owner;
    wxDialog* m_window = nullptr;
    Dialog* m_dialog = nullptr;
    wxFont m_font;
    DialogBaseUnits m_units;
    std::map<int, wxWindow*> m_controls;
    std::map<int, std::size_t> m_maxChars;
    std::vector<std::pair<int, std::string>> m_systemMenu;
    std::optional<int> m_pendingFocusCheck;
    std::optional<int> m_endedWith;
    std::shared_ptr<WxBackend*> m_alive = std::make_shared<WxBackend*>(this);
};

}  // namespace dialog
