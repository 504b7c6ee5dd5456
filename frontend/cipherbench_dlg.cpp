// Construction, data exchange, enabling rules and the small handlers of
// the benchmark dialog. The run driver is in run_driver.cpp, the runners
// in runners.cpp.
#include "cipherbench_dlg.h"

#include <new>

#include "blockforge.h"
#include "control_ids.h"
#include "dialog/about_box.h"
#include "dialog_templates.h"
#include "hex_fields.h"
#include "hex_text.h"

namespace cipherbench {

namespace {

const dialog::AboutEntry& About() {
    static const dialog::AboutEntry entry{kAboutCommand, kAboutMenuText, AboutDialogTemplate()};
    return entry;
}

constexpr std::string_view kInvalidHexMessage = "設定データが不正です。(0-9,A-F)";

}  // namespace

CCipherbenchDlg::CCipherbenchDlg(dialog::Backend& window) : Dialog(MainDialogTemplate(), window) {
    m_icon = kAppIconId;
    AES_getProcStatus(&m_capabilities);
    // Allocated once for every run; a run refuses to start without it.
    m_workBuffer.reset(new (std::nothrow) std::uint8_t[kWorkBufferBytes]);
}

CCipherbenchDlg::~CCipherbenchDlg() { CloseFiles(); }

void CCipherbenchDlg::DoDataExchange(dialog::DataExchange& dx) {
    dx.Radio(ctl::kAes, m_algorithm);
    dx.Radio(ctl::kSingleThread, m_threading);
    dx.Radio(ctl::kCbcEncrypt, m_mode);
    dx.Radio(ctl::kKey128, m_keySize);
    dx.Radio(ctl::kProcessingAuto, m_processing);
    const auto text = [&](int id, std::string& value, std::size_t maxChars) {
        dx.Text(id, value);
        dx.MaxChars(id, value, maxChars);
    };
    for (const HexField& field : kHexFields)
        text(field.controlId, HexFieldText(field.controlId), field.digits);
    text(ctl::kInputPath, m_inputPath, kMaxPathChars);
    text(ctl::kOutputPath, m_outputPath, kMaxPathChars);
    dx.Text(ctl::kResult, m_resultText);
}

std::string& CCipherbenchDlg::HexFieldText(int controlId) {
    switch (controlId) {
        case ctl::kKeyText1:
            return m_keyText1;
        case ctl::kKeyText2:
            return m_keyText2;
        case ctl::kKeyText3:
            return m_keyText3;
        case ctl::kCbcIv:
            return m_cbcIvText;
        case ctl::kCtrIvec:
            return m_ctrIvecText;
        default:
            return m_ctrNonceText;
    }
}

bool CCipherbenchDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    About().AddTo(*this);
    SetIcon(m_icon);
    ApplyModeRule(m_mode);
    ApplyKeySizeRule(m_keySize);
    // The AES rule whatever m_algorithm holds: the dialog starts on AES.
    ApplyAlgorithmRule(kAlgorithmAes);
    return true;
}

void CCipherbenchDlg::OnClicked(int controlId) {
    switch (controlId) {
        case ctl::kRun:
            OnRun();
            break;
        case ctl::kQuit:
            EndDialog(dialog::kIdOk);
            break;
        case ctl::kAes:
            ApplyAlgorithmRule(kAlgorithmAes);
            break;
        case ctl::kCamellia:
            ApplyAlgorithmRule(kAlgorithmCamellia);
            break;
        case ctl::kKey128:
            ApplyKeySizeRule(kKey128);
            break;
        case ctl::kKey192:
            ApplyKeySizeRule(kKey192);
            break;
        case ctl::kKey256:
            ApplyKeySizeRule(kKey256);
            break;
        case ctl::kCbcEncrypt:
        case ctl::kCbcMac:
            ApplyModeRule(kModeCbcEncrypt);
            break;
        case ctl::kCbcDecrypt:
            ApplyModeRule(kModeCbcDecrypt);
            break;
        case ctl::kEcbEncrypt:
        case ctl::kEcbDecrypt:
            ApplyModeRule(kModeEcbEncrypt);
            break;
        case ctl::kCtr:
            ApplyModeRule(kModeCtr);
            break;
        case ctl::kBrowseInput:
            OnBrowseInput();
            break;
        case ctl::kBrowseOutput:
            OnBrowseOutput();
            break;
        default:
            break;
    }
}

