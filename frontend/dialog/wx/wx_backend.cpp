#include "dialog/wx/wx_backend.h"

#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontenum.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "dialog/dialog.h"
#include "dialog/wx/icon_resources.h"
#include "text/line_ends.h"
#include "text/utf8.h"

namespace dialog {

namespace {

wxString ToWx(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string FromWx(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// GTK's themes size entries, buttons and radio buttons for touch: padded
// well beyond what a dialog laid out in dialog units leaves them. These
// rules give the text the room that the template's sizes provide.
template <typename Control>
class Compact : public Control {
public:
    using Control::Control;
    void Restyle([[maybe_unused]] const char* css) {
#if defined(__WXGTK3__)
        this->GTKApplyCssStyle(css);
#endif
    }
};

constexpr const char* kEditCss = "entry { min-height: 0; padding: 0 3px; }";
constexpr const char* kButtonCss = "button { min-height: 0; min-width: 0; padding: 0 4px; }";
constexpr const char* kRadioCss =
    "radiobutton { min-height: 0; padding: 0; } radiobutton label { margin: 0; padding: 0; }";

// The dialog's window.
class DialogWindow : public wxDialog {
public:
    using wxDialog::wxDialog;
};

bool IsMultiLineEdit(const DialogTemplate& dialogTemplate, int id) {
    const ControlSpec* controlSpec = dialogTemplate.find(id);
    return controlSpec != nullptr && controlSpec->kind == ControlKind::Edit &&
           controlSpec->has(kMultiLine);
}

}  // namespace

wxString ResolveFontFace(std::string_view templateFace) {
    const wxString face = ToWx(templateFace);
    if (!face.empty() && wxFontEnumerator::IsValidFacename(face)) return face;
    // The Gothic faces of fixed pitch ("ＭＳ ゴシック", "MS Gothic") map to
    // IPAGothic, the proportional ones ("MS UI Gothic", "ＭＳ Ｐゴシック")
    // to IPAPGothic.
    const bool proportional = face.Contains("UI") || face.Contains(wxString::FromUTF8("Ｐ")) ||
                              face.Contains(" P") || face.Lower().StartsWith("ms p");
    static constexpr const char* kFixed[] = {"IPAGothic", "IPAPGothic"};
    static constexpr const char* kProportional[] = {"IPAPGothic", "IPAGothic"};
    for (const char* candidate : proportional ? kProportional : kFixed)
        if (wxFontEnumerator::IsValidFacename(candidate)) return candidate;
    return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
}

wxFont DialogFont(const DialogTemplate& dialogTemplate) {
    wxFontInfo info(dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 9);
    info.FaceName(ResolveFontFace(dialogTemplate.fontName));
    return wxFont(info);
}

DialogBaseUnits MeasureBaseUnits(const wxFont& font) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(font);
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
    // As Windows rounds it: half the width of the 52 letters over 26, rounded.
    DialogBaseUnits units;
    units.x = (width / 26 + 1) / 2;
    units.y = dc.GetCharHeight();
    if (units.x <= 0) units.x = 6;
    if (units.y <= 0) units.y = 12;
    return units;
}

wxString FileDialogWildcard(const FilePickerRequest& request) {
    const std::string pattern = request.filterPattern == "*.*" ? "*" : request.filterPattern;
    if (request.filterName.empty()) return ToWx(pattern);
    return ToWx(request.filterName) + "|" + ToWx(pattern);
}

long FileDialogStyle(const FilePickerRequest& request) {
    long style = request.kind == FilePickerKind::Open ? wxFD_OPEN : wxFD_SAVE;
    if (request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    return style;
}

WxBackend::WxBackend(const DialogTemplate& dialogTemplate, wxWindow* owner)
    : m_template(dialogTemplate), m_owner(owner) {}

WxBackend::~WxBackend() {
    *m_alive = nullptr;
    if (m_window != nullptr) {
        m_window->Hide();
        m_window->Destroy();
        m_window = nullptr;
    }
}

void WxBackend::create(Dialog& dialog) {
    m_dialog = &dialog;
    if (m_window == nullptr) {
        long style = wxCAPTION;
        if (m_template.style & kSystemMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
        if (m_template.style & kMinimizeBox) style |= wxMINIMIZE_BOX;
        if (m_owner == nullptr) style |= wxDIALOG_NO_PARENT;
        auto* window = new DialogWindow(m_owner, wxID_ANY, ToWx(m_template.caption),
                                        wxDefaultPosition, wxDefaultSize, style);
        m_window = window;
        m_font = DialogFont(m_template);
        m_window->SetFont(m_font);
        m_units = MeasureBaseUnits(m_font);
        const wxSize client(m_units.toPixelsX(m_template.width),
                            m_units.toPixelsY(m_template.height));
        m_window->SetClientSize(client);
        // A fixed size: the window can be neither resized nor maximised.
        const wxSize outer = m_window->GetSize();
        m_window->SetSizeHints(outer, outer);
        createControls();
        bindEvents();
        m_window->Centre();
    }
    if (m_dialog->OnInitDialog()) {
        // The framework's initial focus: the first control that takes it.
        for (const ControlSpec& controlSpec : m_template.controls) {
            wxWindow* window = control(controlSpec.id);
            if (window == nullptr || !window->IsEnabled() ||
                controlSpec.kind == ControlKind::GroupBox || controlSpec.kind == ControlKind::Label)
                continue;
            if (controlSpec.kind == ControlKind::RadioButton &&
                !static_cast<wxRadioButton*>(window)->GetValue())
                continue;
            window->SetFocus();
            break;
        }
    }
}

void WxBackend::createControls() {
    for (const ControlSpec& controlSpec : m_template.controls) {
        const wxPoint position(m_units.toPixelsX(controlSpec.rect.x),
                               m_units.toPixelsY(controlSpec.rect.y));
        wxSize size(m_units.toPixelsX(controlSpec.rect.width),
                    m_units.toPixelsY(controlSpec.rect.height));
        const wxWindowID id = controlSpec.id == kStaticId ? wxID_ANY : controlSpec.id;
        const wxString text = ToWx(controlSpec.text);
        wxWindow* window = nullptr;
        switch (controlSpec.kind) {
            case ControlKind::GroupBox:
                window = new wxStaticBox(m_window, id, text, position, size);
                break;
            case ControlKind::Label: {
                // A face with other metrics than the template's may need a
                // little more room; a label never gives up its text for it.
                wxCoord textWidth = 0;
                m_window->GetTextExtent(text, &textWidth, nullptr, nullptr, nullptr, &m_font);
                size.x = std::max(size.x, textWidth + 2);
                window = new wxStaticText(m_window, id, text, position, size,
                                          wxST_NO_AUTORESIZE | wxALIGN_LEFT);
                break;
            }
            case ControlKind::RadioButton: {
                auto* radio = new Compact<wxRadioButton>(m_window, id, text, position, size,
                                                         controlSpec.has(kGroup) ? wxRB_GROUP : 0);
                radio->Restyle(kRadioCss);
                // The toolkit's indicator and spacing may want a few pixels
                // more than the template gives: the text must not be cut.
                size.x = std::max(size.x, radio->GetBestSize().x);
                window = radio;
                break;
            }
            case ControlKind::PushButton: {
                auto* button = new Compact<wxButton>(m_window, id, text, position, size);
                button->Restyle(kButtonCss);
                if (controlSpec.has(kDefaultButton)) button->SetDefault();
                window = button;
                break;
            }
            case ControlKind::Edit: {
                long style = 0;
                if (controlSpec.has(kMultiLine)) style |= wxTE_MULTILINE | wxTE_NO_VSCROLL;
                auto* edit =
                    new Compact<wxTextCtrl>(m_window, id, wxEmptyString, position, size, style);
                if (!controlSpec.has(kMultiLine)) edit->Restyle(kEditCss);
                window = edit;
                break;
            }
        }
        window->SetFont(m_font);
        // The template's size holds, whatever the toolkit would prefer.
        window->SetMinSize(wxSize(0, 0));
        window->SetSize(wxRect(position, size));
        if (controlSpec.has(kDisabled)) window->Disable();
        if (controlSpec.id != kStaticId) m_controls[controlSpec.id] = window;
    }
}

// Every handler goes through the backend only while it lives: the window
// outlives it for a moment (a top-level window is deleted when idle).
template <typename Event, typename Handler>
auto WxBackend::guarded(Handler handler) {
    return [alive = m_alive, handler](Event& event) {
        if (*alive != nullptr)
            handler(**alive, event);
        else
            event.Skip();
    };
}

void WxBackend::bindEvents() {
    m_window->Bind(wxEVT_BUTTON,
                   guarded<wxCommandEvent>([](WxBackend& self, wxCommandEvent& event) {
                       self.onButton(event.GetId());
                   }));
    m_window->Bind(wxEVT_RADIOBUTTON,
                   guarded<wxCommandEvent>([](WxBackend& self, wxCommandEvent& event) {
                       self.onButton(event.GetId());
                   }));
    m_window->Bind(wxEVT_CHAR_HOOK, guarded<wxKeyEvent>([](WxBackend& self, wxKeyEvent& event) {
                       self.onCharHook(event);
                   }));
    m_window->Bind(wxEVT_CLOSE_WINDOW,
                   guarded<wxCloseEvent>([](WxBackend& self, wxCloseEvent& event) {
                       if (event.CanVeto()) event.Veto();
                       if (self.m_dialog != nullptr) self.m_dialog->OnCancel();
                   }));
    m_window->Bind(wxEVT_CONTEXT_MENU,
                   guarded<wxContextMenuEvent>([](WxBackend& self, wxContextMenuEvent&) {
                       std::unique_ptr<wxMenu> menu = self.buildContextMenu();
                       if (menu) self.m_window->PopupMenu(menu.get());
                   }));
    m_window->Bind(wxEVT_MENU, guarded<wxCommandEvent>([](WxBackend& self, wxCommandEvent& event) {
                       if (self.m_dialog != nullptr) self.m_dialog->OnSysCommand(event.GetId());
                   }));
    for (const ControlSpec& controlSpec : m_template.controls) {
        if (controlSpec.kind != ControlKind::Edit || controlSpec.id == kStaticId) continue;
        wxWindow* edit = control(controlSpec.id);
        const int id = controlSpec.id;
        edit->Bind(wxEVT_KILL_FOCUS,
                   guarded<wxFocusEvent>([id](WxBackend& self, wxFocusEvent& event) {
                       event.Skip();
                       self.onFocusLost(id);
                   }));
        edit->Bind(wxEVT_CHAR, guarded<wxKeyEvent>([id](WxBackend& self, wxKeyEvent& event) {
                       self.onEditChar(id, event);
                   }));
        edit->Bind(wxEVT_TEXT_PASTE, guarded<wxClipboardTextEvent>(
                                         [id](WxBackend& self, wxClipboardTextEvent& event) {
                                             self.onEditPaste(id, event);
                                         }));
    }
}

wxWindow* WxBackend::control(int id) const {
    if (id == 0) return m_window;
    const auto it = m_controls.find(id);
    return it != m_controls.end() ? it->second : nullptr;
}

std::optional<int> WxBackend::focusedId() const {
    const wxWindow* focus = wxWindow::FindFocus();
    for (const auto& [id, window] : m_controls)
        if (window == focus) return id;
    return std::nullopt;
}

// A check on leaving a field runs once the toolkit has finished moving the
// focus (a message box cannot be shown in the middle of that), and at the
// latest before the click that moved the focus is handled.
void WxBackend::onFocusLost(int id) {
    m_pendingFocusCheck = id;
    m_window->CallAfter([alive = m_alive] {
        if (*alive != nullptr) (*alive)->runPendingFocusCheck();
    });
}

bool WxBackend::runPendingFocusCheck() {
    if (!m_pendingFocusCheck || m_dialog == nullptr) return false;
    const int id = *m_pendingFocusCheck;
    m_pendingFocusCheck.reset();
    return m_dialog->FocusLeaves(id);
}

void WxBackend::onButton(int id) {
    if (m_dialog == nullptr) return;
    // A check that reported a bad field keeps the focus there; the click
    // that moved the focus away is dropped, as the message box took it.
    if (runPendingFocusCheck()) return;
    if (!isEnabled(id)) return;
    m_dialog->OnClicked(id);
}

void WxBackend::pressDefaultButton() {
    const int id = m_template.defaultButton();
    if (id == kStaticId || !isEnabled(id)) return;
    onButton(id);
}

void WxBackend::onCharHook(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: {
            // A push button with the focus takes Enter itself.
            if (dynamic_cast<wxButton*>(wxWindow::FindFocus()) != nullptr) break;
            pressDefaultButton();
            return;
        }
        case WXK_ESCAPE:
            if (m_dialog != nullptr) m_dialog->OnCancel();
            return;
        case WXK_F1:
            onHelpKey();
            return;
        default:
            break;
    }
    event.Skip();
}

void WxBackend::onHelpKey() {
    if (!m_systemMenu.empty() && m_dialog != nullptr)
        m_dialog->OnSysCommand(m_systemMenu.front().first);
}

std::unique_ptr<wxMenu> WxBackend::buildContextMenu() const {
    if (m_systemMenu.empty()) return nullptr;
    auto menu = std::make_unique<wxMenu>();
    for (const auto& [command, text] : m_systemMenu) menu->Append(command, ToWx(text));
    return menu;
}

// Typing stops at the limit; text the program puts there is not limited.
void WxBackend::onEditChar(int id, wxKeyEvent& event) {
    const auto limit = m_maxChars.find(id);
    const wxChar character = event.GetUnicodeKey();
    if (limit == m_maxChars.end() || character == WXK_NONE || character < WXK_SPACE ||
        character == WXK_DELETE || event.HasModifiers()) {
        event.Skip();
        return;
    }
    auto* edit = static_cast<wxTextCtrl*>(control(id));
    long from = 0;
    long to = 0;
    edit->GetSelection(&from, &to);
    const std::size_t kept = edit->GetValue().length() - static_cast<std::size_t>(to - from);
    if (kept >= limit->second) {
        wxBell();
        return;
    }
    event.Skip();
}

// A paste goes in whole, never cut at the limit: a text that no longer
// fits is refused with a message when the dialog reads its fields, so a
// cut name or key is never used unseen.
void WxBackend::onEditPaste(int id, wxClipboardTextEvent& event) {
    const auto limit = m_maxChars.find(id);
    if (limit == m_maxChars.end()) {
        event.Skip();
        return;
    }
    wxString pasted;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) pasted = data.GetText();
        wxTheClipboard->Close();
    }
    auto* edit = static_cast<wxTextCtrl*>(control(id));
    long from = 0;
    long to = 0;
    edit->GetSelection(&from, &to);
    const std::size_t kept = edit->GetValue().length() - static_cast<std::size_t>(to - from);
    pasted = pasted.BeforeFirst('\n');
    if (kept + pasted.length() > limit->second) wxBell();
    edit->WriteText(pasted);
}

std::string WxBackend::windowText(int id) const {
    wxWindow* window = control(id);
    if (window == nullptr) return {};
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
        const std::string text = FromWx(edit->GetValue());
        return IsMultiLineEdit(m_template, id) ? text::CrLfLineEnds(text) : text;
    }
    if (id == 0) return FromWx(m_window->GetTitle());
    return FromWx(window->GetLabel());
}

