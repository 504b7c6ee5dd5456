// Forgeinstaller's command line, read before any window toolkit starts,
// and its start-up when the window cannot open; and the pieces of its
// elevation through pkexec that need no pkexec: the command it runs and
// what it says about each way that ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "elevation.h"
#include "installer_command_line.h"

namespace {

namespace fs = std::filesystem;
using namespace forgeinstaller;

// What one run of the program left behind. The default exit code of -1 also stands for a run ended
// by a signal.
struct Outcome {
    int exitCode = -1;  // -1: did not exit normally
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as a stream the program never
// wrote to.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with the given arguments and environment (nothing else
// of ours), with standard input empty.
Outcome RunInstaller(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
    // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/forgeinstaller-cli-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const pid_t child = fork();
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        // Files take the output rather than pipes, so the parent can simply wait: the child cannot
        // block on a pipe nobody empties.
        const int out = open((folder / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child is a copy of the test process, so it leaves with _exit, which skips exit
        // handlers and does not flush inherited stdio buffers a second time. The codes 120 and 121
        // are ones no test here expects, which keeps a failed setup apart from the program's own
        // 0, 2 and 3.
        if (in < 0 || out < 0 || err < 0) _exit(120);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(FORGEINSTALLER_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        // On success execve does not return, so the next line runs only when the program could not
        // be started. The environment passed replaces ours entirely, so a DISPLAY set for the test
        // run does not reach the program.
        execve(argv[0], argv.data(), envp.data());
        _exit(121);
    }
    int status = 0;
    // The wait comes before the files are read, so both are complete, and they are read before the
    // folder is removed.
    waitpid(child, &status, 0);
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(folder / "out"),
                    ReadAll(folder / "err")};
    fs::remove_all(folder);
    return outcome;
}

// Counts newline characters, so a last line without one is not counted: "a\nb" gives 1.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The toolkit keeps caches for the life of the process, which the leak
// checker of a sanitized build would report.
const std::vector<std::string> kNoDisplay = {"PATH=/usr/bin:/bin", "HOME=/nonexistent",
                                             "ASAN_OPTIONS=detect_leaks=0"};
// A display that no server answers: the toolkit cannot start on it.
const std::vector<std::string> kDeadDisplay = {"PATH=/usr/bin:/bin", "HOME=/nonexistent",
                                               "ASAN_OPTIONS=detect_leaks=0", "DISPLAY=:4711"};

TEST(ForgeinstallerCommandLine, HelpAndUsageErrorsNeedNoDisplay) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        bool usageOnStdout, usageOnStderr;
    };
    // The first three rows ask for help, one of them after another valid option. The rest are
    // refused: unknown names, a stray word, and options whose value is missing or empty.
    // "--roots=/tmp" would get through a parser that only compared the beginning "--root".
    const Case cases[] = {
        {{"--help"}, 0, true, false},
        {{"-h"}, 0, true, false},
        {{"--root", "/tmp/x", "--help"}, 0, true, false},
        {{"--bogus"}, 2, false, true},
        {{"stray"}, 2, false, true},
        {{"--root"}, 2, false, true},
        {{"--root="}, 2, false, true},
        {{"--display"}, 2, false, true},
        {{"--xauthority="}, 2, false, true},
        {{"--roots=/tmp"}, 2, false, true},
    };
    for (const auto& environment : {kNoDisplay, kDeadDisplay}) {
        for (const Case& c : cases) {
            // The two environments are told apart by size: four entries with DISPLAY, three
            // without. Adding a variable to either list means changing this test, and the same one
            // in the next test.
            SCOPED_TRACE(c.arguments[0] + (environment.size() == 4 ? " with a display" : ""));
            const Outcome outcome = RunInstaller(c.arguments, environment);
            EXPECT_EQ(outcome.exitCode, c.exitCode);
            const std::string usage(InstallerUsage());
            EXPECT_EQ(outcome.out, c.usageOnStdout ? usage : "");
            if (c.usageOnStderr) {
                // One line naming the fault, then the usage.
                ASSERT_TRUE(outcome.err.starts_with("Forgeinstaller: "));
                // Everything after the first newline must be exactly the usage, so a second line
                // of explanation would fail here.
                EXPECT_EQ(outcome.err.substr(outcome.err.find('\n') + 1), usage);
            } else {
                EXPECT_EQ(outcome.err, "");
            }
        }
    }
}

// The arguments are valid and the root folder exists, so the display is what stops the program.
// Each environment is tried with and without a --display option naming another dead display.
TEST(ForgeinstallerCommandLine, NoDisplayIsOneLineAndItsOwnExitCode) {
    char pattern[] = "/tmp/forgeinstaller-root-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    for (const auto& environment : {kNoDisplay, kDeadDisplay}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"--root", root.string()},
              std::vector<std::string>{"--root", root.string(), "--display=:4712"}}) {
            SCOPED_TRACE(arguments.back() + (environment.size() == 4 ? " with a display" : ""));
            const Outcome outcome = RunInstaller(arguments, environment);
            // ElevationOutcomeOf turns this same code into NoWindow, as the last test checks, so
            // the two have to change together.
            EXPECT_EQ(outcome.exitCode, 3);
            EXPECT_EQ(outcome.out, "");
            EXPECT_EQ(Lines(outcome.err), 1u) << outcome.err;
            EXPECT_TRUE(outcome.err.starts_with("Forgeinstaller: cannot open the window"))
                << outcome.err;
        }
    }
    fs::remove_all(root);
}

