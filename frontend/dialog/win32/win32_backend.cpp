#include "dialog/win32/win32_backend.h"

#include <commdlg.h>

#include <algorithm>
#include <string>
#include <utility>

#include "dialog/dialog.h"
#include "dialog/win32/in_memory_template.h"
#include "text/wide_text.h"

namespace dialog {

namespace {

// Posted after a field check has reported a bad field; see onCommand.
constexpr UINT kFocusCheckDone = WM_APP + 1;

// The longest name a file dialog returns, in UTF-16 units with the NUL:
// the longest name the system has, so that a name in a deep folder is
// never cut.
constexpr DWORD kFileNameChars = 32768;

}  // namespace

std::wstring FileDialogFilter(const FilePickerRequest& request) {
    std::wstring filter = text::Wide(request.filterName);
    filter.push_back(L'\0');
    filter += text::Wide(request.filterPattern);
    filter.push_back(L'\0');
    filter.push_back(L'\0');
    return filter;
}

DWORD FileDialogFlags(const FilePickerRequest& request) {
    DWORD flags = 0;
    if (request.hideReadOnly) flags |= OFN_HIDEREADONLY;
    if (request.pathMustExist) flags |= OFN_PATHMUSTEXIST;
    if (request.noReadOnlyReturn) flags |= OFN_NOREADONLYRETURN;
    if (request.overwritePrompt) flags |= OFN_OVERWRITEPROMPT;
    return flags;
}

UINT MessageBoxFlags(const MessageBoxRequest& request) {
    UINT flags = request.buttons == Buttons::OkCancel ? MB_OKCANCEL : MB_OK;
    switch (request.icon) {
        case Icon::None:
            break;
        case Icon::Error:
            flags |= MB_ICONERROR;
            break;
        case Icon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case Icon::Question:
            flags |= MB_ICONQUESTION;
            break;
        case Icon::Information:
            flags |= MB_ICONINFORMATION;
            break;
    }
    return flags;
}

Win32Backend::Win32Backend(const DialogTemplate& dialogTemplate, HWND owner)
    : m_template(dialogTemplate), m_owner(owner) {}

Win32Backend::~Win32Backend() {
    if (m_window != nullptr) {
        // A modeless window of a test; a modal one is gone by now.
        SetWindowLongPtrW(m_window, DWLP_USER, 0);
        DestroyWindow(m_window);
    }
    if (m_largeIcon != nullptr) DestroyIcon(m_largeIcon);
    if (m_smallIcon != nullptr) DestroyIcon(m_smallIcon);
}

INT_PTR CALLBACK Win32Backend::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32Backend*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
        return self->initialise();
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr || self->m_dialog == nullptr) return FALSE;
    return self->handle(message, wParam);
}

BOOL Win32Backend::initialise() {
    const int defaultButton = m_template.defaultButton();
    if (defaultButton != kStaticId) SendMessageW(m_window, DM_SETDEFID, defaultButton, 0);
    // True: the system gives the focus to the first control that takes it.
    return m_dialog->OnInitDialog() ? TRUE : FALSE;
}

INT_PTR Win32Backend::handle(UINT message, WPARAM wParam) {
    switch (message) {
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case kFocusCheckDone:
            m_focusCheckReported = false;
            return TRUE;
        case WM_SYSCOMMAND:
            if (!isSystemMenuEntry(static_cast<int>(wParam & 0xFFF0))) return FALSE;
            m_dialog->OnSysCommand(static_cast<int>(wParam));
            SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_CLOSE:
            m_dialog->OnCancel();
            return TRUE;
        case WM_PAINT:
            if (!IsIconic(m_window) || m_largeIcon == nullptr) return FALSE;
            paintMinimised();
            return TRUE;
        case WM_QUERYDRAGICON:
            // One of the messages whose dialog result is the return value.
            return reinterpret_cast<INT_PTR>(m_largeIcon);
        default:
            break;
    }
    return FALSE;
}

