// Windows: the command line in UTF-16, split by the system's own rules
// (quotes and backslashes as every program's C run time splits them).
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include "platform/program_arguments.h"
#include "text/wide_text.h"

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(text::Narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace platform
