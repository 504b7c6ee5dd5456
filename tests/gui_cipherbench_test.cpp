// The Cipherbench window driven as a person drives it, with mouse clicks
// and keys through the X server: its layout from the template, the
// enabling rules, the checks of the hexadecimal fields, runs through "実行",
// the file pickers, the keys, the About box.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog_templates.h"
#include "enabling_rules.h"
#include "gui_support.h"
#include "wxwidgets/cipherbench_app.h"

namespace {

namespace fs = std::filesystem;
using namespace cipherbench;
using namespace cipherbench::wxwidgets;
using guitest::Interceptor;
using guitest::Settle;
using guitest::User;

// Builds the real window from the dialog template for each test, acts on it through User, and
// reads the outcome back from the controls, the dialog's members and the files. An Interceptor
// takes the place of message boxes and file pickers: a test queues the answers before the click
// that needs them and afterwards reads what was asked. The fixture shows the window without a
// modal loop, so test code goes on beside it. Where a modal box or DoModal would hold the test, a
// timer or a queued call is set up first to act from inside that loop.
constexpr const char* kInvalidHex = "設定データが不正です。(0-9,A-F)";

// A file that cannot be opened reads as an empty string, so callers that need it to exist check
// that separately.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits at CR LF and keeps what follows the last break, even if it is empty: "a\r\nb" gives two
// lines, "a\r\n" gives "a" and an empty one, and an empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

class CipherbenchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCipherbenchResources();
        window_ = std::make_unique<dialog::WxBackend>(MainDialogTemplate());
        dlg_ = std::make_unique<CCipherbenchDlg>(*window_);
        // DoModal would hold SetUp until the dialog ended; shown this way, the window is up while
        // the test body runs.
        guitest::ShowForTest(*window_, *dlg_);
        user_ = std::make_unique<User>(*window_);
        // An array and not a pointer to a literal, because mkdtemp writes the folder's real name
        // over the X characters.
        char pattern[] = "/tmp/cipherbench-gui-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        // The user works on the window by reference, so it goes before the window does.
        user_.reset();
        window_.reset();  // destroys the window first: it calls the dialog
        dlg_.reset();
        Settle(20);
        fs::remove_all(folder_);
    }

    bool enabled(int id) const { return window_->isEnabled(id); }
    std::string text(int id) const { return window_->windowText(id); }

    fs::path makeFile(const std::string& name, std::size_t size) {
        const fs::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        // The bytes run 3, 10, 17 and so on, wrapping at 256, so the content is the same on each
        // run and repeats after 256 bytes.
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
        return path;
    }

    // Both file names through the pickers, as a person chooses them.
    void chooseFiles(const fs::path& input, const fs::path& output) {
        // The pickers take these in order, so the input has to be browsed for first. The
        // assignment also drops names left over from an earlier call.
        interceptor_.pickedFiles = {input.string(), output.string()};
        user_->click(ctl::kBrowseInput);
        user_->click(ctl::kBrowseOutput);
    }

    // Declared first, so it exists before SetUp builds the window and is the last of these members
    // to go.
    Interceptor interceptor_;
    std::unique_ptr<dialog::WxBackend> window_;
    std::unique_ptr<CCipherbenchDlg> dlg_;
    std::unique_ptr<User> user_;
    fs::path folder_;
};

