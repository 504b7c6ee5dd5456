// The dialog layer: radio groups from the template, data exchange in both
// directions, the maximum-length check, what a user can do through the
// in-memory backend, and the console backend's messages and questions.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>

#include "dialog/console_backend.h"
#include "dialog/dialog.h"
#include "dialog/memory_backend.h"
#include "text/line_ends.h"
#include "text/utf16.h"

namespace {

using namespace dialog;

// The order of the entries matters, because a radio group has no end marker: it runs from a button
// flagged kGroup until the next such flag or a control of another kind. Colour is therefore 10 to
// 12, ended by the flag on 20, and size is 20 and 21, ended by the label. Adding or moving a
// control here changes the counts the tests expect.
constexpr std::array kControls = {
    ControlSpec{kStaticId, ControlKind::GroupBox, "Colour", {0, 0, 50, 50}},
    ControlSpec{10, ControlKind::RadioButton, "Red", {}, kGroup},
    ControlSpec{11, ControlKind::RadioButton, "Green", {}},
    ControlSpec{12, ControlKind::RadioButton, "Blue", {}, kDisabled},
    ControlSpec{20, ControlKind::RadioButton, "Small", {}, kGroup},
    ControlSpec{21, ControlKind::RadioButton, "Large", {}},
    ControlSpec{kStaticId, ControlKind::Label, "Name", {}},
    ControlSpec{30, ControlKind::Edit, "", {}},
    ControlSpec{31, ControlKind::Edit, "", {}},
    ControlSpec{40, ControlKind::PushButton, "Go", {}, kDefaultButton},
};
const DialogTemplate kTemplate{.id = 7,
                               .caption = "Test",
                               .width = 100,
                               .height = 50,
                               .fontName = "Sans",
                               .fontPoints = 9,
                               .style = kPopup,
                               .controls = kControls};

// Holds the values that the exchange moves to and from the window. The tests read these members
// directly after UpdateData(true), and after clicks on button 40.
class TestDialog : public Dialog {
public:
    using Dialog::Dialog;
    // A radio value is the zero-based position in its group, not a control id: 1 selects Green
    // (11), and 0 in the next member selects Small (20).
    std::int32_t colour = 1;
    std::int32_t size = 0;
    std::string name = "abc";
    std::string other = "xyz";
    int clicks = 0;

    void OnClicked(int id) override {
        if (id == 40) ++clicks;
    }

protected:
    // One function serves both loading and saving; dx knows the direction. The order counts: the
    // limit on 30 comes before the text of 31, so a save that fails the limit leaves the member
    // other unchanged, which a test below relies on.
    void DoDataExchange(DataExchange& dx) override {
        dx.Radio(10, colour);
        dx.Radio(20, size);
        dx.Text(30, name);
        dx.MaxChars(30, name, 4);
        dx.Text(31, other);
    }
};

TEST(DialogTemplate, RadioGroupsEndAtTheNextGroupOrOtherKind) {
    EXPECT_EQ(kTemplate.radioGroup(10).size(), 3u);
    EXPECT_EQ(kTemplate.radioGroup(20).size(), 2u);
    // Asking from the middle of a group gives the rest of it, here 11 and 12. An edit control or
    // an unknown id gives an empty group, not an error.
    EXPECT_EQ(kTemplate.radioGroup(11).size(), 2u);  // from a later button on
    EXPECT_TRUE(kTemplate.radioGroup(30).empty());
    EXPECT_TRUE(kTemplate.radioGroup(99).empty());
    EXPECT_EQ(kTemplate.defaultButton(), 40);
    // Two controls carry kStaticId, so it identifies none of them and a lookup by it finds
    // nothing.
    EXPECT_EQ(kTemplate.find(kStaticId), nullptr);
}

TEST(DataExchange, LoadsAndSavesRadioGroupsAndTexts) {
    MemoryBackend window(kTemplate);
    TestDialog dlg(kTemplate, window);
    dlg.OnInitDialog();
    EXPECT_FALSE(window.isChecked(10));
    EXPECT_TRUE(window.isChecked(11));
    EXPECT_TRUE(window.isChecked(20));
    EXPECT_EQ(window.windowText(30), "abc");
    // The load pass also hands the limit to the edit control, which is what lets typing stop at
    // four characters later.
    EXPECT_EQ(window.state(30).maxChars, 4u);
    EXPECT_FALSE(window.isEnabled(12));

    window.click(dlg, 10);
    window.click(dlg, 21);
    // Typing replaces the old text instead of adding to it: "abc" becomes "de".
    window.type(30, "de");
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.colour, 0);
    EXPECT_EQ(dlg.size, 1);
    EXPECT_EQ(dlg.name, "de");

