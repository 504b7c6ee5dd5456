/*
 * Restarts the program as root through pkexec and turns the result into messages for the user.
 * ElevationCommand builds the command line with the display access found in the environment,
 * RunAndWait runs it and returns a wait status, ElevationOutcomeOf classifies that status, and
 * ElevationReportFor words it. Where pkexec does not help, most reports offer a sudo command
 * instead. The started process can use OpenUsersAuthorityFile to open the X authority file of a
 * given user.
 */
#include "elevation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "installer_command_line.h"
#include "system_folders.h"

extern char** environ;

namespace forgeinstaller {

namespace {

constexpr const char kPkexec[] = "/usr/bin/pkexec";

// pkexec's own exit codes, before it starts the program.
constexpr int kPkexecDismissed = 126;
// These two codes reach the parent through the same exit status as the program's own, so the
// installer's exit codes must stay clear of 126 and 127.
constexpr int kPkexecNotAuthorised = 127;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

DisplayAccess DisplayAccessFromEnvironment() {
    DisplayAccess access{Environment("DISPLAY"), Environment("XAUTHORITY")};
    if (access.xauthority.empty()) {
        // X clients read ~/.Xauthority by default; the root child would read
        // root's, so this user's is named explicitly.
        const std::string home = Environment("HOME");
        if (!home.empty() && IsRegularFile(home + "/.Xauthority"))
            access.xauthority = home + "/.Xauthority";
    }
    return access;
}

// An empty result means that elevation cannot be tried. Callers have to check for it to report
// Unavailable: RunAndWait would turn it into -1, which ElevationOutcomeOf classifies as Failed.
std::vector<std::string> ElevationCommand(const std::vector<std::string>& arguments,
                                          const DisplayAccess& display) {
    const std::string self = programPath();
    if (self.empty() || access(kPkexec, X_OK) != 0) return {};
    std::vector<std::string> command = {kPkexec, self};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Given last, so that they override any the user gave.
    if (!display.display.empty()) command.push_back("--display=" + display.display);
    if (!display.xauthority.empty()) command.push_back("--xauthority=" + display.xauthority);
    return command;
}

std::optional<std::string> OpenUsersAuthorityFile(const std::string& path, uid_t user) {
    // O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
    // from hanging on a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info;
    // Checked on the descriptor, not the path, so the file examined is the one read later even if
    // the path is replaced meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user) {
        close(fd);
        return std::nullopt;
    }
    // The returned path works only in this process and while the descriptor stays open; O_CLOEXEC
    // closes it on exec.
    return "/proc/self/fd/" + std::to_string(fd);  // kept open for the toolkit
}

ElevationOutcome ElevationOutcomeOf(int waitStatus) {
    // Covers RunAndWait's -1 and a child ended by a signal, neither of which has an exit code.
    if (waitStatus < 0 || !WIFEXITED(waitStatus)) return ElevationOutcome::Failed;
    switch (WEXITSTATUS(waitStatus)) {
        case kExitOk:
            return ElevationOutcome::Done;
        case kPkexecDismissed:
            return ElevationOutcome::Dismissed;
        case kPkexecNotAuthorised:
            return ElevationOutcome::NotAuthorised;
        case kExitNoDisplay:
            return ElevationOutcome::NoWindow;
        default:
            return ElevationOutcome::Failed;
    }
}

// Each report pairs a Japanese text with an English one; Done gives an empty report. Dismissed
// leaves out the sudo command, since the user chose to cancel.
ElevationReport ElevationReportFor(ElevationOutcome outcome, const std::string& sudoCommand) {
    const std::string instead = "端末から「" + sudoCommand + "」で起動してください。";
    switch (outcome) {
        case ElevationOutcome::Done:
            return {};
        case ElevationOutcome::Dismissed:
            return {
                "認証が取り消されました。管理者権限がないため、インストールもアンイン"
                "ストールもできません。",
                "authentication was dismissed; nothing was changed"};
        case ElevationOutcome::NotAuthorised:
            return {
                "管理者権限を得られませんでした（認証の失敗、または許可がありません）。" + instead,
                "administrator rights were not granted through pkexec; start it with: " +
                    sudoCommand};
        case ElevationOutcome::NoWindow:
            return {"管理者権限ではウィンドウを開けませんでした（pkexec）。" + instead,
                    "the window cannot open with administrator rights through pkexec; start it "
                    "with: " +
                        sudoCommand};
        case ElevationOutcome::Unavailable:
            return {"管理者権限が必要です。" + instead,
                    "administrator rights are needed and pkexec cannot give them here; start it "
                    "with: " +
                        sudoCommand};
        case ElevationOutcome::Failed:
            break;
    }
    return {"管理者権限での起動に失敗しました。" + instead,
            "the program failed when run through pkexec; start it with: " + sudoCommand};
}

std::string SudoCommandFor(const std::string& executable) {
    if (executable.empty()) return "sudo Forgeinstaller";
    // Quoted for a shell when the path has more than plain characters, so
    // that it can be pasted as it is.
    if (executable.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._+-") ==
        std::string::npos)
        return "sudo " + executable;
    std::string quoted = "'";
    // Inside single quotes only the quote itself needs care: it closes the string, adds an escaped
    // quote and reopens it. The path /a'b becomes '/a'\''b'.
    for (const char c : executable) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return "sudo " + quoted + "'";
}

std::string SudoCommand() { return SudoCommandFor(programPath()); }

// Returns the raw wait status, not an exit code, or -1 if the child could not be started or waited
// for.
int RunAndWait(const std::vector<std::string>& command) {
    if (command.empty()) return -1;
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which must stay unchanged until the spawn.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child is still running, so EINTR waits again
    // instead of reporting failure.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

}  // namespace forgeinstaller
