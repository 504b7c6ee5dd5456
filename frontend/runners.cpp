// The runners: one frame for both ciphers and all six modes. A file goes
// through the library in one call when it fits the working buffer, or in
// chunks of 64 MiB; with "Multi thread" a chunk of CBC decryption, ECB or
// CTR is split between the dialog's thread and one worker. Only the
// library calls are timed, and they start warm (run_warm_up.h).
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "cipherbench_dlg.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/signal_catcher.h"
#include "run_warm_up.h"
#include "wipe.h"

namespace cipherbench {

namespace {

struct ModeTexts {
    std::string_view label;
    std::string_view failure;
};

constexpr std::array<ModeTexts, kModeCount> kModeTexts = {{
    {"[CBC暗号化]", "CBC暗号化に失敗しました。"},
    {"[CBC復号化]", "CBC復号化に失敗しました。"},
    {"[CBC-MAC]", "CBC-MAC作成に失敗しました。"},
    {"[ECB暗号化]", "ECB暗号化に失敗しました。"},
    {"[ECB復号化]", "ECB復号化に失敗しました。"},
    {"[CTR暗号化/復号化]", "CTR暗号化/復号化に失敗しました。"},
}};

constexpr std::string_view kNoBufferMessage =
    "作業用メモリ(64MiB)を確保できなかったため、実行できません。";
constexpr std::string_view kShrunkCause = "入力ファイルが実行中に短くなりました。";
constexpr std::int64_t kBlockBytes = 16;
constexpr std::int64_t kMinEcbBytes = 16;
constexpr std::int64_t kMaxCtrBlocks = 0xFFFFFFFF;  // the 32-bit block counter

// Modes whose chunks can be split between two threads.
bool SplitsChunks(Mode mode) {
    return mode == kModeCbcDecrypt || mode == kModeEcbEncrypt || mode == kModeEcbDecrypt ||
           mode == kModeCtr;
}

// Modes that take the chunked path with "Multi thread" even for a file
// that fits the buffer. ECB encryption splits only files over 64 MiB.
bool MultiThreadChunksSmallFiles(Mode mode) {
    return mode == kModeCbcDecrypt || mode == kModeEcbDecrypt || mode == kModeCtr;
}

// The worker thread's procedure: one call over its segment. Its result is
// not looked at; the run's success rests on the dialog's thread's calls.
void WorkerProcedure(void* argument) {
    const WorkerJob& job = *static_cast<const WorkerJob*>(argument);
    CallArgs args;
    args.schedule = job.schedule;
    args.iv = job.chain.data();
    args.ivec = job.ivec;
    args.nonce = job.nonce;
    args.data = job.data;
    args.length = job.length;
    args.counter = job.counter;
    job.call(LibraryCodes{job.selector, job.keySize}, args);
}

// The note added to a failure in place that left the input file partly
// transformed: exactly how far, so nothing is left unsaid.
std::string InPlaceProgressNote(std::int64_t processed) {
    char note[256];
    std::snprintf(note, sizeof note,
                  "\r\n入力ファイルの先頭%" PRId64 "バイトは処理済みです(残りは元のままです)。",
                  processed);
    return note;
}

}  // namespace

bool CCipherbenchDlg::OpenInput() {
    m_inputFd = platform::OpenInputFile(m_inputPath, m_inPlace);
    if (m_inputFd < 0) {
        MessageBox("入力ファイルがオープンできません。", "Error", dialog::Buttons::Ok,
                   dialog::Icon::None, platform::LastErrorText());
        return false;
    }
    m_inputSize = platform::FileSize(m_inputFd);
    m_inPlacePos = 0;
    return true;
}

bool CCipherbenchDlg::OpenOutput() {
    if (m_inPlace) return m_inputFd >= 0;
    m_outputFd = platform::CreateOutputFile(m_outputPath);
    if (m_outputFd < 0) {
        MessageBox("出力ファイルがオープンできません。", "Error", dialog::Buttons::Ok,
                   dialog::Icon::None, platform::LastErrorText());
        return false;
    }
    return true;
}

std::int64_t CCipherbenchDlg::ReadAll(std::int64_t n) {
    if (m_inPlace && !platform::SeekTo(m_inputFd, m_inPlacePos)) return -1;
    return platform::ReadFully(m_inputFd, m_workBuffer.get(), n);
}

bool CCipherbenchDlg::ReadExactly(std::int64_t want) {
    const std::int64_t got = ReadAll(want);
    if (got == want) return true;
    m_failureCause = got < 0 ? platform::LastErrorText() : std::string(kShrunkCause);
    return false;
}

bool CCipherbenchDlg::WriteChunk(std::int64_t n) {
    std::int64_t written = -1;
    if (!m_inPlace) {
        written = platform::WriteFully(m_outputFd, m_workBuffer.get(), n);
    } else if (platform::SeekTo(m_inputFd, m_inPlacePos)) {
        written = platform::WriteFully(m_inputFd, m_workBuffer.get(), n);
        if (written > 0) m_inPlacePos += written;
    }
    if (written == n) return true;
    m_failureCause = platform::LastErrorText();
    return false;
}

bool CCipherbenchDlg::StopRequested() const {
    return !m_inPlace && platform::SignalCatcher::Caught() != 0;
}

void CCipherbenchDlg::CloseFiles() {
    platform::CloseFile(m_inputFd);
    platform::CloseFile(m_outputFd);
    m_inputFd = -1;
    m_outputFd = -1;
}

void CCipherbenchDlg::FormatResult(std::string_view label, std::uint64_t bytes,
                                   std::uint64_t elapsed) {
    const std::uint64_t seconds = elapsed / 10'000'000;
    const std::uint64_t fraction = elapsed % 10'000'000;
    char rate[256];
    if (elapsed != 0) {
        // Thousandths of megabits (10^6 bits) per second.
        const std::uint64_t milliMbps = bytes * 80'000 / elapsed;
        std::snprintf(rate, sizeof rate, "\r\n変換レート:%" PRIu64 ".%03" PRIu64 "[Mbps]",
                      milliMbps / 1000, milliMbps % 1000);
    } else {
        std::snprintf(rate, sizeof rate, "\r\n計測出来ません!");
    }
    char time[256];
    std::snprintf(time, sizeof time, "\r\n実行時間:%" PRIu64 ".%07" PRIu64 "[s]", seconds,
                  fraction);
    m_resultText = std::string(label) + time + rate;
}

bool CCipherbenchDlg::StartWorker(platform::WorkerThread& worker) {
    return worker.Start(&WorkerProcedure, &m_job);
}

void CCipherbenchDlg::RunCipher(const AlgorithmCalls& calls, Mode mode) {
    const ModeTexts& texts = kModeTexts[mode];
    if (!m_workBuffer) {
        MessageBox(kNoBufferMessage, "Error");
        return;
    }
    if (!OpenInput()) return;

    const bool ecb = mode == kModeEcbEncrypt || mode == kModeEcbDecrypt;
    std::string_view sizeMessage;
    if (ecb && m_inputSize < kMinEcbBytes)
        sizeMessage = mode == kModeEcbEncrypt ? "ファイルサイズが小さ過ぎてECB暗号化できません。"
                                              : "ファイルサイズが小さ過ぎてECB複合化できません。";
    if (mode == kModeCtr && (m_inputSize + kBlockBytes - 1) / kBlockBytes > kMaxCtrBlocks)
        sizeMessage = "ファイルサイズがCTR暗号化/復号化可能サイズを超えています。";
    if (!sizeMessage.empty()) {
        CloseFiles();
        MessageBox(sizeMessage, "Error");
        return;
    }

    const bool mac = mode == kModeCbcMac;
    if (!mac && !OpenOutput()) return;

    m_cipherTime = 0;
    if (mac) m_mac.fill(0);
    const LibraryCodes codes{calls.takesSelector ? AesSelector(m_processing) : 0,
                             calls.keySizeCode(m_keySize)};
    const bool multi = m_threading == kMultiThread;
    const bool fitsBuffer = m_inputSize <= static_cast<std::int64_t>(kWorkBufferBytes);
    const bool oneShot = !mac && fitsBuffer && !(multi && MultiThreadChunksSmallFiles(mode));

    // Every page of the working buffer that this run will use has been
    // touched by the program before the first call is timed.
    // (A size that could not be measured, -1, uses none of it.)
    const auto used = static_cast<std::size_t>(
        std::clamp(m_inputSize, std::int64_t{0}, static_cast<std::int64_t>(kWorkBufferBytes)));
    if (used > m_workBufferTouched) {
        TouchPages(m_workBuffer.get() + m_workBufferTouched, used - m_workBufferTouched);
        m_workBufferTouched = used;
    }

    std::array<std::uint8_t, 16> chain = m_cbcIv;
    m_failureCause.clear();
    m_stoppedBySignal = false;
    const bool succeeded = oneShot
                               ? RunOneShot(calls.oneShot[mode], codes)
                               : RunChunked(calls, mode, codes, multi && SplitsChunks(mode), chain);
    // A failed run leaves no partial output behind, as if it never began.
    if (!succeeded && !mac && !m_inPlace) platform::DiscardOutputFile(m_outputFd, m_outputPath);
    CloseFiles();

    if (!succeeded) {
        if (m_stoppedBySignal) return;  // the program ends as the signal asked
        std::string text(texts.failure);
        if (m_inPlace && m_inPlacePos > 0) text += InPlaceProgressNote(m_inPlacePos);
        MessageBox(text, "Error", dialog::Buttons::Ok, dialog::Icon::None, m_failureCause);
        return;
    }
    FormatResult(texts.label, static_cast<std::uint64_t>(m_inputSize), m_cipherTime);
    if (mac) {
        m_mac = chain;
        m_resultText += "\r\nCBC-MAC:";
        for (std::uint8_t byte : m_mac) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02X", byte);
            m_resultText += digits;
        }
    }
}

