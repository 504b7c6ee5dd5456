#include "wxwidgets/forgeinstaller_app.h"

#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dialog/wx/icon_resources.h"
#include "dialog/wx/wx_backend.h"
#include "elevation.h"
#include "forgeinstaller_dlg.h"
#include "installer_dialogs.h"
#include "library_installer.h"
#include "system_folders.h"

std::span<const dialog::PngImage> ForgeinstallerIconImages();

namespace forgeinstaller::wxwidgets {

namespace {

// Swallows the toolkit's own start-up complaints: a failed start is
// reported in one line of ours instead.
class SilentLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

void PrintLine(const std::string& line) {
    std::fprintf(stderr, "Forgeinstaller: %s\n", line.c_str());
}

// Starts wxWidgets on the display, or says in one line why it cannot.
bool StartToolkit(char* programName) {
    wxApp::SetInstance(new CForgeinstallerApp);
    int toolkitArgc = 1;
    char* toolkitArgv[] = {programName, nullptr};
    wxLog* previous = wxLog::SetActiveTarget(new SilentLog);
    const bool started = wxEntryStart(toolkitArgc, toolkitArgv);
    delete wxLog::SetActiveTarget(previous);
    if (!started) {
        const char* display = std::getenv("DISPLAY");
        PrintLine(std::string("cannot open the window: the display '") + (display ? display : "") +
                  "' cannot be reached");
        return false;
    }
    return wxTheApp->CallOnInit();
}

// Points the toolkit at the X authority file from the command line. Run by
// pkexec, the file was named by the user who asked, so root reads only
// that user's own file.
void UseAuthorityFile(const std::string& path) {
    const char* askingUser = std::getenv("PKEXEC_UID");
    if (askingUser == nullptr || geteuid() != 0) {
        setenv("XAUTHORITY", path.c_str(), 1);
        return;
    }
    char* end = nullptr;
    const unsigned long uid = std::strtoul(askingUser, &end, 10);
    const std::optional<std::string> opened =
        *askingUser != '\0' && *end == '\0' ? OpenUsersAuthorityFile(path, static_cast<uid_t>(uid))
                                            : std::nullopt;
    if (opened) {
        setenv("XAUTHORITY", opened->c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
        PrintLine("not reading the X authority file '" + path +
                  "': it is not a regular file of the user who asked");
    }
}

// Runs this program again as root through pkexec, and reports when that
// did not bring up the window.
int RunElevated(char* programName, const std::vector<std::string>& arguments) {
    const DisplayAccess display = DisplayAccessFromEnvironment();
    const std::vector<std::string> command = ElevationCommand(arguments, display);
    // Without an X display to pass on, the window of the elevated program
    // cannot open (pkexec's child cannot use this user's Wayland socket).
    ElevationOutcome outcome = ElevationOutcome::Unavailable;
    if (!command.empty() && !display.display.empty())
        outcome = ElevationOutcomeOf(RunAndWait(command));
    if (outcome == ElevationOutcome::Done) return kExitOk;

    const ElevationReport report = ElevationReportFor(outcome, SudoCommand());
    PrintLine(report.consoleLine);
    if (!StartToolkit(programName)) return kExitFailed;
    dialog::WxBackend window(InstallerDialogTemplate());
    window.messageBox({report.message, "Error", dialog::Buttons::Ok, dialog::Icon::None});
    wxEntryCleanup();
    return kExitFailed;
}

}  // namespace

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
    RegisterInstallerResources();
    return true;
}

int InstallerMain(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const std::optional<InstallerOptions> parsed = ParseInstallerOptions(arguments, error);
    if (!parsed) {
        PrintLine(error);
        std::fputs(InstallerUsage().data(), stderr);
        return kExitUsage;
    }
    if (parsed->help) {
        std::fputs(InstallerUsage().data(), stdout);
        return kExitOk;
    }
    InstallerOptions options = *parsed;
    if (options.display) setenv("DISPLAY", options.display->c_str(), 1);
    if (options.xauthority) UseAuthorityFile(*options.xauthority);
    // A root that is the system's own, however it is spelt, is treated as
    // no root at all: it needs administrator rights and the loader cache.
    if (options.root && isRealRoot(*options.root)) options.root.reset();

    if (!HasDisplay()) {
        PrintLine("cannot open the window: no display (DISPLAY is not set)");
        return kExitNoDisplay;
    }
    if (!options.root && geteuid() != 0) return RunElevated(argv[0], arguments);

    if (!StartToolkit(argv[0])) return kExitNoDisplay;
    RunInstallerDialog(options);
    wxEntryCleanup();
    return kExitOk;
}

}  // namespace forgeinstaller::wxwidgets