void WxBackend::setWindowText(int id, std::string_view text) {
    wxWindow* window = control(id);
    if (window == nullptr) return;
    if (auto* edit = dynamic_cast<wxTextCtrl*>(window)) {
        // ChangeValue: a program's change is no user's edit.
        edit->ChangeValue(
            ToWx(IsMultiLineEdit(m_template, id) ? text::LfLineEnds(text) : std::string(text)));
        return;
    }
    if (id == 0)
        m_window->SetTitle(ToWx(text));
    else
        window->SetLabel(ToWx(text));
}

bool WxBackend::isChecked(int id) const {
    auto* radio = dynamic_cast<wxRadioButton*>(control(id));
    return radio != nullptr && radio->GetValue();
}

void WxBackend::setChecked(int id, bool checked) {
    auto* radio = dynamic_cast<wxRadioButton*>(control(id));
    // A radio button is cleared by checking another of its group.
    if (radio != nullptr && checked) radio->SetValue(true);
}

bool WxBackend::isEnabled(int id) const {
    wxWindow* window = control(id);
    return window != nullptr && window->IsEnabled();
}

void WxBackend::enable(int id, bool enabled) {
    if (wxWindow* window = control(id)) window->Enable(enabled);
}

void WxBackend::setFocus(int id) {
    if (wxWindow* window = control(id)) window->SetFocus();
}

