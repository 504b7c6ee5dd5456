#include "dialog/win32/in_memory_template.h"

#include "text/utf16.h"

namespace dialog {

namespace {

// Atoms of the predefined window classes in a dialog item template.
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kEditClass = 0x0081;
constexpr WORD kStaticClass = 0x0082;

WORD ClassAtom(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return kEditClass;
        case ControlKind::Label:
            return kStaticClass;
        case ControlKind::GroupBox:
        case ControlKind::RadioButton:
        case ControlKind::PushButton:
            break;
    }
    return kButtonClass;
}

}  // namespace

DWORD DialogWindowStyle(const DialogTemplate& dialogTemplate) {
    // The font of the template is the dialog's font; the dialog opens in
    // the middle of the screen (or of its owner).
    DWORD style = DS_SETFONT | DS_CENTER;
    if (dialogTemplate.style & kPopup) style |= WS_POPUP;
    if (dialogTemplate.style & kCaption) style |= WS_CAPTION;
    if (dialogTemplate.style & kSystemMenu) style |= WS_SYSMENU;
    if (dialogTemplate.style & kMinimizeBox) style |= WS_MINIMIZEBOX;
    if (dialogTemplate.style & kModalFrame) style |= DS_MODALFRAME;
    return style;
}

DWORD DialogExtendedStyle(const DialogTemplate& dialogTemplate) {
    return (dialogTemplate.style & kAppWindow) ? WS_EX_APPWINDOW : 0;
}

DWORD ControlWindowStyle(const ControlSpec& control) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (control.kind) {
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::Label:
            // A label ends the radio group before it, as a resource
            // compiler's LTEXT does.
            style |= SS_LEFT | WS_GROUP;
            break;
        case ControlKind::RadioButton:
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlKind::PushButton:
            style |= control.has(kDefaultButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            break;
        case ControlKind::Edit:
            style |= ES_LEFT | WS_BORDER;
            if (control.has(kMultiLine)) style |= ES_MULTILINE;
            if (control.has(kAutoHScroll)) style |= ES_AUTOHSCROLL;
            break;
    }
    if (control.has(kGroup)) style |= WS_GROUP;
    if (control.has(kTabStop)) style |= WS_TABSTOP;
    if (control.has(kDisabled)) style |= WS_DISABLED;
    return style;
}

InMemoryTemplate::InMemoryTemplate(const DialogTemplate& dialogTemplate) {
    // DLGTEMPLATE.
    appendDword(DialogWindowStyle(dialogTemplate));
    appendDword(DialogExtendedStyle(dialogTemplate));
    append(static_cast<WORD>(dialogTemplate.controls.size()));
    append(0);  // x, y: DS_CENTER places it
    append(0);
    append(static_cast<WORD>(dialogTemplate.width));
    append(static_cast<WORD>(dialogTemplate.height));
    append(0);  // no menu
    append(0);  // the dialog class
    appendText(dialogTemplate.caption);
    append(static_cast<WORD>(dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 9));
    appendText(dialogTemplate.fontName);

    for (const ControlSpec& control : dialogTemplate.controls) {
        alignToDword();
        appendDword(ControlWindowStyle(control));
        appendDword(0);
        append(static_cast<WORD>(control.rect.x));
        append(static_cast<WORD>(control.rect.y));
        append(static_cast<WORD>(control.rect.width));
        append(static_cast<WORD>(control.rect.height));
        append(static_cast<WORD>(control.id));  // kStaticId is the system's -1
        append(0xFFFF);
        append(ClassAtom(control.kind));
        // An edit control starts empty; the data exchange fills it.
        appendText(control.kind == ControlKind::Edit ? std::string_view() : control.text);
        append(0);  // no creation data
    }
}

void InMemoryTemplate::appendDword(DWORD value) {
    append(static_cast<WORD>(value & 0xFFFF));
    append(static_cast<WORD>(value >> 16));
}

void InMemoryTemplate::appendText(std::string_view utf8) {
    for (char16_t unit : text::ToUtf16(utf8)) append(static_cast<WORD>(unit));
    append(0);
}

void InMemoryTemplate::alignToDword() {
    // The vector's storage is aligned for DWORDs; offsets count from there.
    if (m_words.size() % 2 != 0) append(0);
}

}  // namespace dialog
