// Windows: a stream is a terminal when its handle is a console's, which is
// when the console accepts GetConsoleMode on it (a file, a pipe and NUL do
// not). The width is that of the console window, not of its buffer.
#include <io.h>
#include <windows.h>

#include "platform/terminal.h"

namespace platform {

namespace {

HANDLE HandleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

int TerminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!GetConsoleScreenBufferInfo(HandleOf(stream), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
