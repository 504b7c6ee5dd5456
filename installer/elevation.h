// Running the installer again with administrator rights through pkexec,
// and what to tell the user when that does not bring up the window.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace forgeinstaller {

// The X display a window of this user opens on, as pkexec's child needs it:
// pkexec clears the environment, so the display and its authority file are
// passed on as options.
struct DisplayAccess {
    std::string display;     // empty: none
    std::string xauthority;  // empty: none known
};

// DISPLAY, and XAUTHORITY or else ~/.Xauthority where it exists.
DisplayAccess DisplayAccessFromEnvironment();

// The command that runs this program again with administrator rights:
// pkexec by absolute path, then this executable by its own absolute path,
// the same arguments and the display options; no shell. Empty when pkexec
// is not available.
std::vector<std::string> ElevationCommand(const std::vector<std::string>& arguments,
                                          const DisplayAccess& display);

// Run as root for another user (pkexec's child), the X authority file that
// user named is read only when it is that user's own regular file. It is
// opened here, without following a link, and stays open: the returned
// name (/proc/self/fd/N) is what the toolkit reads, so nothing put in its
// place later is. Nothing when the file does not qualify.
std::optional<std::string> OpenUsersAuthorityFile(const std::string& path, uid_t user);

// How a run through pkexec ended, from its wait status.
enum class ElevationOutcome {
    Done,           // the program ran and ended normally
    Dismissed,      // the user dismissed the authentication dialog
    NotAuthorised,  // authentication failed, was refused, or no agent could ask
    NoWindow,       // authorised, but the window could not open as root
    Failed,         // the elevated program failed or died
    Unavailable,    // pkexec is missing, or there is no X display to pass on
};
ElevationOutcome ElevationOutcomeOf(int waitStatus);

// What to tell the user about an outcome other than Done: the message box
// text and one line for the terminal. sudoCommand is the command line that
// works instead.
struct ElevationReport {
    std::string message;
    std::string consoleLine;
};
ElevationReport ElevationReportFor(ElevationOutcome outcome, const std::string& sudoCommand);

// "sudo" and this executable's absolute path: the command to suggest.
std::string SudoCommand();
// The same for a given executable, quoted for a shell where it needs to be.
std::string SudoCommandFor(const std::string& executable);

// Runs command (its first word an absolute path) and waits for it. Returns
// the wait status, or -1 when it could not start.
int RunAndWait(const std::vector<std::string>& command);

}  // namespace forgeinstaller
