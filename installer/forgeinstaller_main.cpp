// Forgeinstaller: installs and removes the Blockforge libraries.
#include "forgeinstaller_app.h"

int main(int argc, char** argv) { return forgeinstaller::InstallerMain(argc, argv); }