void Win32Backend::onCommand(int id, int notification) {
    // A dialog that has ended takes no more input: the focus that leaves
    // a field as the window goes away checks nothing.
    if (m_ending) return;
    const ControlSpec* controlSpec = m_template.find(id);
    if (notification == EN_KILLFOCUS) {
        if (controlSpec == nullptr || controlSpec->kind != ControlKind::Edit) return;
        if (m_dialog->FocusLeaves(id)) {
            // A check that reported a bad field keeps the focus there. A
            // message box on the screen takes the mouse capture from the
            // button whose click moved the focus, so that click never
            // arrives; an answered box (a test's) must drop it likewise.
            m_focusCheckReported = true;
            PostMessageW(m_window, kFocusCheckDone, 0, 0);
        }
        return;
    }
    if (notification != BN_CLICKED) return;
    // Escape and the close box arrive as the cancel command.
    if (id == IDCANCEL && controlSpec == nullptr) {
        m_dialog->OnCancel();
        return;
    }
    if (controlSpec == nullptr || (controlSpec->kind != ControlKind::PushButton &&
                                   controlSpec->kind != ControlKind::RadioButton))
        return;
    if (m_focusCheckReported) return;
    if (!isEnabled(id)) return;
    m_dialog->OnClicked(id);
}

bool Win32Backend::isSystemMenuEntry(int command) const {
    return std::find(m_systemMenuCommands.begin(), m_systemMenuCommands.end(), command) !=
           m_systemMenuCommands.end();
}

void Win32Backend::paintMinimised() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(m_window, &client);
    const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, m_largeIcon);
    EndPaint(m_window, &paint);
}

HWND Win32Backend::control(int id) const {
    if (m_window == nullptr) return nullptr;
    if (id == 0) return m_window;
    if (m_template.find(id) == nullptr) return nullptr;
    return GetDlgItem(m_window, id);
}

std::optional<int> Win32Backend::focusedControl() const {
    HWND focus = GetFocus();
    if (focus == nullptr || m_window == nullptr || !IsChild(m_window, focus)) return std::nullopt;
    return GetDlgCtrlID(focus);
}

std::string Win32Backend::windowText(int id) const {
    HWND window = control(id);
    if (window == nullptr) return {};
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text::Narrow(text);
}

void Win32Backend::setWindowText(int id, std::string_view text) {
    if (HWND window = control(id)) SetWindowTextW(window, text::Wide(text).c_str());
}

bool Win32Backend::isChecked(int id) const {
    return control(id) != nullptr && IsDlgButtonChecked(m_window, id) == BST_CHECKED;
}

void Win32Backend::setChecked(int id, bool checked) {
    if (control(id) != nullptr) CheckDlgButton(m_window, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32Backend::isEnabled(int id) const {
    HWND window = control(id);
    return window != nullptr && IsWindowEnabled(window);
}

void Win32Backend::enable(int id, bool enabled) {
    if (HWND window = control(id)) EnableWindow(window, enabled ? TRUE : FALSE);
}

void Win32Backend::setFocus(int id) {
    // The dialog's own way: it also moves the default button and selects
    // an edit's text.
    if (HWND window = control(id))
        SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(window), TRUE);
}

void Win32Backend::limitText(int id, std::size_t maxChars) {
    if (HWND window = control(id)) SendMessageW(window, EM_LIMITTEXT, maxChars, 0);
}

Answer Win32Backend::messageBox(const MessageBoxRequest& request) {
    if (const auto& hook = CurrentMessageBoxHook()) return hook(request);
    // The system's words for the cause go below the text.
    std::string text = request.text;
    if (!request.detail.empty()) text += "\r\n\r\n" + request.detail;
    const int answer = MessageBoxW(m_window, text::Wide(text).c_str(),
                                   text::Wide(request.caption).c_str(), MessageBoxFlags(request));
    return answer == IDOK ? Answer::Ok : Answer::Cancel;
}

bool Win32Backend::pumpOneMessage() {
    MSG message;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return false;
    TranslateMessage(&message);
    DispatchMessageW(&message);
    return true;
}

std::optional<std::string> Win32Backend::pickFile(const FilePickerRequest& request) {
    if (const auto& hook = CurrentFilePickerHook()) return hook(request);
    const std::wstring filter = FileDialogFilter(request);
    const std::wstring title = text::Wide(request.title);
    std::wstring name(kFileNameChars, L'\0');
    OPENFILENAMEW dialogData = {};
    dialogData.lStructSize = sizeof dialogData;
    dialogData.hwndOwner = m_window;
    dialogData.lpstrFilter = filter.c_str();
    dialogData.nFilterIndex = 1;
    dialogData.lpstrFile = name.data();
    dialogData.nMaxFile = kFileNameChars;
    dialogData.lpstrTitle = title.c_str();
    dialogData.Flags = FileDialogFlags(request);
    const BOOL chosen = request.kind == FilePickerKind::Open ? GetOpenFileNameW(&dialogData)
                                                             : GetSaveFileNameW(&dialogData);
    if (!chosen) {
        // Cancelled or failed: nothing changes. A name too long for the
        // buffer is said, rather than dropped without a word.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            messageBox({"The chosen file name is too long.", "Error", Buttons::Ok, Icon::Error,
                        "it has more than " + std::to_string(kFileNameChars - 1) + " characters"});
        return std::nullopt;
    }
    name.resize(name.find(L'\0'));
    return text::Narrow(name);
}