TEST_F(CipherbenchWindowTest, WindowIsBuiltFromTheTemplate) {
    const dialog::DialogTemplate& tmpl = MainDialogTemplate();
    wxDialog* dialog = window_->window();
    // The template measures in dialog units, so each place and size below is converted with the
    // window's own factors before it is compared with pixels.
    const dialog::DialogBaseUnits units = window_->baseUnits();
    EXPECT_EQ(dialog->GetTitle(), "Cipherbench");
    EXPECT_EQ(dialog->GetClientSize(),
              wxSize(units.toPixelsX(tmpl.width), units.toPixelsY(tmpl.height)));
    // Fixed size with a minimise box.
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(dialog->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_TRUE(dialog->HasFlag(wxMINIMIZE_BOX));
    // Equal limits leave no other size to choose, which backs up the missing resize border.
    EXPECT_EQ(dialog->GetMinSize(), dialog->GetMaxSize());
    // The template's face where installed, else IPA Gothic, at 9 points.
    const wxString face = dialog->GetFont().GetFaceName();
    EXPECT_TRUE(face == wxString::FromUTF8("ＭＳ ゴシック") || face == "IPAGothic") << face;
    EXPECT_EQ(dialog->GetFont().GetPointSize(), 9);
    EXPECT_GE(dialog->GetIcons().GetIconCount(), 2u);

    // Every control in tab order, at its place, with its text and style.
    const wxWindowList& children = dialog->GetChildren();
    // Fatal on a mismatch, since the loop below steps through both lists together and would run
    // past the end of the shorter one.
    ASSERT_EQ(children.size(), tmpl.controls.size());
    auto child = children.begin();
    for (const dialog::ControlSpec& controlSpec : tmpl.controls) {
        SCOPED_TRACE(controlSpec.id);
        wxWindow* control = *child++;
        // Controls with kStaticId cannot be told apart by their id, so they are checked by
        // position alone.
        if (controlSpec.id != dialog::kStaticId) {
            EXPECT_EQ(control, window_->control(controlSpec.id));
        }
        const wxRect rect = control->GetRect();
        EXPECT_EQ(rect.x, units.toPixelsX(controlSpec.rect.x));
        EXPECT_EQ(rect.y, units.toPixelsY(controlSpec.rect.y));
        EXPECT_EQ(rect.height, units.toPixelsY(controlSpec.rect.height));
        // Labels and radio buttons may take a few pixels more for their text.
        if (controlSpec.kind == dialog::ControlKind::Label ||
            controlSpec.kind == dialog::ControlKind::RadioButton) {
            EXPECT_GE(rect.width, units.toPixelsX(controlSpec.rect.width));
        } else {
            EXPECT_EQ(rect.width, units.toPixelsX(controlSpec.rect.width));
        }
        // What an edit control shows is its value and not its label; the next test checks those
        // values.
        if (controlSpec.kind != dialog::ControlKind::Edit) {
            EXPECT_EQ(control->GetLabel(),
                      wxString::FromUTF8(controlSpec.text.data(), controlSpec.text.size()));
        }
        if (controlSpec.kind == dialog::ControlKind::RadioButton) {
            // The group flag marks where a new set of radio buttons begins. In the wrong place, a
            // click would clear a button of another set or leave two of one set checked.
            EXPECT_EQ(control->HasFlag(wxRB_GROUP), controlSpec.has(dialog::kGroup));
        }
    }
    auto* result = dynamic_cast<wxTextCtrl*>(window_->control(ctl::kResult));
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->IsMultiLine());
    EXPECT_FALSE(result->IsEnabled());
    // The default item is what Enter activates, which the tests of the Enter key further down rely
    // on.
    EXPECT_EQ(dialog->GetDefaultItem(), window_->control(ctl::kRun));
}

TEST_F(CipherbenchWindowTest, StartsWithDefaultsAndTheInitialRules) {
    for (int id :
         {ctl::kAes, ctl::kSingleThread, ctl::kCbcEncrypt, ctl::kKey128, ctl::kProcessingAuto})
        EXPECT_TRUE(window_->isChecked(id)) << id;
    // Each hexadecimal digit holds 4 bits: the first field's 32 digits make a 128-bit key, and the
    // 16 digits of each further field raise that to 192 and then 256 bits.
    EXPECT_EQ(text(ctl::kKeyText1), "A7F3C10E5B92D84F6E0A3B7C2D9158E4");
    EXPECT_EQ(text(ctl::kKeyText2), "C4E8B0A6D2F71359");
    EXPECT_EQ(text(ctl::kKeyText3), "C4E8B0A6D2F71359");
    EXPECT_EQ(text(ctl::kCbcIv), "5D0B9E2A7C4F8136E3A0D5B8F2C6974E");
    EXPECT_EQ(text(ctl::kCtrIvec), "B3D1F9E7A5C20846");
    EXPECT_EQ(text(ctl::kCtrNonce), "E2C0A8F4");
    EXPECT_EQ(text(ctl::kInputPath), "");
    EXPECT_EQ(text(ctl::kResult), "");

    // Asked of the processor when the test runs, because the state of the AES-NI button depends on
    // the machine.
    const bool aesNi = enabling::HasAesNi();
    // The starting selection is CBC encryption with a 128-bit key: the CBC IV can be edited, while
    // the two CTR fields and the second and third key fields are disabled.
    const std::vector<std::pair<int, bool>> expected = {
        {ctl::kSingleThread, false},
        {ctl::kMultiThread, false},
        {ctl::kCbcIv, true},
        {ctl::kCtrIvec, false},
        {ctl::kCtrNonce, false},
        {ctl::kKeyText2, false},
        {ctl::kKeyText3, false},
        {ctl::kProcessingAuto, true},
        {ctl::kProcessingX86, true},
        {ctl::kProcessingSse, false},
        {ctl::kProcessingSsse3, false},
        {ctl::kProcessingAesNi, aesNi},
        {ctl::kResult, false},
        {ctl::kInputPath, true},
        {ctl::kBrowseInput, true},
        {ctl::kOutputPath, true},
        {ctl::kBrowseOutput, true},
    };
    for (const auto& [id, on] : expected) EXPECT_EQ(enabled(id), on) << id;
    // The system menu's About entry, offered from the context menu.
    std::unique_ptr<wxMenu> menu = window_->buildContextMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    const wxMenuItem* about = menu->FindItemByPosition(0);
    EXPECT_EQ(about->GetId(), kAboutCommand);
    EXPECT_EQ(about->GetItemLabel(), wxString::FromUTF8("バージョン情報 Cipherbench(&A)..."));
}

