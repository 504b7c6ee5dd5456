#include <windows.h>

#include <cstdlib>

#include "platform/console_output.h"

namespace platform {

namespace {

// What the console had before the program changed it, put back at exit.
UINT g_previousCodePage = 0;
struct SavedMode {
    DWORD handle;
    DWORD mode;
    bool changed;
};
SavedMode g_modes[] = {{STD_OUTPUT_HANDLE, 0, false}, {STD_ERROR_HANDLE, 0, false}};

void Restore() {
    if (g_previousCodePage != 0) SetConsoleOutputCP(g_previousCodePage);
    for (const SavedMode& saved : g_modes)
        if (saved.changed) SetConsoleMode(GetStdHandle(saved.handle), saved.mode);
}

}  // namespace

void UseUtf8ConsoleOutput() {
    bool changed = false;
    // Only a console's handles take a mode; files and pipes are left alone.
    for (SavedMode& saved : g_modes) {
        HANDLE handle = GetStdHandle(saved.handle);
        if (!GetConsoleMode(handle, &saved.mode)) continue;
        if ((saved.mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
            SetConsoleMode(handle, saved.mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING))
            saved.changed = changed = true;
    }
    const UINT codePage = GetConsoleOutputCP();  // 0 without a console
    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        g_previousCodePage = codePage;
        changed = true;
    }
    if (changed) std::atexit(&Restore);
}

}  // namespace platform
