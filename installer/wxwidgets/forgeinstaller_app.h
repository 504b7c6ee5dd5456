// The Forgeinstaller window program: its start-up around the window
// toolkit. The command line is read first, so that --help and usage errors
// need no display. Without --root the program needs root: started by
// another user it runs itself again through pkexec and reports when that
// does not bring up the window.
#pragma once

#include <wx/app.h>

#include "installer_command_line.h"

namespace forgeinstaller::wxwidgets {

// Makes the program's icon (resource 128) known to its windows.
void RegisterInstallerResources();

// Shows the installer dialog for the given options; returns its result.
int RunInstallerDialog(const InstallerOptions& options);

// The whole program; returns its exit code.
int InstallerMain(int argc, char** argv);

class CForgeinstallerApp : public wxApp {
public:
    bool OnInit() override;
};

}  // namespace forgeinstaller::wxwidgets