// The rules, clicked in order on one dialog.
TEST_F(CipherbenchWindowTest, EnablingRulesFollowTheClicks) {
    // The shared rule script knows nothing of this window and acts through the three callbacks:
    // one clicks, one reads the enabled state and one reads the selection.
    enabling::ExpectRulesFollowTheClicks([&](int id) { user_->click(id); },
                                         [&](int id) { return enabled(id); },
                                         [&](int id) { return window_->isChecked(id); });
}

TEST_F(CipherbenchWindowTest, RulesKeepTheSelectionOfWhatTheyDisable) {
    enabling::ExpectRulesKeepTheSelectionOfWhatTheyDisable(
        [&](int id) { user_->click(id); }, [&](int id) { return enabled(id); },
        [&](int id) { return window_->isChecked(id); });
}

TEST_F(CipherbenchWindowTest, InvalidHexTextIsReportedAndTheFocusReturns) {
    user_->typeInto(ctl::kKeyText1, "12G4");
    ASSERT_EQ(text(ctl::kKeyText1), "12G4");
    // The check runs when the field loses the focus, so typing alone brings no message; clicking
    // elsewhere does.
    user_->click(ctl::kCbcIv);  // leaves the key field
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(
        interceptor_.messages[0],
        (dialog::MessageBoxRequest{kInvalidHex, "Error", dialog::Buttons::Ok, dialog::Icon::None}));
    EXPECT_EQ(window_->focusedId(), ctl::kKeyText1);
    EXPECT_EQ(text(ctl::kKeyText1), "12G4");  // left as typed
    guitest::Snapshot("invalid-key");

    // Leaving it again reports it again.
    user_->click(ctl::kInputPath);
    // One more message for one more attempt to leave. The field never gave up the focus for good,
    // so the path field did not get it.
    EXPECT_EQ(interceptor_.messages.size(), 2u);
    EXPECT_EQ(window_->focusedId(), ctl::kKeyText1);

    // Leaving it for the run button: the check reports the field and the
    // click that moved the focus starts no run.
    user_->click(ctl::kRun);
    // Exactly one more message. A run would have added its own complaint about the missing input
    // file.
    ASSERT_EQ(interceptor_.messages.size(), 3u);
    EXPECT_EQ(interceptor_.messages[2].text, kInvalidHex);
    EXPECT_EQ(window_->focusedId(), ctl::kKeyText1);
}

TEST_F(CipherbenchWindowTest, ShortHexTextIsPaddedOnTheLeftWhenLeft) {
    user_->typeInto(ctl::kCbcIv, "abc");
    user_->click(ctl::kInputPath);
    // Three digits typed and 29 zeros put in front make the 32 of the field; the letters stay in
    // lower case.
    EXPECT_EQ(text(ctl::kCbcIv), "00000000000000000000000000000abc");
    user_->typeInto(ctl::kKeyText1, "");
    user_->click(ctl::kInputPath);
    // An empty field counts as a short text and not as an invalid one, so it becomes 32 zeros
    // without a message.
    EXPECT_EQ(text(ctl::kKeyText1), std::string(32, '0'));
    EXPECT_TRUE(interceptor_.messages.empty());

    // Leaving it for the run button: padded before the run reads it.
    user_->typeInto(ctl::kCbcIv, "1f");
    user_->click(ctl::kRun);
    // The member holds the text as the dialog last read it, so the padded form here shows that the
    // padding came before the reading.
    EXPECT_EQ(dlg_->m_cbcIvText, "0000000000000000000000000000001f");
    ASSERT_EQ(interceptor_.messages.size(), 1u);  // the run: no input file
    EXPECT_EQ(interceptor_.messages[0].text, "入力ファイルを指定してください。");
}

