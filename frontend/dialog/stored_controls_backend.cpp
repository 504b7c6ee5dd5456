#include "dialog/stored_controls_backend.h"

#include <stdexcept>

#include "dialog/dialog.h"
#include "text/utf8.h"

namespace dialog {

StoredControlsBackend::StoredControlsBackend(const DialogTemplate& dialogTemplate)
    : m_template(dialogTemplate) {
    m_controls[0].text = std::string(dialogTemplate.caption);
    for (const ControlSpec& control : dialogTemplate.controls) {
        if (control.id == kStaticId) continue;
        ControlState& state = m_controls[control.id];
        if (control.kind != ControlKind::Edit) state.text = std::string(control.text);
        state.enabled = !control.has(kDisabled);
    }
}

const ControlState& StoredControlsBackend::state(int id) const {
    const auto it = m_controls.find(id);
    if (it == m_controls.end()) throw std::out_of_range("no control with id " + std::to_string(id));
    return it->second;
}

ControlState& StoredControlsBackend::mutableState(int id) {
    return const_cast<ControlState&>(state(id));
}

std::string StoredControlsBackend::windowText(int id) const { return state(id).text; }

void StoredControlsBackend::setWindowText(int id, std::string_view text) {
    mutableState(id).text = std::string(text);
}

bool StoredControlsBackend::isChecked(int id) const { return state(id).checked; }

void StoredControlsBackend::setChecked(int id, bool checked) { mutableState(id).checked = checked; }

bool StoredControlsBackend::isEnabled(int id) const { return state(id).enabled; }

void StoredControlsBackend::enable(int id, bool enabled) { mutableState(id).enabled = enabled; }

void StoredControlsBackend::setFocus(int id) {
    state(id);
    m_focus = id;
}

std::optional<int> StoredControlsBackend::focusedControl() const {
    if (m_focus == kStaticId) return std::nullopt;
    return m_focus;
}

void StoredControlsBackend::limitText(int id, std::size_t maxChars) {
    mutableState(id).maxChars = maxChars;
}

bool StoredControlsBackend::pumpOneMessage() {
    ++m_pumped;
    return false;
}

void StoredControlsBackend::appendSystemMenuEntry(int command, std::string_view text) {
    m_systemMenu.emplace_back(command, std::string(text));
}

int StoredControlsBackend::runModal(Dialog& dialog) {
    m_result.reset();
    dialog.OnInitDialog();
    return m_result.value_or(kIdCancel);
}

void StoredControlsBackend::endModal(int result) { m_result = result; }

void StoredControlsBackend::requireReachable(int id) const {
    if (!state(id).enabled)
        throw std::logic_error("control " + std::to_string(id) + " is disabled");
}

void StoredControlsBackend::selectRadio(int id) {
    const ControlSpec* controlSpec = m_template.find(id);
    if (controlSpec == nullptr || controlSpec->kind != ControlKind::RadioButton)
        throw std::logic_error("control " + std::to_string(id) + " is not a radio button");
    // Find the start of the group the button belongs to.
    const ControlSpec* first = controlSpec;
    while (!first->has(kGroup) && first != m_template.controls.data() &&
           (first - 1)->kind == ControlKind::RadioButton)
        --first;
    for (const ControlSpec& member : m_template.radioGroup(first->id))
        mutableState(member.id).checked = member.id == id;
}

void StoredControlsBackend::click(Dialog& dialog, int id) {
    requireReachable(id);
    const ControlSpec* controlSpec = m_template.find(id);
    if (controlSpec != nullptr && controlSpec->kind == ControlKind::RadioButton) selectRadio(id);
    m_focus = id;
    dialog.OnClicked(id);
}

void StoredControlsBackend::type(int id, std::string_view text) {
    requireReachable(id);
    ControlState& control = mutableState(id);
    const std::size_t bytes =
        control.maxChars ? text::PrefixBytes(text, *control.maxChars) : text.size();
    control.text = std::string(text.substr(0, bytes));
    m_focus = id;
}

bool StoredControlsBackend::leave(Dialog& dialog, int id) {
    requireReachable(id);
    m_focus = kStaticId;
    if (!dialog.FocusLeaves(id)) return false;
    m_focus = id;
    return true;
}

void StoredControlsBackend::pressEnter(Dialog& dialog) {
    const ControlSpec* focused = m_template.find(m_focus);
    const int target = focused != nullptr && focused->kind == ControlKind::PushButton
                           ? m_focus
                           : m_template.defaultButton();
    if (target == kStaticId || !state(target).enabled) return;
    dialog.OnClicked(target);
}

}  // namespace dialog
