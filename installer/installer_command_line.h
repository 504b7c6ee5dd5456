// The installer's command line, read before any window toolkit starts:
//   Forgeinstaller [--root DIR] [--display DISPLAY] [--xauthority FILE]
//   Forgeinstaller --help
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace forgeinstaller {

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;     // a message said why
inline constexpr int kExitUsage = 2;      // the command line was wrong
inline constexpr int kExitNoDisplay = 3;  // the window could not open

struct InstallerOptions {
    bool help = false;
    std::optional<std::string> root;  // staging root; none: the real root
    // The X display and its authority file for the window. The program
    // passes its own on when it runs itself again through pkexec, which
    // clears the environment.
    std::optional<std::string> display;
    std::optional<std::string> xauthority;
};

// Parses the arguments after the program name. On a usage error returns
// nothing and sets error. --help ends the parsing.
std::optional<InstallerOptions> ParseInstallerOptions(const std::vector<std::string>& arguments,
                                                      std::string& error);

// The text of --help.
std::string_view InstallerUsage();

}  // namespace forgeinstaller
