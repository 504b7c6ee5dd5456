// The application object of Forgeinstaller.exe: the installer dialog on the
// Win32 backend of the dialog layer, shown modally; the program ends when
// it closes. Its manifest makes Windows ask for administrator rights before
// it starts.
#pragma once

namespace forgeinstaller::win32 {

class CForgeinstallerApp {
public:
    // Initialises the common controls and shows the dialog. Returns the
    // dialog's result; nothing is saved.
    int InitInstance();
};

}  // namespace forgeinstaller::win32
