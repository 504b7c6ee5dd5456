// The Cipherbench dialog on the Win32 backend, in this process, driven
// with the messages that mouse clicks and keys produce: the window built
// from the template, the enabling rules, the checks of the hexadecimal
// fields and where they leave the focus, runs through "実行", the keys,
// the file dialogs' requests, the About entry of the system menu, and the
// resources of Cipherbench.exe.
#include <gtest/gtest.h>
#include <windows.h>
// The common dialogs' header needs the types of windows.h.
#include <commdlg.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "blockforge.h"
#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/win32/in_memory_template.h"
#include "dialog/win32/win32_backend.h"
#include "dialog_templates.h"
#include "enabling_rules.h"
#include "text/wide_text.h"
#include "win32_support.h"

namespace {

namespace fs = std::filesystem;
using namespace cipherbench;
using win32test::Interceptor;
using win32test::ModalWatcher;
using win32test::Pump;

constexpr const char* kInvalidHex = "設定データが不正です。(0-9,A-F)";
constexpr const char* kNoInput = "入力ファイルを指定してください。";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

class CipherbenchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<dialog::Win32Backend>(MainDialogTemplate());
        dlg_ = std::make_unique<CCipherbenchDlg>(*window_);
        window_->create(*dlg_);
        ASSERT_NE(window_->window(), nullptr);
        user_ = std::make_unique<win32test::User>(*window_);
        ShowWindow(window_->window(), SW_SHOW);
        SetForegroundWindow(window_->window());
        Pump(window_->window());
        folder_ = fs::temp_directory_path() /
                  (L"cipherbench-dialog-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        window_.reset();  // destroys the window first: it calls the dialog
        dlg_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    HWND item(int id) const { return GetDlgItem(window_->window(), id); }
    bool enabled(int id) const { return window_->isEnabled(id); }
    std::string text(int id) const { return window_->windowText(id); }
    std::optional<int> focus() const { return window_->focusedControl(); }
    void pump() { Pump(window_->window()); }

    void click(int id) { user_->click(id); }
    void typeInto(int id, const std::string& typed) { user_->typeInto(id, typed); }
    void key(UINT virtualKey) { user_->key(virtualKey); }

    fs::path makeFile(const wchar_t* name, std::size_t size) {
        const fs::path path = folder_ / name;
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 7 + 3));
        return path;
    }

    Interceptor interceptor_;
    std::unique_ptr<dialog::Win32Backend> window_;
    std::unique_ptr<CCipherbenchDlg> dlg_;
    std::unique_ptr<win32test::User> user_;
    fs::path folder_;
};

