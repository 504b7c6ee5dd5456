// The benchmark dialog without runs of any size: its initial state and
// enabling rules, the checks of the run button in their order with their
// messages, the overwrite question, the data-exchange failure, which texts
// a run converts, full-path expansion and the result text.
#include <gtest/gtest.h>
#include <unistd.h>

#include "enabling_rules.h"
#include "frontend_fixture.h"
#include "platform/full_path.h"

namespace {

using namespace cipherbench;
using namespace frontend_testing;
using dialog::Answer;
using dialog::Buttons;
using dialog::Icon;
using dialog::MessageBoxRequest;

MessageBoxRequest ErrorBox(const std::string& text, const std::string& detail = {}) {
    return {text, "Error", Buttons::Ok, Icon::None, detail};
}

const MessageBoxRequest kOverwriteQuestion{"元ファイルに上書きします！", "Warning",
                                           Buttons::OkCancel, Icon::Question};

TEST(CipherbenchDialog, StartsWithTheDefaultsAndTheRulesOfTheDefaultChoices) {
    Bench bench;
    auto& w = bench.window;
    for (int id :
         {ctl::kAes, ctl::kSingleThread, ctl::kCbcEncrypt, ctl::kKey128, ctl::kProcessingAuto})
        EXPECT_TRUE(w.isChecked(id)) << id;
    EXPECT_EQ(w.windowText(ctl::kKeyText1), "A7F3C10E5B92D84F6E0A3B7C2D9158E4");
    EXPECT_EQ(w.windowText(ctl::kKeyText2), "C4E8B0A6D2F71359");
    EXPECT_EQ(w.windowText(ctl::kKeyText3), "C4E8B0A6D2F71359");
    EXPECT_EQ(w.windowText(ctl::kCbcIv), "5D0B9E2A7C4F8136E3A0D5B8F2C6974E");
    EXPECT_EQ(w.windowText(ctl::kCtrIvec), "B3D1F9E7A5C20846");
    EXPECT_EQ(w.windowText(ctl::kCtrNonce), "E2C0A8F4");
    EXPECT_EQ(w.windowText(ctl::kInputPath), "");
    EXPECT_EQ(w.state(ctl::kKeyText1).maxChars, 32u);
    EXPECT_EQ(w.state(ctl::kCtrNonce).maxChars, 8u);
    EXPECT_EQ(w.state(ctl::kOutputPath).maxChars, 4096u);  // the system's path limit
    EXPECT_EQ(w.state(ctl::kResult).maxChars, std::nullopt);
    // CBC encryption, 128-bit key.
    for (int id :
         {ctl::kSingleThread, ctl::kMultiThread, ctl::kKeyText2, ctl::kKeyText3, ctl::kCtrIvec,
          ctl::kCtrNonce, ctl::kProcessingSse, ctl::kProcessingSsse3, ctl::kResult})
        EXPECT_FALSE(w.isEnabled(id)) << id;
    for (int id : {ctl::kCbcIv, ctl::kProcessingAuto, ctl::kProcessingX86, ctl::kInputPath,
                   ctl::kOutputPath, ctl::kBrowseInput, ctl::kBrowseOutput})
        EXPECT_TRUE(w.isEnabled(id)) << id;
    EXPECT_EQ(w.isEnabled(ctl::kProcessingAesNi), (bench.dlg.m_capabilities & PROC_AESNI) != 0);
    ASSERT_EQ(w.systemMenu().size(), 1u);
    EXPECT_EQ(w.systemMenu()[0],
              (std::pair<int, std::string>{16, "バージョン情報 Cipherbench(&A)..."}));
    EXPECT_NE(bench.dlg.m_workBuffer, nullptr);
}

TEST(CipherbenchDialog, TemplateGroupsTheRadioButtonsAsTheSettingsNeedThem) {
    const dialog::DialogTemplate& t = MainDialogTemplate();
    EXPECT_EQ(t.id, 102);
    EXPECT_EQ(t.caption, "Cipherbench");
    EXPECT_EQ(t.width, 491);
    EXPECT_EQ(t.height, 359);
    const std::pair<int, std::size_t> groups[] = {{ctl::kAes, 2},
                                                  {ctl::kSingleThread, 2},
                                                  {ctl::kCbcEncrypt, 6},
                                                  {ctl::kKey128, 3},
                                                  {ctl::kProcessingAuto, 5}};
    for (const auto& [first, size] : groups) EXPECT_EQ(t.radioGroup(first).size(), size) << first;
    EXPECT_EQ(t.defaultButton(), ctl::kRun);
    for (int id = 1000; id <= 1030; ++id) EXPECT_NE(t.find(id), nullptr) << id;
    const dialog::ControlSpec* result = t.find(ctl::kResult);
    EXPECT_TRUE(result->has(dialog::kMultiLine) && result->has(dialog::kDisabled));
    EXPECT_EQ(t.find(ctl::kRun)->text, "実行");
    EXPECT_EQ(t.find(ctl::kQuit)->text, "終了");
    // Tab order: the result box comes before the second browse button.
    const auto index = [&](int id) { return t.find(id) - t.controls.data(); };
    EXPECT_LT(index(ctl::kResult), index(ctl::kBrowseOutput));
    EXPECT_LT(index(ctl::kBrowseOutput), index(ctl::kRun));
    EXPECT_EQ(AboutDialogTemplate().id, 100);
    EXPECT_EQ(AboutDialogTemplate().caption, "バージョン情報 Cipherbench");
}

// The rules, clicked in order on one dialog; then the selection of what
// they disable stays.
TEST(CipherbenchDialog, EnablingRulesFollowTheClicks) {
    Bench bench;
    const auto click = [&](int id) { bench.window.click(bench.dlg, id); };
    const auto enabled = [&](int id) { return bench.window.isEnabled(id); };
    const auto checked = [&](int id) { return bench.window.isChecked(id); };
    enabling::ExpectRulesFollowTheClicks(click, enabled, checked);
    enabling::ExpectRulesKeepTheSelectionOfWhatTheyDisable(click, enabled, checked);
}

TEST(CipherbenchDialog, QuitAboutAndFilePickers) {
    Bench bench;
    bench.window.pickedFiles = {std::string("/data/in.bin"), std::nullopt,
                                std::string("/data/out.bin")};
    bench.window.click(bench.dlg, ctl::kBrowseInput);
    bench.window.click(bench.dlg, ctl::kBrowseOutput);  // cancelled
    EXPECT_EQ(bench.window.windowText(ctl::kInputPath), "/data/in.bin");
    EXPECT_EQ(bench.dlg.m_inputPath, "/data/in.bin");
    EXPECT_EQ(bench.window.windowText(ctl::kOutputPath), "");
    bench.window.click(bench.dlg, ctl::kBrowseOutput);
    EXPECT_EQ(bench.window.windowText(ctl::kOutputPath), "/data/out.bin");
    ASSERT_EQ(bench.window.pickerRequests.size(), 3u);
    const auto& open = bench.window.pickerRequests[0];
    EXPECT_EQ(open.kind, dialog::FilePickerKind::Open);
    EXPECT_EQ(open.title, "Select an input file");
    EXPECT_EQ(open.filterName, "All Files (*.*)");
    EXPECT_EQ(open.filterPattern, "*.*");
    EXPECT_TRUE(open.pathMustExist && open.noReadOnlyReturn && open.hideReadOnly);
    const auto& save = bench.window.pickerRequests[2];
    EXPECT_EQ(save.kind, dialog::FilePickerKind::Save);
    EXPECT_EQ(save.title, "Select an output file");
    EXPECT_TRUE(save.overwritePrompt && save.hideReadOnly);

    bench.dlg.OnSysCommand(16 | 3);  // the low four bits are masked
    EXPECT_EQ(bench.window.ownedDialogs, std::vector<int>{100});
    bench.dlg.OnSysCommand(0xF060);
    EXPECT_EQ(bench.window.ownedDialogs.size(), 1u);

    EXPECT_FALSE(bench.window.ended());
    bench.window.click(bench.dlg, ctl::kQuit);
    EXPECT_EQ(bench.window.result(), dialog::kIdOk);
}

// A bench with a small input file and an output name in a temporary folder.
struct DriverFixture : ::testing::Test {
    TempDir dir;
    Bench bench;
    std::string input = dir.file("in.bin");
    std::string output = dir.file("out.bin");
    Bytes content = RandomBytes(100, 7);