void CCipherbenchDlg::OnFocusLost(int controlId) {
    if (const std::optional<std::size_t> digits = HexFieldDigits(controlId))
        ValidateHexField(controlId, *digits);
}

void CCipherbenchDlg::OnSysCommand(int command) { About().Handle(*this, command); }

void CCipherbenchDlg::ShowAbout() { About().ShowBox(*this); }

bool CCipherbenchDlg::CheckFocusedHexField() {
    const std::optional<int> focused = GetFocusedItem();
    if (!focused) return true;
    for (const HexField& field : kHexFields)
        if (field.controlId == *focused) return ValidateHexField(field.controlId, field.digits);
    return true;
}

bool CCipherbenchDlg::ValidateHexField(int controlId, std::size_t digits) {
    const std::string text = GetDlgItemText(controlId);
    if (FirstInvalidHexCharacter(text)) {
        MessageBox(kInvalidHexMessage, "Error");
        GotoDlgCtrl(controlId);
        return false;
    }
    const std::string padded = PadHexLeft(text, digits);
    if (padded != text) SetDlgItemText(controlId, padded);
    return true;
}

void CCipherbenchDlg::ApplyAlgorithmRule(std::int32_t algorithm) {
    const bool aes = algorithm == kAlgorithmAes;
    EnableItem(ctl::kProcessingAuto, aes);
    EnableItem(ctl::kProcessingX86, aes);
    EnableItem(ctl::kProcessingAesNi, aes && (m_capabilities & PROC_AESNI) != 0);
}

void CCipherbenchDlg::ApplyModeRule(std::int32_t mode) {
    bool threads = true;
    bool cbcIv = false;
    bool ctr = false;
    switch (mode) {
        case kModeCbcEncrypt:
        case kModeCbcMac:
            threads = false, cbcIv = true;
            break;
        case kModeCbcDecrypt:
            cbcIv = true;
            break;
        case kModeEcbEncrypt:
        case kModeEcbDecrypt:
            break;
        case kModeCtr:
            ctr = true;
            break;
        default:
            return;
    }
    EnableItem(ctl::kSingleThread, threads);
    EnableItem(ctl::kMultiThread, threads);
    EnableItem(ctl::kCbcIv, cbcIv);
    EnableItem(ctl::kCtrIvec, ctr);
    EnableItem(ctl::kCtrNonce, ctr);
}

void CCipherbenchDlg::ApplyKeySizeRule(std::int32_t keySize) {
    if (keySize < kKey128 || keySize > kKey256) return;
    EnableItem(ctl::kKeyText2, keySize >= kKey192);
    EnableItem(ctl::kKeyText3, keySize >= kKey256);
}

void CCipherbenchDlg::OnBrowseInput() {
    dialog::FilePickerRequest request;
    request.kind = dialog::FilePickerKind::Open;
    request.title = "Select an input file";
    request.filterName = "All Files (*.*)";
    request.filterPattern = "*.*";
    request.hideReadOnly = true;
    request.pathMustExist = true;
    request.noReadOnlyReturn = true;
    if (std::optional<std::string> name = PickFile(request)) {
        m_inputPath = *name;
        SetDlgItemText(ctl::kInputPath, m_inputPath);
    }
}

void CCipherbenchDlg::OnBrowseOutput() {
    dialog::FilePickerRequest request;
    request.kind = dialog::FilePickerKind::Save;
    request.title = "Select an output file";
    request.filterName = "All Files (*.*)";
    request.filterPattern = "*.*";
    request.hideReadOnly = true;
    request.overwritePrompt = true;
    if (std::optional<std::string> name = PickFile(request)) {
        m_outputPath = *name;
        SetDlgItemText(ctl::kOutputPath, m_outputPath);
    }
}

}  // namespace cipherbench
