// Cipherbench.exe: the benchmark dialog program.
#include <windows.h>

#include "win32/cipherbench_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    cipherbench::win32::CCipherbenchApp app;
    app.InitInstance();
    return 0;
}