    // Clearing both buttons from the program leaves the group without a choice, which saves as -1.
    window.setChecked(20, false);
    window.setChecked(21, false);
    ASSERT_TRUE(dlg.UpdateData(true));
    EXPECT_EQ(dlg.size, -1);  // none checked
}

TEST(DataExchange, SavingATextOverItsLimitFailsWithTheStandardMessage) {
    MemoryBackend window(kTemplate);
    TestDialog dlg(kTemplate, window);
    dlg.OnInitDialog();
    window.setWindowText(30, "abcde");  // put there by the program, not typed
    // A valid change in a later field shows that the failed save stopped early: had the pass gone
    // on, other would now be "changed".
    window.setWindowText(31, "changed");
    EXPECT_FALSE(dlg.UpdateData(true));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "Enter no more than 4 characters.");
    EXPECT_EQ(window.messages[0].caption, "Test");
    EXPECT_EQ(window.focus(), 30);
    EXPECT_EQ(dlg.other, "xyz");  // the rest of the pass did nothing

    // Characters, not bytes: four two-byte characters fit.
    window.setWindowText(30, "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F");
    // The text is eight bytes long but four characters, so a limit counted in bytes would refuse
    // it.
    EXPECT_TRUE(dlg.UpdateData(true));
}

TEST(MemoryBackend, TypingStopsAtTheLimitAndDisabledControlsCannotBeUsed) {
    MemoryBackend window(kTemplate);
    TestDialog dlg(kTemplate, window);
    dlg.OnInitDialog();
    // Six characters are typed and four fit: both kana and "cd", eight bytes in all. The literal
    // is split because c, d, e and f are hex digits and would otherwise be read as part of the
    // \x84 escape.
    window.type(30,
                "\xE3\x81\x82\xE3\x81\x84"
                "cdef");  // two kana, then ASCII
    EXPECT_EQ(window.windowText(30),
              "\xE3\x81\x82\xE3\x81\x84"
              "cd");
    EXPECT_THROW(window.click(dlg, 12), std::logic_error);
    EXPECT_THROW(window.type(99, "x"), std::out_of_range);
    window.click(dlg, 40);
    EXPECT_EQ(dlg.clicks, 1);
}

TEST(MemoryBackend, RecordsMessagesAndAnswersQuestionsFromTheScript) {
    MemoryBackend window(kTemplate);
    TestDialog dlg(kTemplate, window);
    // One scripted answer faces two questions, so the second falls back to Cancel. The third box
    // has only an Ok button and returns Ok although the script is empty.
    window.answers = {Answer::Ok};
    EXPECT_EQ(dlg.MessageBox("q1", "c", Buttons::OkCancel, Icon::Question), Answer::Ok);
    EXPECT_EQ(dlg.MessageBox("q2", "c", Buttons::OkCancel, Icon::Question), Answer::Cancel);
    EXPECT_EQ(dlg.MessageBox("note", "c"), Answer::Ok);
    ASSERT_EQ(window.messages.size(), 3u);
    EXPECT_EQ(window.messages[0],
              (MessageBoxRequest{"q1", "c", Buttons::OkCancel, Icon::Question}));
    dlg.PumpMessages(100);
    EXPECT_EQ(window.pumped(), 100);
    // An empty entry and an exhausted list both come back as no file, so the request count is what
    // shows that all three calls reached the backend.
    window.pickedFiles = {std::string("/tmp/a"), std::nullopt};
    EXPECT_EQ(dlg.PickFile({}), "/tmp/a");
    EXPECT_EQ(dlg.PickFile({}), std::nullopt);
    EXPECT_EQ(dlg.PickFile({}), std::nullopt);
    EXPECT_EQ(window.pickerRequests.size(), 3u);
}

// Enter clicks the default button while the focus stays where it is, so
// the dialog can see which field the caret was in.
TEST(MemoryBackend, EnterClicksTheDefaultButtonAndKeepsTheFocus) {
    MemoryBackend window(kTemplate);
    TestDialog dlg(kTemplate, window);
    EXPECT_EQ(dlg.GetFocusedItem(), std::nullopt);
    // Typing moves the focus to the field, so no separate call is needed before Enter is pressed.
    window.type(30, "ab");
    EXPECT_EQ(dlg.GetFocusedItem(), 30);
    window.pressEnter(dlg);
    EXPECT_EQ(dlg.clicks, 1);
    EXPECT_EQ(dlg.GetFocusedItem(), 30);
    window.leave(dlg, 30);
    EXPECT_EQ(dlg.GetFocusedItem(), std::nullopt);
    window.enable(40, false);
    window.pressEnter(dlg);
    EXPECT_EQ(dlg.clicks, 1);  // a disabled default button takes no Enter
}

