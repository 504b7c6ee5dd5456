// The application object of Cipherbench.exe: the benchmark dialog on the
// Win32 backend of the dialog layer, shown modally; the program ends when
// it closes.
#pragma once

namespace cipherbench::win32 {

class CCipherbenchApp {
public:
    // Initialises the common controls and shows the dialog. Returns the
    // dialog's result; no message loop follows it and nothing is saved.
    int InitInstance();
};

}  // namespace cipherbench::win32