// The whole file in one raw-key call; the key expansion inside the library
// is timed with it.
bool CCipherbenchDlg::RunOneShot(LibraryCall call, const LibraryCodes& codes) {
    // Exactly the size measured at the open: a file that grew since is
    // taken as it was, one that shrank fails the run.
    if (!ReadExactly(m_inputSize)) return false;
    const std::int64_t n = m_inputSize;
    CallArgs args;
    args.key = m_key.data();
    args.iv = m_cbcIv.data();
    args.ivec = m_ctrIvec.data();
    args.nonce = m_ctrNonce.data();
    args.data = m_workBuffer.get();
    args.length = static_cast<std::uint32_t>(n);
    args.counter = 0;
    WarmUp(call, codes, args);
    const std::uint64_t start = platform::TimeStamp100ns();
    const std::int32_t status = call(codes, args);
    const std::uint64_t end = platform::TimeStamp100ns();
    m_cipherTime = end - start;
    // A rejected call processed nothing, so nothing is written.
    if (status != 0) return false;
    if (StopRequested()) {
        m_stoppedBySignal = true;
        return false;
    }
    return WriteChunk(n);
}

// Chunks of up to 64 MiB with the key expanded once. The chaining value
// (CBC, CBC-MAC) and the block counter (CTR) carry from chunk to chunk, so
// the output equals that of one call over the whole file.
bool CCipherbenchDlg::RunChunked(const AlgorithmCalls& calls, Mode mode, const LibraryCodes& codes,
                                 bool split, std::array<std::uint8_t, 16>& chain) {
    const bool mac = mode == kModeCbcMac;
    std::array<std::uint8_t, kMaxScheduleBytes> schedule{};
    if (!mac) calls.expandKey(codes, m_key.data(), schedule.data());
    const LibraryCall call = calls.perChunk[mode];
    if (split) {
        m_job.selector = codes.selector;
        m_job.keySize = codes.keySize;
        m_job.call = call;
    }
    std::uint8_t* const buffer = m_workBuffer.get();
    // The arguments of every chunk's call but its length and counter; the
    // warm-up takes them as they are.
    CallArgs args;
    args.key = m_key.data();
    args.schedule = schedule.data();
    args.iv = chain.data();
    args.mac = chain.data();
    args.ivec = m_ctrIvec.data();
    args.nonce = m_ctrNonce.data();
    args.data = buffer;
    if (m_inputSize > 0) WarmUp(call, codes, args);

    std::array<std::uint8_t, 16> lastCipherBlock{};
    std::uint32_t blocksBefore = 0;
    std::int64_t handled = 0;
    bool ok = true;
    while (handled < m_inputSize) {
        if (StopRequested()) {
            m_stoppedBySignal = true;
            ok = false;
            break;
        }
        // Never past the size measured at the open, however the file grows.
        const std::int64_t n =
            std::min(static_cast<std::int64_t>(kWorkBufferBytes), m_inputSize - handled);
        if (!ReadExactly(n)) {  // an error, or the file became shorter during the run
            ok = false;
            break;
        }
        const bool fullChunk = n == static_cast<std::int64_t>(kWorkBufferBytes);
        if (mode == kModeCbcDecrypt && fullChunk)
            std::memcpy(lastCipherBlock.data(), buffer + n - 16, 16);

        // Split: the dialog's thread keeps the first `mine` bytes, half the
        // chunk rounded up to whole blocks; the worker takes the rest.
        platform::WorkerThread worker;
        std::int64_t mine = n;
        m_job.length = 0;
        if (mode == kModeCbcDecrypt) m_intervalStart = platform::TimeStamp100ns();
        if (split && n > kSplitThreshold) {
            const std::int64_t m = ((n / 2) + 15) & ~std::int64_t{15};
            m_job.schedule = schedule.data();
            m_job.data = buffer + m;
            m_job.length = static_cast<std::uint32_t>(n - m);
            if (mode == kModeCbcDecrypt) std::memcpy(m_job.chain.data(), buffer + m - 16, 16);
            if (mode == kModeCtr) {
                m_job.ivec = m_ctrIvec.data();
                m_job.nonce = m_ctrNonce.data();
                m_job.counter = static_cast<std::uint32_t>(m / 16) + blocksBefore;
            }
            if (StartWorker(worker)) {
                mine = m;
            } else {
                m_job.length = 0;  // no worker: this thread does the whole chunk
            }
        }
        if (mode != kModeCbcDecrypt) m_intervalStart = platform::TimeStamp100ns();

        args.length = static_cast<std::uint32_t>(mine);
        args.counter = blocksBefore;
        const std::int32_t status = call(codes, args);
        const std::uint64_t end = platform::TimeStamp100ns();
        m_cipherTime += end - m_intervalStart;
        worker.Wait();  // the worker's segment is complete before the chunk is written

        if (status != 0 || (!mac && !WriteChunk(n))) {
            ok = false;
            break;
        }
        if (mode == kModeCbcEncrypt && fullChunk) std::memcpy(chain.data(), buffer + n - 16, 16);
        if (mode == kModeCbcDecrypt && fullChunk) chain = lastCipherBlock;
        if (mode == kModeCtr) blocksBefore += static_cast<std::uint32_t>(n / 16);
        handled += n;
        if (m_progress) m_progress(handled, m_inputSize);
    }
    blockforge::secureWipe(schedule.data(), schedule.size());
    // An empty file makes no call and is a valid input all the same: its
    // output is empty, as on the one-shot path, and its MAC is the IV.
    return ok;
}

}  // namespace cipherbench