    void SetUp() override {
        WriteFile(input, content);
        bench.setText(ctl::kInputPath, input);
        bench.setText(ctl::kOutputPath, output);
    }
};

TEST_F(DriverFixture, ChecksTheNamesInOrderAndStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::string inputName, outputName;
        int mode;
        std::string message;  // empty: the run succeeds
        std::string detail;   // the system's cause
    };
    const Case cases[] = {
        {"no input, no output", "", "", ctl::kCbcEncrypt, "入力ファイルを指定してください。", ""},
        {"missing input, no output", dir.file("missing"), "", ctl::kCbcEncrypt,
         "入力ファイルがありません。", ""},
        {"no output", input, "", ctl::kCbcEncrypt, "出力ファイルを指定してください。", ""},
        {"no output for ECB", input, "", ctl::kEcbDecrypt, "出力ファイルを指定してください。", ""},
        {"CBC-MAC needs no output", input, "", ctl::kCbcMac, "", ""},
        {"a folder passes the existence test", dir.path().string(), output, ctl::kCbcEncrypt,
         "入力ファイルがオープンできません。", "Is a directory"},
    };
    for (const Case& c : cases) {
        Bench b;
        b.select(c.mode);
        b.setText(ctl::kInputPath, c.inputName);
        b.setText(ctl::kOutputPath, c.outputName);
        b.setText(ctl::kResult, "previous result");
        b.run();
        EXPECT_EQ(b.window.pumped(), 100) << c.name;
        if (c.message.empty()) {
            EXPECT_TRUE(b.window.messages.empty()) << c.name;
            EXPECT_NE(b.result(), "") << c.name;
        } else {
            ASSERT_EQ(b.window.messages.size(), 1u) << c.name;
            EXPECT_EQ(b.window.messages[0], ErrorBox(c.message, c.detail)) << c.name;
            EXPECT_EQ(b.result(), "") << c.name;
        }
    }
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(DriverFixture, SuccessfulRunShowsLabelTimeRateAndTheClosingLine) {
    bench.run();
    const std::string result = bench.result();
    EXPECT_EQ(result.rfind("[CBC暗号化]\r\n実行時間:", 0), 0u) << result;
    const std::string closing = "\r\n※ファイルアクセスは含みません。";
    ASSERT_GE(result.size(), closing.size());
    EXPECT_EQ(result.substr(result.size() - closing.size()), closing);
    EXPECT_EQ(bench.dlg.m_resultText, result);
    EXPECT_EQ(bench.dlg.m_inputFd, -1);
    EXPECT_EQ(bench.dlg.m_outputFd, -1);
}

TEST_F(DriverFixture, SameFullPathAsksBeforeOverwritingTheInput) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const std::string sameNames[] = {input, "in.bin", "./in.bin",
                                     "../" + dir.path().filename().string() + "/in.bin",
                                     dir.path().string() + "//./in.bin"};
    for (const std::string& name : sameNames) {
        for (Answer answer : {Answer::Cancel, Answer::Ok}) {
            Bench b;
            b.select(ctl::kCtr);
            b.setText(ctl::kInputPath, input);
            b.setText(ctl::kOutputPath, name);
            b.window.answers = {answer};
            b.run();
            ASSERT_GE(b.window.messages.size(), 1u) << name;
            EXPECT_EQ(b.window.messages[0], kOverwriteQuestion) << name;
            EXPECT_EQ(b.window.messages.size(), 1u) << name;
            if (answer == Answer::Cancel) {
                EXPECT_EQ(b.result(), "");
                EXPECT_FALSE(b.dlg.m_inPlace);
                EXPECT_EQ(ReadFile(input), content) << name;
            } else {
                EXPECT_TRUE(b.dlg.m_inPlace);
                EXPECT_NE(b.result(), "");
                // CTR twice in place gives the input back.
                b.window.answers = {Answer::Ok};
                b.run();
                EXPECT_EQ(ReadFile(input), content) << name;
            }
        }
    }
    ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(DriverFixture, NamesDifferingInCaseAreDifferentFiles) {
    // File names on this system are case-sensitive: no question, a new file.
    bench.setText(ctl::kOutputPath, dir.file("IN.bin"));
    bench.run();
    EXPECT_TRUE(bench.window.messages.empty());
    EXPECT_EQ(ReadFile(input), content);
    EXPECT_EQ(ReadFile(dir.file("IN.bin")).size(), content.size());
}

TEST_F(DriverFixture, ANameOverTheLimitFailsTheExchangeAndKeepsThePreviousResult) {
    bench.run();
    const std::string previous = bench.result();
    ASSERT_NE(previous, "");
    const int pumpedBefore = bench.window.pumped();
    const std::string longName = dir.file(std::string(4000, 'n') + "/" + std::string(100, 'm'));
    bench.setText(ctl::kOutputPath, longName);  // as a file picker would
    bench.run();
    ASSERT_EQ(bench.window.messages.size(), 1u);
    EXPECT_EQ(bench.window.messages[0].text, "Enter no more than 4096 characters.");
    EXPECT_EQ(bench.window.focus(), ctl::kOutputPath);
    EXPECT_EQ(bench.result(), previous);
    EXPECT_EQ(bench.window.pumped(), pumpedBefore);
    std::error_code tooLong;
    EXPECT_FALSE(fs::exists(longName, tooLong));
}

TEST_F(DriverFixture, ConvertsOnlyTheTextsTheModeAndKeySizeUse) {
    struct Case {
        int mode, keySize;
        bool key2, key3, iv, ctr;
    };
    const Case cases[] = {
        {ctl::kCbcEncrypt, 0, false, false, true, false},
        {ctl::kCbcDecrypt, 1, true, false, true, false},
        {ctl::kCbcMac, 2, true, true, true, false},
        {ctl::kEcbEncrypt, 0, false, false, true, false},
        {ctl::kEcbDecrypt, 2, true, true, true, false},
        {ctl::kCtr, 1, true, false, false, true},
    };
    for (const Case& c : cases) {
        Bench b;
        b.select(c.mode);
        b.select(kKeyButton[c.keySize]);
        b.setText(ctl::kInputPath, input);
        b.setText(ctl::kOutputPath, output);
        b.setText(ctl::kKeyText1, "11");
        b.setText(ctl::kKeyText2, "22");
        b.setText(ctl::kKeyText3, "33");
        b.setText(ctl::kCbcIv, "44");
        b.setText(ctl::kCtrIvec, "55");
        b.setText(ctl::kCtrNonce, "66");
        b.dlg.m_key.fill(0xEE);
        b.dlg.m_cbcIv.fill(0xEE);
        b.dlg.m_ctrIvec.fill(0xEE);
        b.dlg.m_ctrNonce.fill(0xEE);
        b.run();
        const auto& d = b.dlg;
        EXPECT_EQ(d.m_key[0], 0x11);
        EXPECT_EQ(d.m_key[1], 0x00) << "completed on the right";
        EXPECT_EQ(d.m_key[16], c.key2 ? 0x22 : 0xEE) << c.mode;
        EXPECT_EQ(d.m_key[24], c.key3 ? 0x33 : 0xEE) << c.mode;
        EXPECT_EQ(d.m_cbcIv[0], c.iv ? 0x44 : 0xEE) << c.mode;
        EXPECT_EQ(d.m_ctrIvec[0], c.ctr ? 0x55 : 0xEE) << c.mode;
        EXPECT_EQ(d.m_ctrNonce[0], c.ctr ? 0x66 : 0xEE) << c.mode;
    }
}

TEST_F(DriverFixture, ARunNeverStartsWithoutTheWorkingBuffer) {
    bench.dlg.m_workBuffer.reset();
    bench.run();
    ASSERT_EQ(bench.window.messages.size(), 1u);
    EXPECT_EQ(bench.window.messages[0].caption, "Error");
    EXPECT_NE(bench.window.messages[0].text.find("64MiB"), std::string::npos);
    EXPECT_EQ(bench.result(), "");
    EXPECT_FALSE(fs::exists(output));
}

TEST(FormatResult, ExampleAndZeroTime) {
    Bench bench;
    auto& dlg = bench.dlg;
    dlg.FormatResult("[ECB暗号化]", 67'108'864, 5'000'000);
    EXPECT_EQ(dlg.m_resultText,
              "[ECB暗号化]\r\n実行時間:0.5000000[s]\r\n変換レート:1073.741[Mbps]");
    dlg.FormatResult("[CBC暗号化]", 0, 0);
    EXPECT_EQ(dlg.m_resultText, "[CBC暗号化]\r\n実行時間:0.0000000[s]\r\n計測出来ません!");
    dlg.FormatResult("[CTR暗号化/復号化]", 1'000'000, 12'345'678'901);
    EXPECT_EQ(dlg.m_resultText,
              "[CTR暗号化/復号化]\r\n実行時間:1234.5678901[s]\r\n変換レート:0.006[Mbps]");
    dlg.FormatResult("[CBC-MAC]", 3, 7);  // 3 * 80000 / 7 = 34285.71...: truncated
    EXPECT_EQ(dlg.m_resultText, "[CBC-MAC]\r\n実行時間:0.0000007[s]\r\n変換レート:34.285[Mbps]");
}

TEST(FullPathName, JoinsWithTheCurrentFolderAndFoldsLexically) {
    struct Case {
        const char* absolute;
        const char* folded;
    };
    const Case cases[] = {
        {"/", "/"},        {"/a/b", "/a/b"}, {"/a/./b", "/a/b"},
        {"/a/../b", "/b"}, {"/../a", "/a"},  {"//a///b/", "/a/b"},
        {"/a/b/..", "/a"}, {"/a/.", "/a"},   {"/a/..b/c", "/a/..b/c"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::FoldAbsolutePath(c.absolute), c.folded);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(platform::FullPathName("x/../y"),
              platform::FoldAbsolutePath(std::string(cwd) + "/y"));
    EXPECT_EQ(platform::FullPathName(""), std::nullopt);
}

}  // namespace