void WxBackend::limitText(int id, std::size_t maxChars) { m_maxChars[id] = maxChars; }

Answer WxBackend::messageBox(const MessageBoxRequest& request) {
    if (const auto& hook = CurrentMessageBoxHook()) return hook(request);
    long style = request.buttons == Buttons::OkCancel ? wxOK | wxCANCEL : wxOK;
    switch (request.icon) {
        case Icon::None:
            style |= wxICON_NONE;
            break;
        case Icon::Error:
            style |= wxICON_ERROR;
            break;
        case Icon::Warning:
            style |= wxICON_WARNING;
            break;
        case Icon::Question:
            style |= wxICON_QUESTION;
            break;
        case Icon::Information:
            style |= wxICON_INFORMATION;
            break;
    }
    wxMessageDialog box(m_window, ToWx(request.text), ToWx(request.caption), style);
    if (!request.detail.empty()) box.SetExtendedMessage(ToWx(request.detail));
    return box.ShowModal() == wxID_OK ? Answer::Ok : Answer::Cancel;
}

bool WxBackend::pumpOneMessage() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr || !loop->Pending()) return false;
    return loop->Dispatch();
}

std::optional<std::string> WxBackend::pickFile(const FilePickerRequest& request) {
    if (const auto& hook = CurrentFilePickerHook()) return hook(request);
    for (;;) {
        wxFileDialog picker(m_window, ToWx(request.title), wxEmptyString, wxEmptyString,
                            FileDialogWildcard(request), FileDialogStyle(request));
        if (picker.ShowModal() != wxID_OK) return std::nullopt;
        const wxString path = picker.GetPath();
        const wxFileName name(path);
        // The checks a Windows file dialog makes before it accepts a name.
        if (request.pathMustExist && !name.DirExists()) {
            wxMessageDialog(m_window, path + "\n" + "The folder does not exist.",
                            ToWx(request.title), wxOK | wxICON_WARNING)
                .ShowModal();
            continue;
        }
        if (request.noReadOnlyReturn && name.FileExists() && access(path.fn_str(), W_OK) != 0) {
            wxMessageDialog(m_window,
                            path + "\n" + "This file is write-protected. Choose another file.",
                            ToWx(request.title), wxOK | wxICON_WARNING)
                .ShowModal();
            continue;
        }
        return FromWx(path);
    }
}

void WxBackend::appendSystemMenuEntry(int command, std::string_view text) {
    m_systemMenu.emplace_back(command, std::string(text));
}

void WxBackend::setIcon(int iconResourceId) {
    const wxIconBundle icons = IconResource(iconResourceId);
    if (m_window != nullptr && !icons.IsEmpty()) m_window->SetIcons(icons);
}

std::unique_ptr<Backend> WxBackend::createOwnedWindow(const DialogTemplate& dialogTemplate) {
    return std::make_unique<WxBackend>(dialogTemplate, m_window);
}

int WxBackend::runModal(Dialog& dialog) {
    m_endedWith.reset();
    create(dialog);
    if (m_endedWith) return *m_endedWith;  // ended while it initialised
    const int result = m_window->ShowModal();
    m_dialog = nullptr;
    return result;
}

void WxBackend::endModal(int result) {
    if (m_window != nullptr && m_window->IsModal()) {
        m_window->EndModal(result);
        return;
    }
    m_endedWith = result;
    if (m_window != nullptr) m_window->Hide();
}

}  // namespace dialog
