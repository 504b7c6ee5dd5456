#include "forgeinstaller_app.h"

#include <unistd.h>

#include <cstdio>
#include <span>

#include "dialog/wx/icon_resources.h"
#include "dialog/wx/wx_backend.h"
#include "forgeinstaller_dlg.h"
#include "installer_dialogs.h"
#include "library_installer.h"
#include "system_folders.h"

std::span<const dialog::PngImage> ForgeinstallerIconImages();

namespace forgeinstaller {

namespace {

constexpr const char kPkexec[] = "/usr/bin/pkexec";
constexpr const char kNeedsAdministrator[] =
    "管理者権限が必要です。管理者（root）として起動してください。";

constexpr const char kUsage[] =
    "Usage: Forgeinstaller [--root DIR]\n"
    "Installs the Blockforge libraries into the system's library folders, or\n"
    "removes them. --root DIR works below DIR instead of / (no administrator\n"
    "rights needed there).\n";

}  // namespace

std::optional<InstallerOptions> ParseInstallerOptions(const std::vector<std::string>& arguments,
                                                      std::string& error) {
    InstallerOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--root") {
            if (i + 1 == arguments.size()) {
                error = "option '--root' needs a folder";
                return std::nullopt;
            }
            options.root = arguments[++i];
        } else if (argument.starts_with("--root=")) {
            options.root = argument.substr(7);
        } else {
            error = "unexpected argument '" + argument + "'";
            return std::nullopt;
        }
        if (options.root->empty()) {
            error = "option '--root' needs a folder";
            return std::nullopt;
        }
    }
    return options;
}

std::vector<std::string> ElevationCommand(const std::vector<std::string>& arguments) {
    const std::string self = programPath();
    if (self.empty() || access(kPkexec, X_OK) != 0) return {};
    std::vector<std::string> command = {kPkexec, self};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

void RegisterInstallerResources() {
    dialog::RegisterIconResource(kAppIconId, ForgeinstallerIconImages());
}

int RunInstallerDialog(const InstallerOptions& options) {
    const std::string root = options.root.value_or("/");
    // The loader cache belongs to the real root alone.
    LibraryInstaller installer(knownSystemFolders(root), programFolder(), isRealRoot(root));
    dialog::WxBackend window(InstallerDialogTemplate());
    CForgeinstallerDlg dlg(window, std::move(installer));
    return dlg.DoModal();
}

bool CForgeinstallerApp::OnInit() {
    SetAppName("Forgeinstaller");
    SetAppDisplayName("Forgeinstaller");
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i].utf8_str().data());
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return false;
    }
    std::string error;
    const std::optional<InstallerOptions> options = ParseInstallerOptions(arguments, error);
    if (!options) {
        std::fprintf(stderr, "Forgeinstaller: %s\n%s", error.c_str(), kUsage);
        m_exitCode = 2;
        return true;  // OnRun ends with the exit code
    }
    m_options = *options;
    RegisterInstallerResources();
    return true;
}

int CForgeinstallerApp::OnRun() {
    if (m_exitCode != 0) return m_exitCode;
    if (!m_options.root && geteuid() != 0) {
        // The system folders need root: ask for it through pkexec, which
        // replaces this process; only if that cannot start, say so.
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i].utf8_str().data());
        const std::vector<std::string> command = ElevationCommand(arguments);
        if (!command.empty()) {
            std::vector<char*> execArguments;
            for (const std::string& word : command)
                execArguments.push_back(const_cast<char*>(word.c_str()));
            execArguments.push_back(nullptr);
            execv(execArguments[0], execArguments.data());
        }
        dialog::WxBackend window(InstallerDialogTemplate());
        window.messageBox({kNeedsAdministrator, "Error", dialog::Buttons::Ok, dialog::Icon::None});
        return 1;
    }
    RunInstallerDialog(m_options);
    return 0;
}

}  // namespace forgeinstaller
