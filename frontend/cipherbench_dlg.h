// The benchmark dialog: its settings, the run driver behind "実行", the
// twelve runners that carry a file through the library and time the calls,
// and the enabling rules of its controls. It knows no widget toolkit; it
// talks to its window through the dialog layer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cipher_calls.h"
#include "dialog/dialog.h"
#include "platform/worker_thread.h"
#include "run_settings.h"

namespace cipherbench {

// The record handed to the worker thread that processes the second half
// of a chunk: everything of its one library call.
struct WorkerJob {
    std::uint8_t* data = nullptr;            // start of the worker's segment, in and out
    const std::uint8_t* schedule = nullptr;  // the runner's expanded key, read only
    std::array<std::uint8_t, 16> chain{};    // CBC decryption: chaining value of the segment
    const std::uint8_t* ivec = nullptr;      // CTR
    const std::uint8_t* nonce = nullptr;     // CTR
    std::uint32_t selector = 0;              // AES only
    std::uint32_t keySize = 0;               // library key-size code
    std::uint32_t length = 0;                // byte count; 0 when the chunk is not split
    std::uint32_t counter = 0;               // CTR: blocks before the segment
    LibraryCall call = nullptr;              // the runner's per-chunk call
};

class CCipherbenchDlg : public dialog::Dialog {
public:
    static constexpr std::size_t kWorkBufferBytes = 67'108'864;  // 64 MiB, one chunk
    static constexpr std::uint32_t kSplitThreshold = 1'048'576;  // larger chunks are split

    explicit CCipherbenchDlg(dialog::Backend& window);
    ~CCipherbenchDlg() override;

    // Message handlers.
    bool OnInitDialog() override;
    void OnClicked(int controlId) override;
    void OnFocusLost(int controlId) override;
    void OnSysCommand(int command) override;

    // The run button: reads the controls, checks the names, converts the
    // hexadecimal fields and calls the runner of the algorithm and mode.
    void OnRun();

    // Check of a hexadecimal field when it loses the focus: an invalid
    // character is reported and the focus returned to the field; a short
    // text is completed with zeros on the left. Whether the text is valid.
    bool ValidateHexField(int controlId, std::size_t digits);
    // The same check on the hexadecimal field that has the focus, if one
    // has it. Whether the run may go on.
    bool CheckFocusedHexField();

    // Enabling rules.
    void ApplyAlgorithmRule(std::int32_t algorithm);
    void ApplyModeRule(std::int32_t mode);
    void ApplyKeySizeRule(std::int32_t keySize);

    void OnBrowseInput();
    void OnBrowseOutput();
    void ShowAbout();

    // The runners; each reports its own failures and on success replaces
    // m_resultText with its timing text.
    void RunAesCbcEncrypt() { RunCipher(kAesCalls, kModeCbcEncrypt); }
    void RunAesCbcDecrypt() { RunCipher(kAesCalls, kModeCbcDecrypt); }
    void RunAesCbcMac() { RunCipher(kAesCalls, kModeCbcMac); }
    void RunAesEcbEncrypt() { RunCipher(kAesCalls, kModeEcbEncrypt); }
    void RunAesEcbDecrypt() { RunCipher(kAesCalls, kModeEcbDecrypt); }
    void RunAesCtr() { RunCipher(kAesCalls, kModeCtr); }
    void RunCamCbcEncrypt() { RunCipher(kCamelliaCalls, kModeCbcEncrypt); }
    void RunCamCbcDecrypt() { RunCipher(kCamelliaCalls, kModeCbcDecrypt); }
    void RunCamCbcMac() { RunCipher(kCamelliaCalls, kModeCbcMac); }
    void RunCamEcbEncrypt() { RunCipher(kCamelliaCalls, kModeEcbEncrypt); }
    void RunCamEcbDecrypt() { RunCipher(kCamelliaCalls, kModeEcbDecrypt); }
    void RunCamCtr() { RunCipher(kCamelliaCalls, kModeCtr); }

