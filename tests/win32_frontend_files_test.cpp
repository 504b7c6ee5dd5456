// The benchmark dialog's runs on the Windows platform layer (run under
// wine): the output that is the input, under its own name, another case
// of it or a hard link, never overwrites it unasked; Japanese file names
// work; one thread and two give the same bytes, and those of one library
// call over the whole file; a failed run leaves no output behind; a run of
// a few milliseconds is timed to below a millisecond.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/memory_backend.h"
#include "dialog_templates.h"
#include "platform/file_io.h"
#include "platform/injected_faults.h"
#include "platform/system_path_win32.h"
#include "text/wide_text.h"
#include "win32_long_names.h"

namespace {

namespace fs = std::filesystem;
using namespace cipherbench;
using namespace win32_long_names;

constexpr const char* kOverwriteQuestion = "元ファイルに上書きします！";
constexpr const char* kOutputNotOpened = "出力ファイルがオープンできません。";
constexpr std::size_t kMiB = 1 << 20;

// UTF-8 names, as the dialog holds them, for paths of std::filesystem.
std::string Utf8(const fs::path& path) { return text::Narrow(path.wstring()); }

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << Utf8(path);
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WindowsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  (L"cipherbench-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64()));
        fs::create_directories(folder_);
        dlg_.OnInitDialog();
    }
    void TearDown() override {
        platform::Faults() = platform::InjectedFaults();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void select(int id) {
        window_.selectRadio(id);
        dlg_.OnClicked(id);
    }
    void run(const fs::path& input, const fs::path& output) {
        window_.setWindowText(ctl::kInputPath, Utf8(input));
        window_.setWindowText(ctl::kOutputPath, Utf8(output));
        window_.messages.clear();
        dlg_.OnClicked(ctl::kRun);
    }
    std::string result() const { return window_.windowText(ctl::kResult); }

    fs::path folder_;
    dialog::MemoryBackend window_{MainDialogTemplate()};
    CCipherbenchDlg dlg_{window_};
};

TEST_F(WindowsFilesTest, TheInputAsOutputIsOverwrittenOnlyWhenConfirmed) {
    const fs::path input = folder_ / L"data.bin";
    const Bytes content = RandomBytes(4096, 1);
    WriteFile(input, content);
    // The same name, the same name in other letter case, and a hard link.
    const fs::path hardLink = folder_ / L"link.bin";
    ASSERT_TRUE(CreateHardLinkW(hardLink.c_str(), input.c_str(), nullptr));
    const fs::path sameNames[] = {input, folder_ / L"DATA.BIN", hardLink,
                                  folder_ / L"." / L"sub" / L".." / L"data.bin"};
    for (const fs::path& output : sameNames) {
        SCOPED_TRACE(Utf8(output));
        window_.answers = {dialog::Answer::Cancel};
        run(input, output);
        ASSERT_EQ(window_.messages.size(), 1u);
        EXPECT_EQ(window_.messages[0].text, kOverwriteQuestion);
        EXPECT_EQ(window_.messages[0].buttons, dialog::Buttons::OkCancel);
        EXPECT_EQ(result(), "");
        EXPECT_EQ(ReadFile(input), content);
    }

    // Confirmed, the run works in place on the input itself.
    window_.answers = {dialog::Answer::Ok};
    run(input, hardLink);
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_NE(result(), "");
    Bytes expected = content;
    ASSERT_EQ(AES_CBC_encrypt(5, 0, dlg_.m_key.data(), dlg_.m_cbcIv.data(), expected.data(),
                              expected.data(), static_cast<std::uint32_t>(expected.size())),
              0);
    EXPECT_EQ(ReadFile(input), expected);
}

TEST_F(WindowsFilesTest, AnInputHeldByARunCannotBeOpenedAsOutputUnderAnyName) {
    const fs::path input = folder_ / L"held.bin";
    const Bytes content = RandomBytes(1000, 2);
    WriteFile(input, content);
    const fs::path hardLink = folder_ / L"held-link.bin";
    ASSERT_TRUE(CreateHardLinkW(hardLink.c_str(), input.c_str(), nullptr));
    const int fd = platform::OpenInputFile(Utf8(input), false);
    ASSERT_GE(fd, 0);
    for (const fs::path& output : {input, hardLink, folder_ / L"HELD.BIN"}) {
        EXPECT_LT(platform::CreateOutputFile(Utf8(output)), 0) << Utf8(output);
        EXPECT_FALSE(platform::LastErrorText().empty());
    }
    platform::CloseFile(fd);
    EXPECT_EQ(ReadFile(input), content);
}

TEST_F(WindowsFilesTest, JapaneseFileNamesWork) {
    const fs::path subfolder = folder_ / L"暗号化テスト";
    fs::create_directories(subfolder);
    const fs::path input = subfolder / L"入力ファイル.bin";
    const fs::path output = subfolder / L"出力ファイル.bin";
    const Bytes content = RandomBytes(100'000, 3);
    WriteFile(input, content);
    select(ctl::kCtr);
    run(input, output);
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_NE(result(), "");
    Bytes expected = content;
    ASSERT_EQ(AES_CTR_encrypt(5, 0, dlg_.m_key.data(), dlg_.m_ctrIvec.data(),
                              dlg_.m_ctrNonce.data(), expected.data(), expected.data(),
                              static_cast<std::uint32_t>(expected.size()), 0),
              0);
    EXPECT_EQ(ReadFile(output), expected);
    EXPECT_EQ(dlg_.m_inputPath, Utf8(input));

    // A name that does not exist is reported as such.
    run(subfolder / L"ありません.bin", output);
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, "入力ファイルがありません。");
}

// A Japanese name of over 300 characters, past the classic limit of 260:
// the name fields take it, the run reads and writes it, and the output that
// is the input under that long name is still recognised.
TEST_F(WindowsFilesTest, NamesPastTheClassicLimitWork) {
    const fs::path deep = MakeDeepFolder(folder_, 300);
    ASSERT_FALSE(deep.empty()) << GetLastError();
    const fs::path input = deep / L"入力ファイル.bin";
    const fs::path output = deep / L"出力ファイル.bin";
    ASSERT_GT(input.wstring().size(), 300u);
    const Bytes content = RandomBytes(70'000, 7);
    ASSERT_TRUE(WriteFileOfLongName(input, content));

    select(ctl::kCtr);
    run(input, output);
    ASSERT_TRUE(window_.messages.empty()) << window_.messages[0].text << "\n"
                                          << window_.messages[0].detail;
    EXPECT_NE(result(), "");
    EXPECT_EQ(dlg_.m_inputPath, Utf8(input));
    Bytes expected = content;
    ASSERT_EQ(AES_CTR_encrypt(5, 0, dlg_.m_key.data(), dlg_.m_ctrIvec.data(),
                              dlg_.m_ctrNonce.data(), expected.data(), expected.data(),
                              static_cast<std::uint32_t>(expected.size()), 0),
              0);
    EXPECT_TRUE(ReadFileOfLongName(output) == expected);

    // The input as output, by another spelling of the same long name.
    window_.answers = {dialog::Answer::Cancel};
    run(input, deep / L"." / L"入力ファイル.bin");
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, kOverwriteQuestion);
    EXPECT_TRUE(ReadFileOfLongName(input) == content);

    RemoveTreeOfLongName(folder_);
}

// What the file calls get for a name: short names as they stand, long ones
// absolute, normalised and in the "\\?\" form that takes any length.
TEST(SystemPath, LongNamesTakeTheFormWithoutALengthLimit) {
    const std::wstring longPart(300, L'あ');
    wchar_t current[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::wstring here = current;
    if (here.back() != L'\\') here += L'\\';
    struct Case {
        std::wstring name;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"C:\\data\\in.bin", L"C:\\data\\in.bin"},
        {L"NUL", L"NUL"},
        {L"relative\\in.bin", L"relative\\in.bin"},
        {L"C:\\" + longPart + L"\\in.bin", L"\\\\?\\C:\\" + longPart + L"\\in.bin"},
        {L"C:/" + longPart + L"/sub/../in.bin", L"\\\\?\\C:\\" + longPart + L"\\in.bin"},
        {longPart + L"\\in.bin", L"\\\\?\\" + here + longPart + L"\\in.bin"},
        {L"\\\\server\\share\\" + longPart, L"\\\\?\\UNC\\server\\share\\" + longPart},
        {L"\\\\?\\C:\\" + longPart, L"\\\\?\\C:\\" + longPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        EXPECT_TRUE(platform::SystemPath(Utf8(c.name)) == c.expected)
            << Utf8(platform::SystemPath(Utf8(c.name)));
    }
}

// Every mode that splits its chunks, on files below, at and around the
// 1 MiB split threshold and over one 64 MiB chunk: two threads write what
// one thread writes, and that is one library call over the whole file.
TEST_F(WindowsFilesTest, OneAndTwoThreadsGiveTheSameOutput) {
    struct Case {
        int modeButton;
        std::size_t size;
    };
    const Case cases[] = {
        {ctl::kCbcDecrypt, 3 * kMiB + 5},
        {ctl::kEcbDecrypt, 1 * kMiB + 17},
        {ctl::kCtr, 1 * kMiB},
        {ctl::kCtr, 2 * kMiB + 1},
        {ctl::kEcbEncrypt, 65 * kMiB + 33},
        {ctl::kCbcDecrypt, 65 * kMiB + 16},
    };
    std::uint32_t seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.modeButton) + " size " + std::to_string(c.size));
        const fs::path input = folder_ / L"threads-in.bin";
        const Bytes content = RandomBytes(c.size, ++seed);
        WriteFile(input, content);
        select(ctl::kCamellia);
        select(c.modeButton);
        select(ctl::kKey256);
        Bytes outputs[2];
        for (int threads = 0; threads < 2; ++threads) {
            select(threads == 0 ? ctl::kSingleThread : ctl::kMultiThread);
            const fs::path output = folder_ / (L"threads-out" + std::to_wstring(threads));
            run(input, output);
            EXPECT_TRUE(window_.messages.empty());
            EXPECT_NE(result(), "");
            outputs[threads] = ReadFile(output);
            fs::remove(output);
        }
        EXPECT_TRUE(outputs[0] == outputs[1]);
        Bytes expected = content;
        const auto n = static_cast<std::uint32_t>(expected.size());
        std::int32_t status = -1;
        if (c.modeButton == ctl::kCbcDecrypt)
            status = CAM_CBC_decrypt(2, dlg_.m_key.data(), dlg_.m_cbcIv.data(), expected.data(),
                                     expected.data(), n);
        else if (c.modeButton == ctl::kEcbDecrypt)
            status = CAM_ECB_decrypt(2, dlg_.m_key.data(), expected.data(), expected.data(), n);
        else if (c.modeButton == ctl::kEcbEncrypt)
            status = CAM_ECB_encrypt(2, dlg_.m_key.data(), expected.data(), expected.data(), n);
        else
            status =
                CAM_CTR_encrypt(2, dlg_.m_key.data(), dlg_.m_ctrIvec.data(), dlg_.m_ctrNonce.data(),
                                expected.data(), expected.data(), n, 0);
        ASSERT_EQ(status, 0);
        EXPECT_TRUE(outputs[0] == expected);
    }
}