// Tab follows the template's order and skips what is disabled.
TEST_F(CipherbenchWindowTest, TabMovesInTemplateOrderPastDisabledControls) {
    user_->click(ctl::kKeyText1);
    // With the starting selection, the second and third key fields and the two CTR fields are
    // disabled, so the first Tab goes from the key straight to the CBC IV.
    const int expected[] = {ctl::kCbcIv,      ctl::kInputPath,    ctl::kBrowseInput,
                            ctl::kOutputPath, ctl::kBrowseOutput, ctl::kRun,
                            ctl::kQuit};
    for (int id : expected) {
        // One Tab for each entry, so a stop on a disabled control would put every later comparison
        // out of step.
        user_->key(WXK_TAB);
        EXPECT_EQ(window_->focusedId(), id);
    }
}

TEST_F(CipherbenchWindowTest, TypingStopsAtTheFieldLength) {
    // The nonce field is disabled under the starting mode and has to be opened by choosing CTR
    // before anything can be typed.
    user_->click(ctl::kCtr);
    user_->typeInto(ctl::kCtrNonce, "0123456789AB");
    // Of the twelve digits typed, the first eight stay and the rest are dropped without a message.
    // A paste that is too long is treated differently, as a later test shows.
    EXPECT_EQ(text(ctl::kCtrNonce), "01234567");
}

TEST_F(CipherbenchWindowTest, RunThroughTheRunButtonFillsTheResultBox) {
    const fs::path input = makeFile("in.bin", 4096);
    const fs::path output = folder_ / "out.bin";
    chooseFiles(input, output);
    EXPECT_EQ(text(ctl::kInputPath), input.string());
    EXPECT_EQ(text(ctl::kOutputPath), output.string());
    ASSERT_EQ(interceptor_.pickerRequests.size(), 2u);
    EXPECT_EQ(interceptor_.pickerRequests[0].title, "Select an input file");
    EXPECT_EQ(interceptor_.pickerRequests[1].title, "Select an output file");

    user_->click(ctl::kRun);
    guitest::Snapshot("after-run");
    EXPECT_TRUE(interceptor_.messages.empty());
    const std::vector<std::string> lines = Lines(text(ctl::kResult));
    ASSERT_EQ(lines.size(), 4u) << text(ctl::kResult);
    EXPECT_EQ(lines[0], "[CBC暗号化]");
    // The figures change from run to run, so just the label and the unit are compared.
    EXPECT_TRUE(lines[1].starts_with("実行時間:") && lines[1].ends_with("[s]")) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("変換レート:") && lines[2].ends_with("[Mbps]")) << lines[2];
    EXPECT_EQ(lines[3], "※ファイルアクセスは含みません。");
    // 4096 bytes are 256 whole blocks, and the output is as long as the input.
    EXPECT_EQ(fs::file_size(output), 4096u);
    // Shows that the content was changed, not that it was changed correctly; the runner tests
    // compare the exact bytes.
    EXPECT_NE(ReadFile(output), ReadFile(input));
}

TEST_F(CipherbenchWindowTest, CancelOfTheOverwriteQuestionLeavesTheBoxEmpty) {
    const fs::path input = makeFile("same.bin", 4096);
    // A different output name, so this first run asks no question and uses up no queued answer.
    chooseFiles(input, folder_ / "first.bin");
    user_->click(ctl::kRun);  // a result in the box first
    ASSERT_NE(text(ctl::kResult), "");
    const std::string before = ReadFile(input);

    chooseFiles(input, input);
    interceptor_.answers = {dialog::Answer::Cancel};
    user_->click(ctl::kRun);
    // The list covers the whole test, so a single entry also shows that the first run brought up
    // no message.
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0],
              (dialog::MessageBoxRequest{"元ファイルに上書きします！", "Warning",
                                         dialog::Buttons::OkCancel, dialog::Icon::Question}));
    // The first run had filled the box, so the empty text means that the cancelled run cleared it.
    EXPECT_EQ(text(ctl::kResult), "");
    EXPECT_EQ(ReadFile(input), before);
}