void Win32Backend::appendSystemMenuEntry(int command, std::string_view text) {
    m_systemMenuCommands.push_back(command & 0xFFF0);
    if (m_window == nullptr) return;
    if (HMENU menu = GetSystemMenu(m_window, FALSE)) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(command), text::Wide(text).c_str());
    }
}

void Win32Backend::setIcon(int iconResourceId) {
    if (m_window == nullptr) return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    const auto load = [&](int widthMetric, int heightMetric) {
        return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconResourceId), IMAGE_ICON,
                                             GetSystemMetrics(widthMetric),
                                             GetSystemMetrics(heightMetric), LR_DEFAULTCOLOR));
    };
    HICON large = load(SM_CXICON, SM_CYICON);
    HICON small = load(SM_CXSMICON, SM_CYSMICON);
    if (large == nullptr || small == nullptr) {  // the program has no such icon
        if (large != nullptr) DestroyIcon(large);
        if (small != nullptr) DestroyIcon(small);
        return;
    }
    SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    if (m_largeIcon != nullptr) DestroyIcon(m_largeIcon);
    if (m_smallIcon != nullptr) DestroyIcon(m_smallIcon);
    m_largeIcon = large;
    m_smallIcon = small;
}

std::unique_ptr<Backend> Win32Backend::createOwnedWindow(const DialogTemplate& dialogTemplate) {
    return std::make_unique<Win32Backend>(dialogTemplate, m_window);
}

int Win32Backend::runModal(Dialog& dialog) {
    m_dialog = &dialog;
    m_modal = true;
    m_ending = false;
    m_endedWith.reset();
    const InMemoryTemplate memoryTemplate(m_template);
    const INT_PTR result =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), memoryTemplate.get(), m_owner,
                                &Win32Backend::DialogProc, reinterpret_cast<LPARAM>(this));
    m_window = nullptr;
    m_dialog = nullptr;
    m_modal = false;
    return static_cast<int>(result);
}

void Win32Backend::create(Dialog& dialog) {
    m_dialog = &dialog;
    m_modal = false;
    m_ending = false;
    m_endedWith.reset();
    const InMemoryTemplate memoryTemplate(m_template);
    CreateDialogIndirectParamW(GetModuleHandleW(nullptr), memoryTemplate.get(), m_owner,
                               &Win32Backend::DialogProc, reinterpret_cast<LPARAM>(this));
}

void Win32Backend::endModal(int result) {
    if (m_window == nullptr) return;
    m_ending = true;
    if (m_modal) {
        EndDialog(m_window, result);
        return;
    }
    m_endedWith = result;
    ShowWindow(m_window, SW_HIDE);
}

}  // namespace dialog