TEST_F(CipherbenchDialogTest, WindowIsBuiltFromTheTemplate) {
    const dialog::DialogTemplate& tmpl = MainDialogTemplate();
    HWND dialog = window_->window();
    EXPECT_EQ(text(0), "Cipherbench");
    const LONG style = GetWindowLongW(dialog, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);  // not resizable
    EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    // The template's face and size.
    LOGFONTW font = {};
    ASSERT_TRUE(GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)),
                           sizeof font, &font));
    EXPECT_EQ(std::wstring(font.lfFaceName), L"ＭＳ ゴシック");
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(font.lfHeight, -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
    // The client area in dialog units.
    RECT size = {0, 0, tmpl.width, tmpl.height};
    MapDialogRect(dialog, &size);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // Every control in tab order (the order of the child windows), of the
    // system's class, at its place, with its text and style.
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const dialog::ControlSpec& controlSpec : tmpl.controls) {
        SCOPED_TRACE(std::string(controlSpec.text) + " " + std::to_string(controlSpec.id));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), controlSpec.id == dialog::kStaticId
                                           ? static_cast<int>(static_cast<WORD>(-1))
                                           : controlSpec.id);
        wchar_t className[32] = {};
        GetClassNameW(child, className, 32);
        const wchar_t* expectedClass = controlSpec.kind == dialog::ControlKind::Edit    ? L"Edit"
                                       : controlSpec.kind == dialog::ControlKind::Label ? L"Static"
                                                                                        : L"Button";
        EXPECT_EQ(_wcsicmp(className, expectedClass), 0);
        // The state bits change as the dialog runs; an edit's border becomes
        // the sunken edge of current dialogs.
        const DWORD changing = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_BORDER | 0xFFFF;
        const DWORD style = static_cast<DWORD>(GetWindowLongW(child, GWL_STYLE));
        EXPECT_EQ(style & ~changing, dialog::ControlWindowStyle(controlSpec) & ~changing);
        EXPECT_EQ(style & 0xFFFF, dialog::ControlWindowStyle(controlSpec) & 0xFFFF);
        if (controlSpec.kind == dialog::ControlKind::Edit) {
            EXPECT_TRUE((style & WS_BORDER) ||
                        (GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE));
        }
        // Position and size, each converted from dialog units on its own.
        RECT expected = {controlSpec.rect.x, controlSpec.rect.y, controlSpec.rect.width,
                         controlSpec.rect.height};
        MapDialogRect(dialog, &expected);
        RECT actual;
        GetWindowRect(child, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.right);
        EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
        if (controlSpec.kind != dialog::ControlKind::Edit) {
            wchar_t label[128] = {};
            GetWindowTextW(child, label, 128);
            EXPECT_EQ(text::Narrow(label), controlSpec.text);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    // The run button is the default button; the result box shows lines.
    EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(ctl::kRun, DC_HASDEFID));
    EXPECT_EQ(GetWindowLongW(item(ctl::kRun), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLongW(item(ctl::kResult), GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(GetWindowLongW(item(ctl::kResult), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(CipherbenchDialogTest, StartsWithDefaultsTheInitialRulesAndTheAboutEntry) {
    for (int id :
         {ctl::kAes, ctl::kSingleThread, ctl::kCbcEncrypt, ctl::kKey128, ctl::kProcessingAuto})
        EXPECT_TRUE(window_->isChecked(id)) << id;
    EXPECT_EQ(text(ctl::kKeyText1), "A7F3C10E5B92D84F6E0A3B7C2D9158E4");
    EXPECT_EQ(text(ctl::kKeyText2), "C4E8B0A6D2F71359");
    EXPECT_EQ(text(ctl::kCbcIv), "5D0B9E2A7C4F8136E3A0D5B8F2C6974E");
    EXPECT_EQ(text(ctl::kCtrIvec), "B3D1F9E7A5C20846");
    EXPECT_EQ(text(ctl::kCtrNonce), "E2C0A8F4");
    EXPECT_EQ(text(ctl::kInputPath), "");
    EXPECT_EQ(text(ctl::kResult), "");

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
        {ctl::kProcessingAesNi, enabling::HasAesNi()},
        {ctl::kResult, false},
        {ctl::kInputPath, true},
        {ctl::kBrowseInput, true},
        {ctl::kOutputPath, true},
        {ctl::kBrowseOutput, true},
    };
    for (const auto& [id, on] : expected) EXPECT_EQ(enabled(id), on) << id;
    // The initial focus: the first control that takes it.
    EXPECT_EQ(focus(), ctl::kAes);

    // A separator, then the About entry, at the end of the system menu.
    HMENU menu = GetSystemMenu(window_->window(), FALSE);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(kAboutCommand));
    wchar_t entry[128] = {};
    GetMenuStringW(menu, count - 1, entry, 128, MF_BYPOSITION);
    EXPECT_EQ(text::Narrow(entry), kAboutMenuText);
    EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);
}

// The rules, clicked in order on one dialog; then the selection of what
// they disable stays.
TEST_F(CipherbenchDialogTest, EnablingRulesFollowTheClicks) {
    const auto clickOn = [&](int id) { click(id); };
    const auto isEnabled = [&](int id) { return enabled(id); };
    const auto isChecked = [&](int id) { return window_->isChecked(id); };
    enabling::ExpectRulesFollowTheClicks(clickOn, isEnabled, isChecked);
    enabling::ExpectRulesKeepTheSelectionOfWhatTheyDisable(clickOn, isEnabled, isChecked);
}

TEST_F(CipherbenchDialogTest, InvalidHexTextIsReportedAndTheFocusReturns) {
    typeInto(ctl::kKeyText1, "12G4");
    ASSERT_EQ(text(ctl::kKeyText1), "12G4");
    click(ctl::kCbcIv);  // leaves the key field
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0], (dialog::MessageBoxRequest{kInvalidHex, "Error"}));
    EXPECT_EQ(focus(), ctl::kKeyText1);
    EXPECT_EQ(text(ctl::kKeyText1), "12G4");  // left as typed

    // Leaving it again with Tab reports it again.
    key(VK_TAB);
    EXPECT_EQ(interceptor_.messages.size(), 2u);
    EXPECT_EQ(focus(), ctl::kKeyText1);

    // Leaving it for the run button: the check reports the field, and the
    // click that moved the focus starts no run.
    click(ctl::kRun);
    ASSERT_EQ(interceptor_.messages.size(), 3u);
    EXPECT_EQ(interceptor_.messages[2].text, kInvalidHex);
    EXPECT_EQ(focus(), ctl::kKeyText1);

    // Enter in the field: the same check, no run.
    key(VK_RETURN);
    ASSERT_EQ(interceptor_.messages.size(), 4u);
    EXPECT_EQ(interceptor_.messages[3].text, kInvalidHex);
}