TEST_F(CipherbenchWindowTest, EnterInAFieldOrOnARadioButtonRuns) {
    user_->click(ctl::kKeyText1);
    user_->key(WXK_RETURN);
    // No input file has been chosen, so the message about it is the sign that Enter started a run.
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0].text, "入力ファイルを指定してください。");
    EXPECT_EQ(interceptor_.messages[0].caption, "Error");
    // The click moves the focus to the radio button, so the next Enter comes from there and not
    // from a text field.
    user_->click(ctl::kCamellia);
    user_->key(WXK_RETURN);
    EXPECT_EQ(interceptor_.messages.size(), 2u);
}

TEST_F(CipherbenchWindowTest, EnterChecksTheFocusedFieldAsLeavingItWould) {
    // A short text is padded before the run reads it, so Enter and a
    // click on the run button use the same key. The run then fails on the
    // missing input.
    user_->typeInto(ctl::kCbcIv, "abc");
    user_->key(WXK_RETURN);
    EXPECT_EQ(text(ctl::kCbcIv), "00000000000000000000000000000abc");
    // The dialog's copy has to match the field: padding just the visible text would let the run
    // use "abc" as typed.
    EXPECT_EQ(dlg_->m_cbcIvText, "00000000000000000000000000000abc");
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0].text, "入力ファイルを指定してください。");

    // An invalid text is reported, the focus stays, and nothing runs.
    const fs::path input = makeFile("in.bin", 64);
    // Both files are given now, so the invalid key is the one thing left that can stop the run.
    chooseFiles(input, folder_ / "out.bin");
    user_->typeInto(ctl::kKeyText1, "ZZ");
    user_->key(WXK_RETURN);
    // Two in total: the missing input from the first half and the invalid key from this one.
    ASSERT_EQ(interceptor_.messages.size(), 2u);
    EXPECT_EQ(interceptor_.messages[1].text, kInvalidHex);
    EXPECT_EQ(window_->focusedId(), ctl::kKeyText1);
    EXPECT_EQ(text(ctl::kKeyText1), "ZZ");
    EXPECT_EQ(text(ctl::kResult), "");
    EXPECT_FALSE(fs::exists(folder_ / "out.bin"));
}

TEST_F(CipherbenchWindowTest, APasteTooLongForItsFieldIsRefusedWholeNotCut) {
    const fs::path input = makeFile("in.bin", 64);
    chooseFiles(input, folder_ / "out.bin");
    const std::string key(40, 'A');  // the field takes 32 digits
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes over the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(key));
    wxTheClipboard->Close();
    // Emptied first, so that the field holds the pasted text and nothing else.
    user_->typeInto(ctl::kKeyText1, "");
    user_->key('v', wxMOD_CONTROL);
    // All 40 digits are in the field: the limit that stops typing does not cut a paste, and the
    // excess is left for the check to report.
    EXPECT_EQ(text(ctl::kKeyText1), key);

    user_->click(ctl::kRun);
    // One message, about the length. The files are valid, so a run that had got past the check
    // would have left an output file.
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0].text, "Enter no more than 32 characters.");
    EXPECT_EQ(window_->focusedId(), ctl::kKeyText1);
    EXPECT_EQ(text(ctl::kResult), "");
    EXPECT_FALSE(fs::exists(folder_ / "out.bin"));
}

TEST_F(CipherbenchWindowTest, EscapeCancelsTheDialog) {
    user_->click(ctl::kKeyText1);
    user_->key(WXK_ESCAPE);
    // There is no DoModal call to return a value here, so the window's own record of how it ended
    // is read.
    EXPECT_EQ(window_->endedWith(), dialog::kIdCancel);
}

TEST_F(CipherbenchWindowTest, F1AndTheContextMenuEntryShowTheAboutBox) {
    // The About box is modal: a timer looks for it, checks it and presses OK.
    std::vector<wxString> seen;
    wxTimer closer;
    closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // One pass at a time: a snapshot lets the toolkit run meanwhile.
        closer.Stop();
        for (wxWindow* top : wxTopLevelWindows) {
            auto* about = dynamic_cast<wxDialog*>(top);
            // The list of top-level windows also holds the main window, and it may hold others;
            // only a modal dialog apart from the main one is taken for the About box.
            if (about == nullptr || about == window_->window() || !about->IsModal()) continue;
            seen.push_back(about->GetTitle());
            if (seen.size() == 1) guitest::Snapshot("about");
            wxWindow* ok = about->FindWindow(dialog::kIdOk);
            if (ok == nullptr) continue;
            wxCommandEvent click(wxEVT_BUTTON, dialog::kIdOk);
            click.SetEventObject(ok);
            // Posted and not handled at once, so the box closes after this handler has returned.
            wxPostEvent(ok, click);
        }
        closer.Start(100);
    });
    // Started before the key is pressed, because the modal box then holds the test's code and the
    // timer is what can still act.
    closer.Start(100);
    user_->key(WXK_F1);
    Settle(300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], wxString::FromUTF8("バージョン情報 Cipherbench"));

    // Choosing the context menu's entry is the same system command.
    wxCommandEvent choose(wxEVT_MENU, kAboutCommand);
    wxPostEvent(window_->window(), choose);
    Settle(400);
    closer.Stop();
    // The count includes the box opened with F1, so the menu command added exactly one.
    EXPECT_EQ(seen.size(), 2u);
    // The About box closes with kIdOk as well; that must not be taken as the end of the main
    // dialog.
    EXPECT_FALSE(window_->endedWith().has_value());
}