TEST(ForgeinstallerCommandLine, Options) {
    std::string error;
    // An empty command line is valid and leaves the root unset, which is distinct from an empty
    // root.
    EXPECT_FALSE(ParseInstallerOptions({}, error)->root.has_value());
    EXPECT_EQ(ParseInstallerOptions({"--root", "/tmp/x"}, error)->root, "/tmp/x");
    EXPECT_EQ(ParseInstallerOptions({"--root=/tmp/y"}, error)->root, "/tmp/y");
    const auto display =
        ParseInstallerOptions({"--display", ":1", "--xauthority=/a b", "--display=:2"}, error);
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(display->display, ":2");  // the last one counts
    EXPECT_EQ(display->xauthority, "/a b");
    EXPECT_FALSE(display->help);
    // Reading stops at --help, so the bad option after it goes unnoticed. In the reverse order,
    // the last of the bad lists below, --bogus is met first and the parse fails.
    EXPECT_TRUE(ParseInstallerOptions({"--help", "--bogus"}, error)->help);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--root"}, {"--root="}, {"--bogus"}, {"stray"}, {"--bogus", "--help"}}) {
        // Cleared each time, so that a message left by the previous list cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(ParseInstallerOptions(bad, error).has_value()) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ForgeinstallerElevation, CommandPassesTheDisplayOn) {
    // pkexec by its absolute path, then this program by its own absolute
    // path, then the arguments as they were, then the display: no shell.
    const std::vector<std::string> command =
        ElevationCommand({"a b", "--x"}, {":5", "/home/u/.Xauthority"});
    // Without an executable pkexec the command must be empty, and the remaining checks do not
    // apply.
    if (access("/usr/bin/pkexec", X_OK) != 0) {
        EXPECT_TRUE(command.empty());
        return;
    }
    const std::vector<std::string> expected = {
        "/usr/bin/pkexec", fs::read_symlink("/proc/self/exe").string(), "a b", "--x",
        "--display=:5",    "--xauthority=/home/u/.Xauthority"};
    EXPECT_EQ(command, expected);
    // An empty authority path adds no argument, so the display stays last.
    EXPECT_EQ(ElevationCommand({}, {":5", ""}).back(), "--display=:5");
}

TEST(ForgeinstallerElevation, DisplayAccessFromTheEnvironment) {
    char pattern[] = "/tmp/forgeinstaller-home-XXXXXX";
    const fs::path home = mkdtemp(pattern);
    // Copies the value, because a later setenv may invalidate the pointer from getenv, and keeps
    // an unset variable apart from an empty one.
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return std::make_pair(std::string(name), value ? std::optional<std::string>(value)
                                                       : std::optional<std::string>());
    };
    const auto saved = {keep("DISPLAY"), keep("XAUTHORITY"), keep("HOME")};
    setenv("DISPLAY", ":7", 1);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XAUTHORITY");
    EXPECT_EQ(DisplayAccessFromEnvironment().xauthority, "");  // no ~/.Xauthority
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next call looks for it.
    std::ofstream(home / ".Xauthority") << "cookie";
    EXPECT_EQ(DisplayAccessFromEnvironment().display, ":7");
    EXPECT_EQ(DisplayAccessFromEnvironment().xauthority, (home / ".Xauthority").string());
    // The variable wins although .Xauthority still exists in the home folder.
    setenv("XAUTHORITY", "/run/user/1/auth", 1);
    EXPECT_EQ(DisplayAccessFromEnvironment().xauthority, "/run/user/1/auth");
    // This test uses EXPECT and no ASSERT, so a failed check does not return before the
    // environment is put back for the tests that follow.
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    fs::remove_all(home);
}