    // File operations of the runners.
    bool OpenInput();
    bool OpenOutput();
    std::int64_t ReadAll(std::int64_t n);
    bool WriteChunk(std::int64_t n);
    void CloseFiles();

    // Replaces m_resultText with label, cipher time and throughput.
    void FormatResult(std::string_view label, std::uint64_t bytes, std::uint64_t elapsed);

    // Settings record, exchanged with the controls.
    std::int32_t m_algorithm = kAlgorithmAes;
    std::int32_t m_threading = kSingleThread;
    std::int32_t m_mode = kModeCbcEncrypt;
    std::int32_t m_keySize = kKey128;
    std::int32_t m_processing = kProcessingAuto;
    std::string m_keyText1{kDefaultKeyText1};
    std::string m_keyText2{kDefaultKeyText2};
    std::string m_keyText3{kDefaultKeyText3};
    std::string m_cbcIvText{kDefaultCbcIvText};
    std::string m_ctrIvecText{kDefaultCtrIvecText};
    std::string m_ctrNonceText{kDefaultCtrNonceText};
    std::string m_inputPath;
    std::string m_outputPath;
    std::string m_resultText;

    // Byte arrays converted from the texts just before a run.
    std::array<std::uint8_t, 32> m_key{};
    std::array<std::uint8_t, 16> m_cbcIv{};
    std::array<std::uint8_t, 8> m_ctrIvec{};
    std::array<std::uint8_t, 4> m_ctrNonce{};

    // Run state.
    bool m_inPlace = false;
    std::int32_t m_inputFd = -1;
    std::int32_t m_outputFd = -1;
    std::int64_t m_inputSize = 0;
    std::int64_t m_inPlacePos = 0;
    std::uint64_t m_intervalStart = 0;
    std::uint64_t m_cipherTime = 0;  // 100 ns units
    std::array<std::uint8_t, 16> m_mac{};
    // The signal that asked the program to end during the last run (0 for
    // none). The run stopped and removed its output, or finished in place;
    // the dialog then ends, and the program ends as the signal asked.
    int m_endRequest = 0;
    // Written to standard error at once when such a signal arrives during a
    // run in place, which goes on to the end first; empty: nothing is said.
    std::string m_inPlaceSignalNotice;
    // Told the bytes done and the total after every chunk of a run, on the
    // thread of the run; none by default.
    std::function<void(std::int64_t done, std::int64_t total)> m_progress;
    std::uint32_t m_capabilities = 0;
    int m_icon = 0;  // the application icon resource, shown by the window
    std::unique_ptr<std::uint8_t[]> m_workBuffer;  // kWorkBufferBytes, or null if unavailable
    std::size_t m_workBufferTouched = 0;           // leading bytes the program has touched
    WorkerJob m_job;

protected:
    void DoDataExchange(dialog::DataExchange& dx) override;

    // Starts the worker of one chunk on m_job. Whether it runs; when it
    // does not, the dialog's thread processes the whole chunk itself.
    virtual bool StartWorker(platform::WorkerThread& worker);

private:
    // The settings member of a hexadecimal field (one of kHexFields).
    std::string& HexFieldText(int controlId);
    // The frame that every runner shares, for one algorithm and one mode.
    void RunCipher(const AlgorithmCalls& calls, Mode mode);
    bool RunOneShot(LibraryCall call, const LibraryCodes& codes);
    bool RunChunked(const AlgorithmCalls& calls, Mode mode, const LibraryCodes& codes, bool split,
                    std::array<std::uint8_t, 16>& chain);
    void ConvertHexFields();
    void Dispatch();
    // Reads the next `want` bytes of the input; false when they cannot all
    // be read (m_failureCause then says why).
    bool ReadExactly(std::int64_t want);
    // Whether a signal asks to stop. A run in place never stops half-way.
    bool StopRequested() const;

    std::string m_failureCause;      // the detail of the failure message of a run
    bool m_stoppedBySignal = false;  // the run stopped early for an end request
};

}  // namespace cipherbench
