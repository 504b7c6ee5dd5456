// Forgeinstaller.exe: installs and removes the Blockforge DLLs.
#include <windows.h>

#include "win32/forgeinstaller_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    forgeinstaller::win32::CForgeinstallerApp app;
    app.InitInstance();
    return 0;
}
