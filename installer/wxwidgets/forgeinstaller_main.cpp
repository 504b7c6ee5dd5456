// Forgeinstaller: installs and removes the Blockforge libraries.
#include "wxwidgets/forgeinstaller_app.h"

int main(int argc, char** argv) { return forgeinstaller::wxwidgets::InstallerMain(argc, argv); }
