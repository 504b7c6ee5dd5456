#include "dialog/dialog.h"

#include <string>

namespace dialog {

Dialog::Dialog(const DialogTemplate& dialogTemplate, Backend& backend)
    : m_template(dialogTemplate), m_backend(backend) {}

int Dialog::DoModal() { return m_backend.runModal(*this); }

void Dialog::EndDialog(int result) { m_backend.endModal(result); }

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx(*this, saveAndValidate);
    DoDataExchange(dx);
    return !dx.Failed();
}

bool Dialog::FocusLeaves(int controlId) {
    const int before = m_messageBoxesShown;
    OnFocusLost(controlId);
    return m_messageBoxesShown != before;
}

Answer Dialog::MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                          Icon icon, std::string_view detail) const {
    ++m_messageBoxesShown;
    return m_backend.messageBox(MessageBoxRequest{std::string(text), std::string(caption), buttons,
                                                  icon, std::string(detail)});
}

std::string Dialog::GetDlgItemText(int id) const { return m_backend.windowText(id); }

void Dialog::SetDlgItemText(int id, std::string_view text) { m_backend.setWindowText(id, text); }

void Dialog::EnableItem(int id, bool enabled) { m_backend.enable(id, enabled); }

bool Dialog::IsItemEnabled(int id) const { return m_backend.isEnabled(id); }

void Dialog::GotoDlgCtrl(int id) { m_backend.setFocus(id); }

void Dialog::PumpMessages(int iterations) {
    for (int i = 0; i < iterations; ++i) m_backend.pumpOneMessage();
}

std::optional<std::string> Dialog::PickFile(const FilePickerRequest& request) const {
    return m_backend.pickFile(request);
}

DataExchange::DataExchange(Dialog& dialog, bool saveAndValidate)
    : m_dialog(dialog), m_saving(saveAndValidate) {}

void DataExchange::Radio(int firstId, std::int32_t& value) {
    if (m_failed) return;
    Backend& window = m_dialog.Window();
    const auto group = m_dialog.Template().radioGroup(firstId);
    if (m_saving) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (window.isChecked(group[i].id)) {
                value = static_cast<std::int32_t>(i);
                break;
            }
        }
    } else {
        for (std::size_t i = 0; i < group.size(); ++i)
            window.setChecked(group[i].id, static_cast<std::int64_t>(i) == value);
    }
}

void DataExchange::Text(int id, std::string& value) {
    if (m_failed) return;
    if (m_saving)
        value = m_dialog.GetDlgItemText(id);
    else
        m_dialog.SetDlgItemText(id, value);
}

void DataExchange::MaxChars(int id, const std::string& value, std::size_t maxChars) {
    if (m_failed) return;
    if (!m_saving) {
        m_dialog.Window().limitText(id, maxChars);
        return;
    }
    if (text::CharacterCount(value) > maxChars)
        Fail(id, "Enter no more than " + std::to_string(maxChars) + " characters.");
}

void DataExchange::Fail(int id, std::string_view message) {
    m_failed = true;
    m_dialog.MessageBox(message, m_dialog.Template().caption, Buttons::Ok, Icon::Warning);
    m_dialog.GotoDlgCtrl(id);
}

}  // namespace dialog
