// What a dialog needs from the window system: controls addressed by id,
// modal message boxes, file pickers, a message pump and the modal loop.
// One backend object stands for one dialog window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dialog {

class Dialog;
struct DialogTemplate;

enum class Buttons { Ok, OkCancel };
enum class Icon { None, Error, Warning, Question, Information };
// The answer of a message box; the values are the framework's command ids.
enum class Answer { Ok = 1, Cancel = 2 };

struct MessageBoxRequest {
    MessageBoxRequest() = default;
    MessageBoxRequest(std::string text, std::string caption, Buttons buttons = Buttons::Ok,
                      Icon icon = Icon::None, std::string detail = {})
        : text(std::move(text)),
          caption(std::move(caption)),
          buttons(buttons),
          icon(icon),
          detail(std::move(detail)) {}

    std::string text;  // UTF-8
    std::string caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    // The system's words for the cause, shown after the text (for example
    // "No space left on device"); empty when there is none.
    std::string detail;

    bool operator==(const MessageBoxRequest&) const = default;
};

enum class FilePickerKind { Open, Save };

struct FilePickerRequest {
    FilePickerKind kind = FilePickerKind::Open;
    std::string title;
    std::string filterName;     // e.g. "All Files (*.*)"
    std::string filterPattern;  // e.g. "*.*"
    bool hideReadOnly = true;
    bool pathMustExist = false;     // the folder of the name must exist
    bool noReadOnlyReturn = false;  // a write-protected file cannot be chosen
    bool overwritePrompt = false;   // an existing file must be confirmed
};

// A window backend that shows message boxes and file dialogs passes each
// one to these instead, while they are set: tests answer them as a user
// would, so that nothing waits for a person. One pair serves every window
// toolkit.
using MessageBoxHook = std::function<Answer(const MessageBoxRequest&)>;
using FilePickerHook = std::function<std::optional<std::string>(const FilePickerRequest&)>;
void SetMessageBoxHook(MessageBoxHook hook);
void SetFilePickerHook(FilePickerHook hook);
const MessageBoxHook& CurrentMessageBoxHook();
const FilePickerHook& CurrentFilePickerHook();

class Backend {
public:
    virtual ~Backend() = default;

    // Window text of a control; for the dialog itself use id 0.
    virtual std::string windowText(int id) const = 0;
    virtual void setWindowText(int id, std::string_view text) = 0;

    virtual bool isChecked(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;

    virtual bool isEnabled(int id) const = 0;
    virtual void enable(int id, bool enabled) = 0;

    virtual void setFocus(int id) = 0;
    // The control that has the keyboard focus; nothing when none of the
    // dialog's controls has it.
    virtual std::optional<int> focusedControl() const = 0;

    // Limits what the user can type into an edit control, in characters.
    // Text the program puts there is not limited.
    virtual void limitText(int id, std::size_t maxChars) = 0;

    // Shows a modal message box owned by the dialog; returns the answer.
    virtual Answer messageBox(const MessageBoxRequest& request) = 0;

    // Takes at most one waiting window message, translates and dispatches
    // it. Returns whether there was one.
    virtual bool pumpOneMessage() = 0;

    // Shows a modal file dialog; the chosen name, or nothing when the user
    // cancelled or the dialog failed.
    virtual std::optional<std::string> pickFile(const FilePickerRequest& request) = 0;

    // Appends an entry to the window's system menu (after a separator).
    virtual void appendSystemMenuEntry(int command, std::string_view text) = 0;

    // Shows the program's icon resource as the window's large and small
    // icon. Backends without icons ignore it.
    virtual void setIcon(int /*iconResourceId*/) {}

    // A window for another dialog owned by this one (an About box, say).
    virtual std::unique_ptr<Backend> createOwnedWindow(const DialogTemplate& dialogTemplate) = 0;

    // Shows the dialog modally and returns the result given to endModal.
    virtual int runModal(Dialog& dialog) = 0;
    virtual void endModal(int result) = 0;
};

}  // namespace dialog
