#include "installer_command_line.h"

namespace forgeinstaller {

namespace {

constexpr std::string_view kUsage =
    "Usage: Forgeinstaller [--root DIR] [--display DISPLAY] [--xauthority FILE]\n"
    "Installs the Blockforge libraries into the system's library folders, or\n"
    "removes them, in a window. The libraries come from lib/ beside the program.\n"
    "\n"
    "  --root DIR          work below DIR instead of / (no administrator rights\n"
    "                      needed there); a DIR that is / itself is the system\n"
    "  --display DISPLAY   the X display of the window (default: $DISPLAY)\n"
    "  --xauthority FILE   its authority file (default: $XAUTHORITY)\n"
    "  -h, --help          show this text\n"
    "\n"
    "For the system's folders the program needs root; started by another user\n"
    "it asks for administrator rights through pkexec. Where that cannot show\n"
    "the window, start it with sudo.\n"
    "\n"
    "Exit status: 0 done, 1 failed (a message says why), 2 wrong command line,\n"
    "3 the window could not open.\n";

// The options that take a value, as "--name value" or "--name=value".
struct ValueOption {
    std::string_view name;
    std::optional<std::string> InstallerOptions::*member;
};
constexpr ValueOption kValueOptions[] = {
    {"--root", &InstallerOptions::root},
    {"--display", &InstallerOptions::display},
    {"--xauthority", &InstallerOptions::xauthority},
};

}  // namespace

std::string_view InstallerUsage() { return kUsage; }

std::optional<InstallerOptions> ParseInstallerOptions(const std::vector<std::string>& arguments,
                                                      std::string& error) {
    InstallerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        }
        const ValueOption* option = nullptr;
        std::optional<std::string> value;
        for (const ValueOption& candidate : kValueOptions) {
            if (argument == candidate.name) {
                option = &candidate;
                if (i + 1 < arguments.size()) value = arguments[++i];
            } else if (argument.starts_with(candidate.name) &&
                       argument.size() > candidate.name.size() &&
                       argument[candidate.name.size()] == '=') {
                option = &candidate;
                value = argument.substr(candidate.name.size() + 1);
            }
            if (option) break;
        }
        if (!option) {
            error = "unexpected argument '" + argument + "'";
            return std::nullopt;
        }
        if (!value || value->empty()) {
            error = "option '" + std::string(option->name) + "' needs a value";
            return std::nullopt;
        }
        options.*(option->member) = std::move(*value);
    }
    return options;
}

}  // namespace forgeinstaller
