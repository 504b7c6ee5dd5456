// The Win32 backend of the dialog layer: the dialog template becomes an
// in-memory dialog template shown with DialogBoxIndirectParamW, so every
// control is the system's own, with the system's tab order, default
// button, Enter and Escape. Notifications reach the dialog's handlers:
// clicks, an edit losing the focus (EN_KILLFOCUS), the entries of the
// system menu. Message boxes are MessageBoxW, file dialogs the common open
// and save dialogs. Texts are UTF-8 inside and UTF-16 at every call.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog/backend.h"
#include "dialog/dialog_template.h"

namespace dialog {

// The filter of a file dialog: name and pattern, each ended by a NUL, and
// a second NUL after the last pair.
std::wstring FileDialogFilter(const FilePickerRequest& request);
// The OFN_ flags of a file dialog.
DWORD FileDialogFlags(const FilePickerRequest& request);
// The MB_ flags of a message box.
UINT MessageBoxFlags(const MessageBoxRequest& request);

class Win32Backend : public Backend {
public:
    // owner: the window of the owning dialog, or null for a main window.
    explicit Win32Backend(const DialogTemplate& dialogTemplate, HWND owner = nullptr);
    ~Win32Backend() override;
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    std::string windowText(int id) const override;
    void setWindowText(int id, std::string_view text) override;
    bool isChecked(int id) const override;
    void setChecked(int id, bool checked) override;
    bool isEnabled(int id) const override;
    void enable(int id, bool enabled) override;
    void setFocus(int id) override;
    std::optional<int> focusedControl() const override;
    void limitText(int id, std::size_t maxChars) override;
    Answer messageBox(const MessageBoxRequest& request) override;
    bool pumpOneMessage() override;
    std::optional<std::string> pickFile(const FilePickerRequest& request) override;
    void appendSystemMenuEntry(int command, std::string_view text) override;
    void setIcon(int iconResourceId) override;
    std::unique_ptr<Backend> createOwnedWindow(const DialogTemplate& dialogTemplate) override;
    int runModal(Dialog& dialog) override;
    void endModal(int result) override;

    // Creates the dialog window modelessly and initialises the dialog,
    // without a modal loop: tests drive it through their own message loop
    // (which must pass messages through IsDialogMessageW).
    void create(Dialog& dialog);

    HWND window() const { return m_window; }
    HWND control(int id) const;
    // The result given to endModal while the window was not modal.
    std::optional<int> endedWith() const { return m_endedWith; }
    // The icon shown while minimised and handed over as the drag icon.
    HICON icon() const { return m_largeIcon; }

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam);
    BOOL initialise();
    void onCommand(int id, int notification);
    bool isSystemMenuEntry(int command) const;
    void paintMinimised();

    const DialogTemplate& m_template;
    HWND m_owner;
    HWND m_window = nullptr;
    Dialog* m_dialog = nullptr;
    bool m_modal = false;
    bool m_ending = false;  // endModal was called
    std::optional<int> m_endedWith;
    bool m_focusCheckReported = false;  // until the posted kFocusCheckDone
    std::vector<int> m_systemMenuCommands;
    HICON m_largeIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

}  // namespace dialog
