// Driving real dialog windows in tests: wxWidgets started once for the test
// program, user input through wxUIActionSimulator (real X events on the
// virtual display the tests run on), and message boxes and file dialogs
// answered through the dialog layer, so that nothing ever waits for a
// person.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "dialog/wx/wx_backend.h"
#include "dialog_interceptor.h"

namespace guitest {

// Lets the toolkit handle everything that is waiting, for at least ms.
inline void Settle(int ms = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < end);
    wxTheApp->Yield(true);
}

// With GUI_SNAPSHOTS set to a folder, saves what the screen shows there as
// name.png, for a person to look at. A process of its own takes the
// picture: a program's own reading of the screen may show older contents.
inline void Snapshot(const std::string& name) {
    const char* folder = std::getenv("GUI_SNAPSHOTS");
    if (folder == nullptr) return;
    Settle(150);
    const wxString command = wxString(SCREEN_CAPTURE) + " " + folder + "/" + name + ".png";
    wxExecute(command, wxEXEC_SYNC | wxEXEC_NOEVENTS);
}

using dialogtest::Interceptor;

// A person at the dialog: mouse and keyboard through the X server.
class User {
public:
    explicit User(dialog::WxBackend& window) : m_window(window) {}

    void click(int id) {
        wxWindow* control = m_window.control(id);
        ASSERT_NE(control, nullptr) << "no control " << id;
        const wxRect rect = control->GetScreenRect();
        // Radio buttons are clicked on their indicator, others in the middle.
        const wxPoint point = dynamic_cast<wxRadioButton*>(control) != nullptr
                                  ? wxPoint(rect.x + 8, rect.y + rect.height / 2)
                                  : wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
        m_simulator.MouseMove(point);
        Settle(20);
        m_simulator.MouseClick();
        Settle();
    }

    // Clicks into an edit, selects everything and types text over it.
    void typeInto(int id, const std::string& text) {
        click(id);
        m_simulator.Char('a', wxMOD_CONTROL);
        m_simulator.Char(WXK_BACK);
        Settle(20);
        if (!text.empty()) m_simulator.Text(text.c_str());
        Settle();
    }

    void key(int keyCode, int modifiers = wxMOD_NONE) {
        m_simulator.Char(keyCode, modifiers);
        Settle();
    }

private:
    dialog::WxBackend& m_window;
    wxUIActionSimulator m_simulator;
};

// Shows a dialog modelessly on the screen, ready to be driven.
inline void ShowForTest(dialog::WxBackend& window, dialog::Dialog& dlg) {
    window.create(dlg);
    window.window()->Show();
    window.window()->Raise();
    Settle(150);
}

}  // namespace guitest
