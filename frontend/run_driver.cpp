// The run driver: the handler of the run button.

#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "hex_text.h"
#include "platform/file_io.h"
#include "platform/same_file.h"
#include "platform/signal_catcher.h"

namespace cipherbench {

namespace {

constexpr int kPumpIterations = 100;

}  // namespace

void CCipherbenchDlg::OnRun() {
    m_endRequest = 0;
    // Enter starts a run while the caret may still be in a field: that
    // field gets its check first, exactly as leaving it would, so the run
    // uses the key that the field shows.
    if (!CheckFocusedHexField()) return;
    if (!UpdateData(true)) return;  // the exchange has shown its message

    m_resultText.clear();
    SetDlgItemText(ctl::kResult, m_resultText);
    // Let the emptied result box repaint before the run holds the thread.
    PumpMessages(kPumpIterations);

    m_inPlace = false;
    if (m_inputPath.empty()) {
        MessageBox("入力ファイルを指定してください。", "Error");
        return;
    }
    if (!platform::PathExists(m_inputPath)) {
        MessageBox("入力ファイルがありません。", "Error", dialog::Buttons::Ok, dialog::Icon::None,
                   platform::LastErrorText());
        return;
    }
    if (m_mode != kModeCbcMac) {  // CBC-MAC writes no output file
        if (m_outputPath.empty()) {
            MessageBox("出力ファイルを指定してください。", "Error");
            return;
        }
        // Any name of the input file (a link to it, a path through links)
        // is the input; a name that only looks like it as text is not.
        if (platform::SameFile(m_inputPath, m_outputPath)) {
            if (MessageBox("元ファイルに上書きします！", "Warning", dialog::Buttons::OkCancel,
                           dialog::Icon::Question) != dialog::Answer::Ok)
                return;
            m_inPlace = true;
        }
    }

    ConvertHexFields();
    m_inputFd = -1;
    m_outputFd = -1;
    {
        // A request to end the program during the run is honoured once
        // the run has cleaned up (or, in place, finished).
        platform::SignalCatcher catcher;
        if (m_inPlace && !m_inPlaceSignalNotice.empty())
            catcher.announceOnSignal(m_inPlaceSignalNotice);
        Dispatch();
        CloseFiles();
        m_endRequest = platform::SignalCatcher::Caught();
    }

    if (!m_resultText.empty()) {
        m_resultText += "\r\n※ファイルアクセスは含みません。";
        SetDlgItemText(ctl::kResult, m_resultText);
    }
    if (m_endRequest != 0) EndDialog(dialog::kIdCancel);
}

// Converts exactly the texts that the mode and key size use.
void CCipherbenchDlg::ConvertHexFields() {
    HexTextToBytes(m_key.data(), m_keyText1, 16);
    if (m_keySize >= kKey192) HexTextToBytes(m_key.data() + 16, m_keyText2, 8);
    if (m_keySize >= kKey256) HexTextToBytes(m_key.data() + 24, m_keyText3, 8);
    if (m_mode <= kModeEcbDecrypt) HexTextToBytes(m_cbcIv.data(), m_cbcIvText, 16);
    if (m_mode >= kModeCtr) {
        HexTextToBytes(m_ctrIvec.data(), m_ctrIvecText, 8);
        HexTextToBytes(m_ctrNonce.data(), m_ctrNonceText, 4);
    }
}

void CCipherbenchDlg::Dispatch() {
    using Runner = void (CCipherbenchDlg::*)();
    static constexpr Runner kAesRunners[kModeCount] = {
        &CCipherbenchDlg::RunAesCbcEncrypt, &CCipherbenchDlg::RunAesCbcDecrypt,
        &CCipherbenchDlg::RunAesCbcMac,     &CCipherbenchDlg::RunAesEcbEncrypt,
        &CCipherbenchDlg::RunAesEcbDecrypt, &CCipherbenchDlg::RunAesCtr,
    };
    static constexpr Runner kCamRunners[kModeCount] = {
        &CCipherbenchDlg::RunCamCbcEncrypt, &CCipherbenchDlg::RunCamCbcDecrypt,
        &CCipherbenchDlg::RunCamCbcMac,     &CCipherbenchDlg::RunCamEcbEncrypt,
        &CCipherbenchDlg::RunCamEcbDecrypt, &CCipherbenchDlg::RunCamCtr,
    };
    if (m_mode < 0 || m_mode >= static_cast<std::int32_t>(kModeCount)) return;
    const Runner* runners = m_algorithm == kAlgorithmAes ? kAesRunners : kCamRunners;
    (this->*runners[m_mode])();
}

}  // namespace cipherbench
