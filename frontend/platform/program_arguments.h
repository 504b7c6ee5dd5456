// The program's command-line arguments as UTF-8 strings, the program's
// name first. POSIX hands them to main as they are; Windows hands main
// the arguments in the ANSI code page, which cannot hold every name, so
// there they are read anew in UTF-16 from the system and converted.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace platform