// Root reads the authority file that the asking user named only when it is
// that user's own regular file, and reads the file it checked.
TEST(ForgeinstallerElevation, AuthorityFileOfTheAskingUserOnly) {
    char pattern[] = "/tmp/forgeinstaller-xauth-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const fs::path own = folder / "own";
    std::ofstream(own) << "cookie";
    fs::create_symlink(own, folder / "link");
    // Opening a FIFO for reading normally blocks until a writer comes, so a function that waited
    // would hang the test here.
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "folder");
    const uid_t me = geteuid();

    const std::optional<std::string> opened = OpenUsersAuthorityFile(own.string(), me);
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->starts_with("/proc/self/fd/"));
    // Removing the name leaves the opened file alive behind its descriptor, and the new file of
    // that name is a different one. Reading "cookie" therefore shows that the returned path leads
    // to the descriptor and not back to the name.
    fs::remove(own);
    std::ofstream(own) << "swapped in later";
    EXPECT_EQ(ReadAll(*opened), "cookie");  // the file that was checked
    // "/proc/self/fd/" is 14 characters long, so the rest is the descriptor's number, which the
    // caller has to close.
    close(std::stoi(opened->substr(14)));

    struct Case {
        fs::path path;
        uid_t user;
    };
    // Each row is wrong in one respect: the link leads to a regular file of the right user, and
    // the last row names a regular file but the wrong user.
    const Case refused[] = {
        {folder / "link", me},     // not followed
        {folder / "fifo", me},     // not waited on
        {folder / "folder", me},   // not a file
        {folder / "missing", me},  // not there
        {own, me + 1},             // another user's
    };
    for (const Case& c : refused)
        EXPECT_FALSE(OpenUsersAuthorityFile(c.path.string(), c.user).has_value()) << c.path;
    fs::remove_all(folder);
}

// The suggested command can be pasted into a shell as it is: the shell
// gives back the path exactly.
TEST(ForgeinstallerElevation, SudoCommandSurvivesAShell) {
    for (const std::string path :
         {"/usr/libexec/forgeinstaller/Forgeinstaller", "/home/a b/Forgeinstaller",
          "/it's/$(x) `y` \\z/Forgeinstaller", "/tmp/''/*"}) {
        const std::string command = SudoCommandFor(path);
        ASSERT_TRUE(command.starts_with("sudo ")) << command;
        // Drops the five characters of "sudo " and lets printf print what the shell made of the
        // rest. Without quoting, "/home/a b/Forgeinstaller" would arrive as two arguments, which
        // %s prints joined without the space.
        const std::string echo = "printf %s " + command.substr(5);
        FILE* shell = popen(echo.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string back;
        char buffer[256];
        while (const std::size_t got = fread(buffer, 1, sizeof buffer, shell))
            back.append(buffer, got);
        pclose(shell);
        EXPECT_EQ(back, path) << command;
    }
    // A path that needs no quoting is left bare, and an empty one falls back to the program's
    // name.
    EXPECT_EQ(SudoCommandFor("/usr/bin/Forgeinstaller"), "sudo /usr/bin/Forgeinstaller");
    EXPECT_EQ(SudoCommandFor(""), "sudo Forgeinstaller");
}

TEST(ForgeinstallerElevation, EveryFailureIsReportedAndNamesSudo) {
    struct Case {
        int waitStatus;
        ElevationOutcome outcome;
    };
    // W_EXITCODE builds the status that waitpid would give from an exit code and a signal number:
    // 126 with no signal is 126 * 256 = 32256. The raw status must be decoded before it is
    // compared.
    const Case cases[] = {
        {W_EXITCODE(0, 0), ElevationOutcome::Done},
        {W_EXITCODE(126, 0), ElevationOutcome::Dismissed},
        {W_EXITCODE(127, 0), ElevationOutcome::NotAuthorised},
        {W_EXITCODE(3, 0), ElevationOutcome::NoWindow},
        {W_EXITCODE(1, 0), ElevationOutcome::Failed},
        {W_EXITCODE(0, SIGSEGV), ElevationOutcome::Failed},
        {-1, ElevationOutcome::Failed},  // could not start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waitStatus);
        EXPECT_EQ(ElevationOutcomeOf(c.waitStatus), c.outcome);
        const ElevationReport report = ElevationReportFor(c.outcome, "sudo /x/Forgeinstaller");
        if (c.outcome == ElevationOutcome::Done) {
            EXPECT_TRUE(report.message.empty());
            continue;
        }
        EXPECT_FALSE(report.message.empty());
        // The console text has to stay on one line, whatever the outcome.
        EXPECT_EQ(report.consoleLine.find('\n'), std::string::npos);
        // Where another way exists, both texts name it.
        if (c.outcome != ElevationOutcome::Dismissed) {
            EXPECT_NE(report.message.find("「sudo /x/Forgeinstaller」"), std::string::npos);
            EXPECT_TRUE(report.consoleLine.ends_with(": sudo /x/Forgeinstaller"));
        }
    }
    // None of the statuses above gives Unavailable, so its report is checked directly.
    EXPECT_NE(ElevationReportFor(ElevationOutcome::Unavailable, "sudo x").message.find("sudo x"),
              std::string::npos);
    // The command names the running executable, here the test program itself. The comparison is
    // with the bare path, so it holds where that path needs no quoting.
    EXPECT_EQ(SudoCommand(), "sudo " + fs::read_symlink("/proc/self/exe").string());
}

}  // namespace