TEST(ConsoleBackend, PrintsTheSystemsCauseAfterTheMessage) {
    std::ostringstream out;
    ConsoleBackend console(kTemplate, out, nullptr, ConsoleBackend::QuestionPolicy::AskTerminal);
    TestDialog dlg(kTemplate, console);
    dlg.MessageBox("failed.", "Error", Buttons::Ok, Icon::None, "No space left on device");
    dlg.MessageBox("failed again.", "Error");
    EXPECT_EQ(out.str(), "Error: failed. (No space left on device)\nError: failed again.\n");
}

TEST(ConsoleBackend, WritesCaptionAndTextAndDeclinesQuestionsWithoutATerminal) {
    std::ostringstream out;
    // A temporary file is a valid stream that is not a terminal, so AskTerminal has nobody to ask
    // and the question ends in Cancel, while AcceptAll returns Ok. Both backends use the stream,
    // so it is closed only after the last question.
    std::FILE* notATerminal = std::tmpfile();
    ASSERT_NE(notATerminal, nullptr);
    ConsoleBackend asking(kTemplate, out, notATerminal,
                          ConsoleBackend::QuestionPolicy::AskTerminal);
    EXPECT_EQ(asking.messageBox({"line 1\r\nline 2", "Error", Buttons::Ok, Icon::None}),
              Answer::Ok);
    EXPECT_EQ(asking.messageBox({"overwrite?", "Warning", Buttons::OkCancel, Icon::Question}),
              Answer::Cancel);
    ConsoleBackend accepting(kTemplate, out, notATerminal,
                             ConsoleBackend::QuestionPolicy::AcceptAll);
    EXPECT_EQ(accepting.messageBox({"overwrite?", "Warning", Buttons::OkCancel, Icon::Question}),
              Answer::Ok);
    std::fclose(notATerminal);
    const std::string text = out.str();
    // rfind with position 0 tests only whether the text starts this way; what follows the first
    // question is not fixed here. The expected text also shows CR LF printed as a plain LF.
    EXPECT_EQ(text.rfind("Error: line 1\nline 2\nWarning: overwrite?\n", 0), 0u) << text;
    // Each backend counts its own messages: the question put to the other one is not included,
    // though both write to the same stream.
    EXPECT_EQ(asking.messageCount(), 2);
}

TEST(Utf8, CountsCharactersNotBytes) {
    EXPECT_EQ(text::CharacterCount(""), 0u);
    EXPECT_EQ(text::CharacterCount("abc"), 3u);
    EXPECT_EQ(text::CharacterCount("入力ファイル"), 6u);
    EXPECT_EQ(text::CharacterCount("\xFF\xFE"), 2u);  // invalid bytes, one each
    // Two bytes of a three-byte sequence count as two characters, one for each byte that cannot be
    // decoded.
    EXPECT_EQ(text::CharacterCount("\xE3\x81"), 2u);  // a cut sequence
    EXPECT_EQ(text::CharacterCount("\xF0\x9F\x98\x80"), 1u);
    // Two characters of three bytes each make six bytes. A count beyond the end, as in the next
    // check, gives the whole length.
    EXPECT_EQ(text::PrefixBytes("入力x", 2), 6u);
    EXPECT_EQ(text::PrefixBytes("ab", 5), 2u);
}

TEST(LineEnds, ConvertsBetweenCrLfAndLf) {
    struct Case {
        std::string_view crLf;
        std::string_view lf;
    };
    // Each row is checked in both directions, so only texts that survive the round trip belong
    // here; a lone CR is tested separately below.
    static constexpr Case kCases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\r\nb\r\n", "a\nb\n"},
        {"\r\n\r\n", "\n\n"},
        {"[CBC-MAC]\r\nCBC-MAC:00", "[CBC-MAC]\nCBC-MAC:00"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(text::LfLineEnds(c.crLf), c.lf);
        EXPECT_EQ(text::CrLfLineEnds(c.lf), c.crLf);
    }
    // A CR that starts no pair is text and stays.
    EXPECT_EQ(text::LfLineEnds("a\rb\r"), "a\rb\r");
    // Only the second CR is followed by LF, so only that pair shrinks. The result contains a new
    // CR LF pair, so converting twice is not the same as converting once.
    EXPECT_EQ(text::LfLineEnds("a\r\r\nb"), "a\r\nb");
}

TEST(Utf16, ConvertsBothWaysAndKeepsInvalidBytes) {
    struct Case {
        std::string_view utf8;
        std::u16string_view utf16;
    };
    static constexpr Case kCases[] = {
        {"", u""},
        {"in.bin", u"in.bin"},
        {"入力ファイル.bin", u"入力ファイル.bin"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair
        {"a\xFF", u"a\xDCFF"},                // an invalid byte travels escaped
        {"\xE3\x81", u"\xDCE3\xDC81"},        // so does a cut sequence
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(text::ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(text::FromUtf16(c.utf16), c.utf8);
    }
}

}  // namespace