// The time of a short run has digits below the millisecond. On Windows the
// coarse system time would give 0 or a whole timer tick (1 to 16 ms).
TEST_F(WindowsFilesTest, AShortRunIsTimedBelowTheMillisecond) {
    const fs::path input = folder_ / L"short.bin";
    WriteFile(input, RandomBytes(1 * kMiB, 6));
    select(ctl::kEcbEncrypt);
    select(ctl::kSingleThread);
    run(input, folder_ / L"short-out.bin");
    EXPECT_TRUE(window_.messages.empty());
    const std::string text = result();
    // Seconds, then seven digits of 100 ns units.
    std::smatch time;
    ASSERT_TRUE(std::regex_search(text, time, std::regex("実行時間:([0-9]+)\\.([0-9]{7})\\[s\\]")))
        << text;
    EXPECT_NE(time[2].str().substr(3), "0000") << text;
    EXPECT_EQ(text.find("計測出来ません!"), std::string::npos) << text;
}

// The second read of a file over one chunk fails: the first chunk has been
// written by then.
TEST_F(WindowsFilesTest, AFailedRunRemovesItsOutputAndReportsTheCause) {
    const fs::path input = folder_ / L"in.bin";
    WriteFile(input, RandomBytes(64 * kMiB + 16, 4));
    const fs::path output = folder_ / L"out.bin";
    WriteFile(output, RandomBytes(10, 5));  // an earlier file of that name
    const fs::path otherName = folder_ / L"out-link.bin";
    ASSERT_TRUE(CreateHardLinkW(otherName.c_str(), output.c_str(), nullptr));
    select(ctl::kCtr);
    platform::Faults().readsBeforeFailure = 1;
    run(input, output);
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, "CTR暗号化/復号化に失敗しました。");
    EXPECT_FALSE(window_.messages[0].detail.empty());
    EXPECT_EQ(result(), "");
    EXPECT_FALSE(fs::exists(output));
    // Another name of the file keeps none of the chunk written before.
    EXPECT_EQ(fs::file_size(otherName), 0u);
}

TEST_F(WindowsFilesTest, AFolderOrAnOutputInAMissingFolderIsRefused) {
    const fs::path input = folder_ / L"in.bin";
    WriteFile(input, RandomBytes(64, 6));
    run(folder_, folder_ / L"out.bin");  // a folder passes the existence test
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, "入力ファイルがオープンできません。");
    run(input, folder_ / L"no such folder" / L"out.bin");
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].text, kOutputNotOpened);
    EXPECT_FALSE(window_.messages[0].detail.empty());
}

}  // namespace
