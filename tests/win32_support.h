// Driving real Win32 dialog windows in tests, in the test's own process
// under wine: the thread's messages handled as a modeless dialog's loop
// does, a person's clicks and keys as the messages they produce, and the
// dialogs a body shows modally found as they appear. Message boxes and file
// dialogs are answered through the dialog layer (dialog_interceptor.h).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog/win32/win32_backend.h"
#include "dialog_interceptor.h"
#include "text/wide_text.h"

namespace win32test {

using dialogtest::Interceptor;

// Handles what waits in the thread's queue, as a modeless dialog's message
// loop does (keys go through the dialog manager).
inline void Pump(HWND dialog) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog != nullptr && IsDialogMessageW(dialog, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A person at the dialog: the messages of mouse clicks and keys.
class User {
public:
    explicit User(dialog::Win32Backend& window) : m_window(window) {}

    // A click with the left mouse button: a button presses itself, an edit
    // takes the focus. A disabled control takes no click.
    void click(int id) {
        HWND control = m_window.control(id);
        ASSERT_NE(control, nullptr) << id;
        ASSERT_TRUE(IsWindowEnabled(control)) << "control " << id << " is disabled";
        wchar_t className[32] = {};
        GetClassNameW(control, className, 32);
        if (_wcsicmp(className, L"Button") == 0) {
            SendMessageW(control, BM_CLICK, 0, 0);
        } else {
            SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        }
        Pump(m_window.window());
    }
    // Clicks into an edit, selects everything and types text over it.
    void typeInto(int id, const std::string& typed) {
        click(id);
        HWND edit = m_window.control(id);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_CHAR, VK_BACK, 0);
        for (wchar_t c : text::Wide(typed)) SendMessageW(edit, WM_CHAR, c, 0);
        Pump(m_window.window());
    }
    // A key pressed where the focus is.
    void key(UINT virtualKey) {
        HWND target = GetFocus() != nullptr ? GetFocus() : m_window.window();
        PostMessageW(target, WM_KEYDOWN, virtualKey, 1);
        PostMessageW(target, WM_KEYUP, virtualKey, 0xC0000001);
        Pump(m_window.window());
    }

private:
    dialog::Win32Backend& m_window;
};

// Calls `action` with each dialog window of this thread but `known` that
// is shown while `body` runs (a timer looks for them), for the dialogs that
// the body shows modally.
class ModalWatcher {
public:
    using Action = std::function<void(HWND)>;

    static std::vector<std::wstring> Run(HWND known, Action action,
                                         const std::function<void()>& body) {
        Current() = {std::move(action), {}, {known}};
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ModalWatcher::OnTimer);
        body();
        KillTimer(nullptr, timer);
        return Current().captions;
    }

private:
    struct State {
        Action action;
        std::vector<std::wstring> captions;
        std::vector<HWND> seen;
    };
    static State& Current() {
        static State state;
        return state;
    }
    static BOOL CALLBACK Visit(HWND window, LPARAM) {
        State& state = Current();
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        if (!IsWindowVisible(window) || std::wstring(className) != L"#32770") return TRUE;
        for (HWND seen : state.seen)
            if (seen == window) return TRUE;
        state.seen.push_back(window);
        wchar_t caption[256] = {};
        GetWindowTextW(window, caption, 256);
        state.captions.emplace_back(caption);
        state.action(window);
        return TRUE;
    }
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
        EnumThreadWindows(GetCurrentThreadId(), &ModalWatcher::Visit, 0);
    }
};

}  // namespace win32test