TEST_F(CipherbenchDialogTest, ShortHexTextIsPaddedOnTheLeftWhenLeft) {
    typeInto(ctl::kCbcIv, "abc");
    click(ctl::kInputPath);
    EXPECT_EQ(text(ctl::kCbcIv), "00000000000000000000000000000abc");
    typeInto(ctl::kKeyText1, "");
    key(VK_TAB);
    EXPECT_EQ(text(ctl::kKeyText1), std::string(32, '0'));
    EXPECT_TRUE(interceptor_.messages.empty());
}

TEST_F(CipherbenchDialogTest, TabMovesInTemplateOrderPastDisabledControls) {
    click(ctl::kKeyText1);
    for (int id : {ctl::kCbcIv, ctl::kInputPath, ctl::kBrowseInput, ctl::kOutputPath,
                   ctl::kBrowseOutput, ctl::kRun, ctl::kQuit}) {
        key(VK_TAB);
        EXPECT_EQ(focus(), id);
    }
}

TEST_F(CipherbenchDialogTest, TypingStopsAtTheFieldLength) {
    click(ctl::kCtr);
    typeInto(ctl::kCtrNonce, "0123456789AB");
    EXPECT_EQ(text(ctl::kCtrNonce), "01234567");
}

TEST_F(CipherbenchDialogTest, RunThroughTheRunButtonFillsTheResultBox) {
    const fs::path input = makeFile(L"入力.bin", 4096);
    const fs::path output = folder_ / L"出力.bin";
    interceptor_.pickedFiles = {text::Narrow(input.wstring()), text::Narrow(output.wstring())};
    click(ctl::kBrowseInput);
    click(ctl::kBrowseOutput);
    EXPECT_EQ(text::Wide(text(ctl::kInputPath)), input.wstring());
    EXPECT_EQ(text::Wide(text(ctl::kOutputPath)), output.wstring());

    click(ctl::kRun);
    EXPECT_TRUE(interceptor_.messages.empty());
    const std::vector<std::string> lines = Lines(text(ctl::kResult));
    ASSERT_EQ(lines.size(), 4u) << text(ctl::kResult);
    EXPECT_EQ(lines[0], "[CBC暗号化]");
    EXPECT_TRUE(lines[1].starts_with("実行時間:") && lines[1].ends_with("[s]")) << lines[1];
    EXPECT_TRUE((lines[2].starts_with("変換レート:") && lines[2].ends_with("[Mbps]")) ||
                lines[2] == "計測出来ません!")
        << lines[2];
    EXPECT_EQ(lines[3], "※ファイルアクセスは含みません。");
    EXPECT_EQ(fs::file_size(output), 4096u);
}

