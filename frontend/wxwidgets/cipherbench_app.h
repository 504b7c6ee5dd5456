// The application object of the Cipherbench window program: shows the
// benchmark dialog modally and ends when it closes.
#pragma once

#include <wx/app.h>

namespace cipherbench::wxwidgets {

// Makes the program's icon (resource 128) known to its windows.
void RegisterCipherbenchResources();

class CCipherbenchApp : public wxApp {
public:
    bool OnInit() override;
    // The whole program: the dialog's own modal loop; no message loop
    // follows it.
    int OnRun() override;

    // Shows the dialog; returns its result.
    int InitInstance();
};

}  // namespace cipherbench::wxwidgets