TEST_F(CipherbenchWindowTest, RightClickOffersTheAboutEntry) {
    // The menu and the About box are both modal: a timer chooses the entry
    // with the keyboard once the menu is up, then closes the About box.
    wxUIActionSimulator keys;
    bool chosen = false;
    std::vector<wxString> seen;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        driver.Stop();
        if (!chosen) {
            // Set before the keys are sent, so a later pass looks for the About box and does not
            // send them again.
            chosen = true;
            keys.Char(WXK_DOWN);
            keys.Char(WXK_RETURN);
        } else {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* about = dynamic_cast<wxDialog*>(top);
                if (about == nullptr || about == window_->window() || !about->IsModal()) continue;
                seen.push_back(about->GetTitle());
                wxCommandEvent click(wxEVT_BUTTON, dialog::kIdOk);
                wxPostEvent(about->FindWindow(dialog::kIdOk), click);
            }
        }
        driver.Start(200);
    });
    driver.Start(400);
    wxUIActionSimulator mouse;
    // The simulator moves the real pointer, so the point inside the window is turned into screen
    // coordinates.
    mouse.MouseMove(window_->window()->ClientToScreen(wxPoint(4, 4)));
    Settle(20);
    mouse.MouseClick(wxMOUSE_BTN_RIGHT);
    // The first pass comes after about 400 ms and chooses the entry, the next about 200 ms later
    // and closes the box; the rest is room for a slow display.
    Settle(1500);
    driver.Stop();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], wxString::FromUTF8("バージョン情報 Cipherbench"));
}

TEST_F(CipherbenchWindowTest, CancelledPickerLeavesTheNameAsItWas) {
    // The empty second entry stands for a picker that was cancelled, so the second click must
    // leave the first name in place.
    interceptor_.pickedFiles = {std::string("/tmp/chosen.bin"), std::nullopt};
    user_->click(ctl::kBrowseInput);
    user_->click(ctl::kBrowseInput);
    EXPECT_EQ(text(ctl::kInputPath), "/tmp/chosen.bin");
    ASSERT_EQ(interceptor_.pickerRequests.size(), 2u);
    const dialog::FilePickerRequest& request = interceptor_.pickerRequests[0];
    EXPECT_EQ(request.kind, dialog::FilePickerKind::Open);
    EXPECT_EQ(dialog::FileDialogWildcard(request), "All Files (*.*)|*");
    // Masked, because the style may carry further flags beside the one that matters here.
    EXPECT_EQ(dialog::FileDialogStyle(request) & wxFD_OPEN, wxFD_OPEN);
}

// The program's own start: the dialog shown modally ends with its buttons.
TEST(CipherbenchModalTest, QuitEndsWithOkAndEscapeWithCancel) {
    RegisterCipherbenchResources();
    Interceptor interceptor;
    // Key 0 stands for a mouse click on the quit button; any other value is pressed as a key.
    for (const auto& [key, expected] :
         {std::pair{0, dialog::kIdOk},
          std::pair{static_cast<int>(WXK_ESCAPE), dialog::kIdCancel}}) {
        // A new window and dialog for each pass, since the ones before have already ended.
        dialog::WxBackend window(MainDialogTemplate());
        CCipherbenchDlg dlg(window);
        // DoModal does not return until the dialog ends, so the input is queued beforehand and
        // carried out by its event loop. The window can be captured by reference because it
        // outlives that call.
        wxTheApp->CallAfter([&window, key] {
            Settle(150);
            User user(window);
            if (key == 0)
                user.click(ctl::kQuit);
            else
                user.key(key);
        });
        EXPECT_EQ(dlg.DoModal(), expected);
    }
}

}  // namespace
