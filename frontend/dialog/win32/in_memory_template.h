// A dialog template of the dialog layer as the window system's in-memory
// dialog template (DLGTEMPLATE with DS_SETFONT, then one DLGITEMTEMPLATE
// per control, each on a DWORD boundary), ready for
// DialogBoxIndirectParamW and CreateDialogIndirectParamW. The controls are
// the system's own button, edit and static classes, in the template's
// order, which is the tab order.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "dialog/dialog_template.h"

namespace dialog {

// Window styles of the dialog and of one control.
DWORD DialogWindowStyle(const DialogTemplate& dialogTemplate);
DWORD DialogExtendedStyle(const DialogTemplate& dialogTemplate);
DWORD ControlWindowStyle(const ControlSpec& control);

// The template in memory; its storage must outlive the dialog's creation.
class InMemoryTemplate {
public:
    explicit InMemoryTemplate(const DialogTemplate& dialogTemplate);

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }
    std::size_t byteSize() const { return m_words.size() * sizeof(WORD); }

private:
    void append(WORD word) { m_words.push_back(word); }
    void appendDword(DWORD value);
    void appendText(std::string_view utf8);
    void alignToDword();

    std::vector<WORD> m_words;
};

}  // namespace dialog