TEST_F(CipherbenchDialogTest, FileDialogsAskWithTheirTitlesFlagsAndFilter) {
    interceptor_.pickedFiles = {std::string("C:\\chosen.bin"), std::nullopt, std::nullopt};
    click(ctl::kBrowseInput);
    click(ctl::kBrowseInput);  // cancelled: the name stays
    click(ctl::kBrowseOutput);
    EXPECT_EQ(text(ctl::kInputPath), "C:\\chosen.bin");
    EXPECT_EQ(text(ctl::kOutputPath), "");
    ASSERT_EQ(interceptor_.pickerRequests.size(), 3u);
    const dialog::FilePickerRequest& open = interceptor_.pickerRequests[0];
    const dialog::FilePickerRequest& save = interceptor_.pickerRequests[2];
    EXPECT_EQ(open.kind, dialog::FilePickerKind::Open);
    EXPECT_EQ(open.title, "Select an input file");
    EXPECT_EQ(dialog::FileDialogFlags(open),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN));
    EXPECT_EQ(save.kind, dialog::FilePickerKind::Save);
    EXPECT_EQ(save.title, "Select an output file");
    EXPECT_EQ(dialog::FileDialogFlags(save),
              static_cast<DWORD>(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
    const std::wstring filter(L"All Files (*.*)\0*.*\0\0", 21);
    EXPECT_EQ(dialog::FileDialogFilter(open), filter);
    EXPECT_EQ(dialog::FileDialogFilter(save), filter);
}

TEST_F(CipherbenchDialogTest, EnterInAFieldOrOnARadioButtonRunsAndEscapeCancels) {
    click(ctl::kKeyText1);
    key(VK_RETURN);
    ASSERT_EQ(interceptor_.messages.size(), 1u);
    EXPECT_EQ(interceptor_.messages[0], (dialog::MessageBoxRequest{kNoInput, "Error"}));
    click(ctl::kCamellia);
    key(VK_RETURN);
    EXPECT_EQ(interceptor_.messages.size(), 2u);
    EXPECT_FALSE(window_->endedWith().has_value());
    key(VK_ESCAPE);
    EXPECT_EQ(window_->endedWith(), dialog::kIdCancel);
}

// Escape ends the dialog at once: the field that loses the focus as the
// window goes is not checked any more.
TEST_F(CipherbenchDialogTest, EscapeInABadFieldEndsWithoutItsCheck) {
    typeInto(ctl::kKeyText1, "12G4");
    key(VK_ESCAPE);
    EXPECT_EQ(window_->endedWith(), dialog::kIdCancel);
    EXPECT_FALSE(IsWindowVisible(window_->window()));
    EXPECT_TRUE(interceptor_.messages.empty());
}

TEST_F(CipherbenchDialogTest, TheAboutEntryShowsTheAboutBoxOwnedByTheDialog) {
    std::vector<HWND> owners;
    std::wstring face;
    const std::vector<std::wstring> captions = ModalWatcher::Run(
        window_->window(),
        [&](HWND about) {
            owners.push_back(GetWindow(about, GW_OWNER));
            LOGFONTW font = {};
            GetObjectW(reinterpret_cast<HFONT>(SendMessageW(about, WM_GETFONT, 0, 0)), sizeof font,
                       &font);
            face = font.lfFaceName;
            SendMessageW(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(about, IDOK)));
        },
        [&] {
            // The low four bits of a system command are the system's own.
            SendMessageW(window_->window(), WM_SYSCOMMAND, kAboutCommand | 0x3, 0);
        });
    ASSERT_EQ(captions.size(), 1u);
    EXPECT_EQ(text::Narrow(captions[0]), "バージョン情報 Cipherbench");
    EXPECT_EQ(owners[0], window_->window());
    EXPECT_EQ(face, L"MS UI Gothic");
    EXPECT_FALSE(window_->endedWith().has_value());
}

// The program's own start: the dialog shown modally ends with its buttons.
TEST(CipherbenchModalTest, QuitEndsWithOkAndEscapeWithCancel) {
    Interceptor interceptor;
    for (const auto& [press, expected] :
         {std::pair{0, dialog::kIdOk}, std::pair{1, dialog::kIdCancel}}) {
        dialog::Win32Backend window(MainDialogTemplate());
        CCipherbenchDlg dlg(window);
        int result = 0;
        ModalWatcher::Run(
            nullptr,
            [press = press](HWND shown) {
                if (press == 0) {
                    SendMessageW(GetDlgItem(shown, ctl::kQuit), BM_CLICK, 0, 0);
                } else {
                    HWND focus = GetFocus();
                    PostMessageW(focus != nullptr ? focus : shown, WM_KEYDOWN, VK_ESCAPE, 1);
                }
            },
            [&] { result = dlg.DoModal(); });
        EXPECT_EQ(result, expected);
    }
}

// Cipherbench.exe carries its manifest, its icon and the About entry text.
TEST(CipherbenchResources, ManifestIconAndAboutEntryText) {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const fs::path program = fs::path(self).parent_path() / L"Cipherbench.exe";
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << program.string();

    HRSRC manifestResource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifestResource, nullptr);
    const char* manifestBytes =
        static_cast<const char*>(LockResource(LoadResource(module, manifestResource)));
    const std::string manifest(manifestBytes, SizeofResource(module, manifestResource));
    for (const char* part : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", "<dpiAware", ">true</dpiAware>"})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;

    // Icon group 128: every size, each image a PNG.
    HRSRC groupResource = FindResourceW(module, MAKEINTRESOURCEW(kAppIconId), RT_GROUP_ICON);
    ASSERT_NE(groupResource, nullptr);
    const auto* group =
        static_cast<const std::uint8_t*>(LockResource(LoadResource(module, groupResource)));
    const std::uint16_t count = static_cast<std::uint16_t>(group[4] | (group[5] << 8));
    EXPECT_EQ(count, 7);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = group + 6 + 14 * i;
        const int id = entry[12] | (entry[13] << 8);
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
        ASSERT_NE(image, nullptr) << id;
        const auto* bytes =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(module, image)));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
        EXPECT_EQ(entry[8] | (entry[9] << 8) | (entry[10] << 16) | (entry[11] << 24),
                  static_cast<int>(SizeofResource(module, image)));
    }

    wchar_t aboutText[128] = {};
    ASSERT_GT(LoadStringW(module, kAboutMenuStringId, aboutText, 128), 0);
    EXPECT_EQ(text::Narrow(aboutText), kAboutMenuText);
    FreeLibrary(module);
}

}  // namespace
