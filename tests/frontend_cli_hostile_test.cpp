// cipherbench-cli as a process against a hostile user and system: links
// and ".." in the names, an input that grows or shrinks while it runs, a
// full disk, signals, inputs that are no regular file, over-long fields and
// standard output as the output. Every case checks the input file's
// checksum afterwards, and that a failed run leaves no output behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>

#include "frontend_fixture.h"
#include "hostile_files.h"

extern char** environ;

namespace {

using namespace cipherbench;
using namespace frontend_testing;

constexpr std::int64_t kMiB = 1 << 20;

// How the process ended.
struct Ending {
    int status = -1;  // exit status, or -1 when a signal ended it
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

class CliProcess {
public:
    // Starts the program with standard input from /dev/null; standard output
    // goes to `stdoutPath` (a file of the logs folder unless given; "closed":
    // none), standard error to a file of the logs folder. `env` adds
    // variables; the signals of `ignored` are ignored from the start, as
    // nohup and a script's background jobs leave them.
    CliProcess(const TempDir& logs, const std::vector<std::string>& args,
               std::string stdoutPath = {}, const std::vector<std::string>& env = {},
               const std::vector<int>& ignored = {})
        : m_out(stdoutPath.empty() ? logs.file("stdout.txt") : stdoutPath),
          m_err(logs.file("stderr.txt")) {
        std::vector<std::string> words = {CIPHERBENCH_CLI};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables = env;
        std::vector<char*> envp;
        for (std::string& variable : variables) envp.push_back(variable.data());
        for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (m_out == "closed")
            posix_spawn_file_actions_addclose(&actions, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // A signal ignored here stays ignored in the new program.
        std::vector<struct sigaction> before(ignored.size());
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &ignore, &before[i]);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        for (std::size_t i = 0; i < ignored.size(); ++i) sigaction(ignored[i], &before[i], nullptr);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }

    // Whether the process has the file open (by its resolved name).
    bool hasOpen(const std::string& path) const {
        const std::string wanted = fs::weakly_canonical(path).string();
        std::error_code ec;
        for (const auto& entry :
             fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/fd", ec)) {
            std::error_code ignored;
            if (fs::read_symlink(entry.path(), ignored).string() == wanted) return true;
        }
        return false;
    }

    Ending wait() {
        int raw = 0;
        waitpid(m_pid, &raw, 0);
        m_pid = -1;
        Ending ending;
        if (WIFEXITED(raw)) ending.status = WEXITSTATUS(raw);
        if (WIFSIGNALED(raw)) ending.signal = WTERMSIG(raw);
        std::error_code ec;
        if (fs::is_regular_file(m_out, ec)) {
            const Bytes out = ReadFile(m_out);
            ending.out.assign(out.begin(), out.end());
        }
        const Bytes err = ReadFile(m_err);
        ending.err.assign(err.begin(), err.end());
        return ending;
    }

private:
    std::string m_out;
    std::string m_err;
    pid_t m_pid = -1;
};

// Waits (up to a minute) until the condition holds.
bool WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One hostile case. The folder holds "in.bin", "other/in.bin", "lnk" ->
// "other/sub", "hard.bin" (a hard link to the input), "here" -> the folder
// and an empty "tmp" (for TMPDIR). Names are relative to the folder unless
// absolute.
struct CliCase {
    const char* name;
    std::vector<std::string> args;  // "IN" and "OUT" stand for the names below
    std::string input = "in.bin";
    std::string output = "out.bin";
    std::int64_t size = 4096;
    std::function<void(const std::string& folder)> arrange{};
    // Started with: standard output ("closed", a path; a log file if
    // empty), variables ("@DIR@" stands for the folder), ignored signals.
    std::string stdoutTo{};
    std::vector<std::string> env{};
    std::vector<int> ignored{};
    // While the program runs: what starts the action, and the action.
    // SweepFolderMade: the folder's "tmp" holds an entry.
    enum class When { Never, OutputExists, InputOpen, SweepFolderMade } when = When::Never;
    std::function<void(CliProcess&, const std::string& input)> action{};
    // Expected:
    int status = 0;
    int signal = 0;
    std::string errHas{};  // a piece of standard error
    using InputAfter = hostile::InputAfter;
    InputAfter inputAfter = InputAfter::Unchanged;
    std::string writtenFile{};  // holds the processed input afterwards
    bool outputRemains = false;
    // Further checks, given the folder, the process's id and its ending.
    std::function<void(const std::string& folder, pid_t, const Ending&)> after{};
};

class CliHostile : public ::testing::Test {
protected:
    TempDir dir;
    TempDir logs;
    std::string folder = dir.path().string();
    Bytes otherContent = RandomBytes(4096, 99);

    std::string resolve(const std::string& name) const {
        return name.empty() || name[0] == '/' ? name : folder + "/" + name;
    }

    Bytes prepare(const CliCase& c) {
        fs::remove_all(dir.path());
        fs::create_directories(dir.path() / "other" / "sub");
        const Bytes content = c.size > 4 * kMiB
                                  ? WriteSparsePatternFile(dir.file("in.bin"), c.size, 3)
                                  : RandomBytes(static_cast<std::size_t>(c.size), 3);
        if (c.size <= 4 * kMiB) WriteFile(dir.file("in.bin"), content);
        WriteFile(dir.file("other/in.bin"), otherContent);
        fs::create_directory_symlink("other/sub", dir.path() / "lnk");
        fs::create_hard_link(dir.path() / "in.bin", dir.path() / "hard.bin");
        fs::create_directory_symlink(dir.path(), dir.path() / "here");
        fs::create_directory(dir.path() / "tmp");
        if (c.arrange) c.arrange(folder);
        return content;
    }

    void check(const CliCase& c) {
        SCOPED_TRACE(c.name);
        const Bytes content = prepare(c);
        const std::string input = resolve(c.input);
        const std::string output = resolve(c.output);
        std::error_code ec;
        const std::string realInput =
            fs::is_regular_file(input, ec) ? fs::canonical(input).string() : input;
        std::vector<std::string> args;
        for (const std::string& arg : c.args)
            args.push_back(arg == "IN" ? input : arg == "OUT" ? output : arg);

        std::vector<std::string> env = c.env;
        for (std::string& variable : env)
            if (const std::size_t at = variable.find("@DIR@"); at != std::string::npos)
                variable.replace(at, 5, folder);
        CliProcess process(logs, args, c.stdoutTo, env, c.ignored);
        ASSERT_GT(process.pid(), 0);
        const pid_t pid = process.pid();
        if (c.when == CliCase::When::SweepFolderMade) {
            ASSERT_TRUE(WaitUntil([&] {
                std::error_code ignored;
                return !fs::is_empty(dir.path() / "tmp", ignored);
            }));
        }
        if (c.when == CliCase::When::OutputExists) {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(output); }));
        }
        if (c.when == CliCase::When::InputOpen) {
            ASSERT_TRUE(WaitUntil([&] { return process.hasOpen(realInput); }));
        }
        if (c.action) c.action(process, realInput);
        const Ending ending = process.wait();

        EXPECT_EQ(ending.status, c.status) << ending.err;
        EXPECT_EQ(ending.signal, c.signal) << ending.err;
        if (!c.errHas.empty()) {
            EXPECT_NE(ending.err.find(c.errHas), std::string::npos) << ending.err;
        }

        if (c.after) c.after(folder, pid, ending);

        hostile::ExpectFilesAfterRun({c.inputAfter, resolve(c.writtenFile), c.outputRemains},
                                     realInput, content, ProcessedWithDefaults(kModeCtr, content),
                                     dir.file("other/in.bin"), otherContent, output);
    }
};

const std::vector<std::string> kCtr = {"-i", "IN", "-o", "OUT", "-m", "ctr"};
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::vector<std::string> kSweepTmp = {"TMPDIR=@DIR@/tmp"};

// What a sweep leaves in the folder's "tmp": nothing.
void TmpLeftEmpty(const std::string& folder, pid_t, const Ending&) {
    EXPECT_TRUE(fs::is_empty(folder + "/tmp")) << "the sweep left its temporary folder";
}

TEST_F(CliHostile, LinksAndDotDot) {
    const CliCase cases[] = {
        {.name = "output through a link and ..",
         .args = kCtr,
         .output = "lnk/../in.bin",
         .writtenFile = "other/in.bin"},
        {.name = "output through a link and .., with --yes",
         .args = With(kCtr, {"--yes"}),
         .output = "lnk/../in.bin",
         .writtenFile = "other/in.bin"},
        {.name = "input through a link and ..",
         .args = With(kCtr, {"--yes"}),
         .input = "lnk/../in.bin",
         .output = "in.bin",
         .inputAfter = CliCase::InputAfter::Custom,
         .outputRemains = true},
        {.name = "a hard link, no terminal to ask",
         .args = kCtr,
         .output = "hard.bin",
         .status = 1,
         .errHas = "元ファイルに上書きします！"},
        {.name = "a path through a link to the folder, --yes",
         .args = With(kCtr, {"--yes"}),
         .output = "here/in.bin",
         .inputAfter = CliCase::InputAfter::Processed},
    };
    for (const CliCase& c : cases) check(c);
}

// Two chunks, processed slowly (the table engine), so the input can be
// changed or a signal sent while the first is in work.
const std::vector<std::string> kSlow = With(kCtr, {"-p", "x86", "-t", "2"});
constexpr std::int64_t kTwoChunks = 72 * kMiB;

TEST_F(CliHostile, InputsThatChangeDuringTheRun) {
    const CliCase cases[] = {
        // Exactly the size measured at the open is processed.
        {.name = "grows",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action =
             [](CliProcess&, const std::string& input) {
                 std::ofstream(input, std::ios::binary | std::ios::app) << std::string(kMiB, 'g');
             },
         .inputAfter = CliCase::InputAfter::Grown,
         .writtenFile = "out.bin"},
        {.name = "shrinks",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = [](CliProcess&, const std::string& input) { fs::resize_file(input, kMiB); },
         .status = 1,
         .errHas = "(入力ファイルが実行中に短くなりました。)",
         .inputAfter = CliCase::InputAfter::Shrunk},
    };
    for (const CliCase& c : cases) check(c);
}

TEST_F(CliHostile, Signals) {
    const auto send = [](int signal) {
        return [signal](CliProcess& process, const std::string&) { kill(process.pid(), signal); };
    };
    const CliCase cases[] = {
        // The run stops, removes its output, and the program ends by the signal.
        {.name = "SIGINT",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = send(SIGINT),
         .status = -1,
         .signal = SIGINT,
         .errHas = "the run was stopped and its output removed"},
        {.name = "SIGTERM",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = send(SIGTERM),
         .status = -1,
         .signal = SIGTERM,
         .errHas = "the run was stopped and its output removed"},
        // Every signal that ends a program and can be caught stops the run
        // cleanly, not only the usual three.
        {.name = "SIGUSR1",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = send(SIGUSR1),
         .status = -1,
         .signal = SIGUSR1,
         .errHas = "the run was stopped and its output removed"},
        {.name = "SIGALRM",
         .args = kSlow,
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = send(SIGALRM),
         .status = -1,
         .signal = SIGALRM,
         .errHas = "the run was stopped and its output removed"},
        // In place the run is finished first: the input is whole, and the
        // program says so at once, before the run ends.
        {.name = "SIGTERM in place",
         .args = With(kSlow, {"--yes"}),
         .output = "hard.bin",
         .size = kTwoChunks,
         .when = CliCase::When::InputOpen,
         .action = send(SIGTERM),
         .status = -1,
         .signal = SIGTERM,
         .errHas = "the run had finished first",
         .inputAfter = CliCase::InputAfter::Processed,
         .after =
             [](const std::string&, pid_t, const Ending& ending) {
                 const std::size_t notice = ending.err.find("goes on to the end first");
                 EXPECT_NE(notice, std::string::npos) << ending.err;
                 EXPECT_LT(notice, ending.err.find("the run had finished first")) << ending.err;
             }},
        // Ignored when the program started (nohup, a script's background
        // job): it stays ignored, and the run goes on to its end.
        {.name = "SIGHUP under nohup",
         .args = kSlow,
         .size = kTwoChunks,
         .ignored = {SIGHUP},
         .when = CliCase::When::OutputExists,
         .action = send(SIGHUP),
         .writtenFile = "out.bin"},
        {.name = "SIGINT in a script's background job",
         .args = kSlow,
         .size = kTwoChunks,
         .ignored = {SIGINT, SIGQUIT},
         .when = CliCase::When::OutputExists,
         .action = send(SIGINT),
         .writtenFile = "out.bin"},
        {.name = "SIGHUP under nohup, a sweep",
         .args = {"--sweep", "--size", "2M", "-p", "x86"},
         .env = kSweepTmp,
         .ignored = {SIGHUP},
         .when = CliCase::When::SweepFolderMade,
         .action = send(SIGHUP),
         .after = TmpLeftEmpty},
        // A sweep ended by any such signal leaves no temporary folder.
        {.name = "SIGUSR1, a sweep",
         .args = {"--sweep", "--size", "8M", "-p", "x86"},
         .env = kSweepTmp,
         .when = CliCase::When::SweepFolderMade,
         .action = send(SIGUSR1),
         .status = -1,
         .signal = SIGUSR1,
         .errHas = "its temporary folder removed",
         .after = TmpLeftEmpty},
        {.name = "SIGALRM, a sweep",
         .args = {"--sweep", "--size", "8M", "-p", "x86"},
         .env = kSweepTmp,
         .when = CliCase::When::SweepFolderMade,
         .action = send(SIGALRM),
         .status = -1,
         .signal = SIGALRM,
         .errHas = "its temporary folder removed",
         .after = TmpLeftEmpty},
        {.name = "SIGXCPU, a sweep",
         .args = {"--sweep", "--size", "8M", "-p", "x86"},
         .env = kSweepTmp,
         .when = CliCase::When::SweepFolderMade,
         .action = send(SIGXCPU),
         .status = -1,
         .signal = SIGXCPU,
         .errHas = "its temporary folder removed",
         .after = TmpLeftEmpty},
    };
    for (const CliCase& c : cases) check(c);
}

TEST_F(CliHostile, InputsThatAreNoRegularFileAndOverLongFields) {
    const CliCase cases[] = {
        {.name = "a FIFO",
         .args = kCtr,
         .input = "fifo",
         .arrange = [](const std::string& f) { mkfifo((f + "/fifo").c_str(), 0600); },
         .status = 1,
         .errHas = "入力ファイルがオープンできません。 (not a regular file)",
         .inputAfter = CliCase::InputAfter::Custom},
        {.name = "a folder",
         .args = kCtr,
         .input = "other",
         .status = 1,
         .errHas = "入力ファイルがオープンできません。 (Is a directory)",
         .inputAfter = CliCase::InputAfter::Custom},
        {.name = "a device",
         .args = kCtr,
         .input = "/dev/zero",
         .status = 1,
         .errHas = "(not a regular file)",
         .inputAfter = CliCase::InputAfter::Custom},
        {.name = "an output name over the system's limit",
         .args = kCtr,
         .output = std::string(4097, 'o'),
         .status = 2,
         .errHas = "Enter no more than 4096 characters."},
        {.name = "a key over its field",
         .args = With(kCtr, {"--key1", std::string(33, '1')}),
         .status = 2,
         .errHas = "Enter no more than 32 characters."},
        {.name = "an invalid nonce",
         .args = With(kCtr, {"--nonce", "12345G"}),
         .status = 2,
         .errHas = "設定データが不正です。"},
        // An empty file is a valid input, on two threads as on one.
        {.name = "an empty input, two threads",
         .args = With(kCtr, {"-t", "2"}),
         .size = 0,
         .writtenFile = "out.bin"},
        // A sweep needs a regular file; what is wrong is said once.
        {.name = "a FIFO, a sweep",
         .args = {"--sweep", "-i", "IN"},
         .input = "fifo",
         .arrange = [](const std::string& f) { mkfifo((f + "/fifo").c_str(), 0600); },
         .env = kSweepTmp,
         .status = 1,
         .errHas = "a sweep needs a regular file as input, and this is a FIFO",
         .inputAfter = CliCase::InputAfter::Custom,
         .after = TmpLeftEmpty},
        {.name = "a folder, a sweep",
         .args = {"--sweep", "-i", "IN", "-f", "json"},
         .input = "other",
         .env = kSweepTmp,
         .status = 1,
         .errHas = "a sweep needs a regular file as input, and this is a folder",
         .inputAfter = CliCase::InputAfter::Custom,
         .after =
             [](const std::string& folder, pid_t pid, const Ending& ending) {
                 TmpLeftEmpty(folder, pid, ending);
                 EXPECT_EQ(std::count(ending.err.begin(), ending.err.end(), '\n'), 1) << ending.err;
                 EXPECT_EQ(ending.out, "");
             }},
        {.name = "a name through a loop of links",
         .args = kCtr,
         .input = "loop/in.bin",
         .arrange = [](const std::string& f) { fs::create_symlink("loop", f + "/loop"); },
         .status = 1,
         .errHas = "入力ファイルがありません。 (Too many levels of symbolic links)",
         .inputAfter = CliCase::InputAfter::Custom},
        // A key longer than the key size is refused, never cut.
        {.name = "a 256-bit key for a 128-bit run",
         .args = With(kCtr, {"--key", std::string(64, 'a')}),
         .status = 2,
         .errHas = "--key has 64 digits, more than the 32 of a 128-bit key"},
        {.name = "no output named",
         .args = {"-i", "IN", "-m", "ctr"},
         .status = 2,
         .errHas = "no output file"},
    };
    for (const CliCase& c : cases) check(c);
}

TEST_F(CliHostile, FullDisks) {
    check({.name = "/dev/full",
           .args = kCtr,
           .output = "/dev/full",
           .status = 1,
           .errHas = "Error: CTR暗号化/復号化に失敗しました。 (No space left on device)",
           .outputRemains = true});
    EXPECT_TRUE(fs::exists("/dev/full"));

    TempDir mountPoint;
    const std::string where = mountPoint.path().string();
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "); the full-file-system case runs as root";
    struct Unmount {
        std::string where;
        ~Unmount() { umount2(where.c_str(), MNT_DETACH); }
    } unmount{where};
    for (const char* threads : {"1", "2"}) {
        check({.name = "a tmpfs of 1 MiB",
               .args = With(kCtr, {"-t", threads}),
               .output = where + "/out.bin",
               .size = 3 * kMiB,
               .status = 1,
               .errHas = "Error: CTR暗号化/復号化に失敗しました。 (No space left on device)"});
        EXPECT_TRUE(fs::is_empty(where)) << "the partial output remains";
    }
}

// Results that cannot be written to standard output fail the program
// with the cause, as cat and sort fail; the data output is whole.
TEST_F(CliHostile, StandardOutputThatCannotBeWritten) {
    const CliCase cases[] = {
        {.name = "JSON to a full device",
         .args = With(kCtr, {"-f", "json"}),
         .stdoutTo = "/dev/full",
         .status = 1,
         .errHas = "could not be written to standard output: No space left on device",
         .writtenFile = "out.bin"},
        {.name = "the result text to a closed standard output",
         .args = kCtr,
         .stdoutTo = "closed",
         .status = 1,
         .errHas = "could not be written to standard output: Bad file descriptor",
         .writtenFile = "out.bin"},
        // No file the program opens takes the closed descriptor's place.
        {.name = "the data to a closed standard output",
         .args = kCtr,
         .output = "/dev/stdout",
         .stdoutTo = "closed",
         .status = 1,
         .errHas = "出力ファイルがオープンできません。",
         .outputRemains = true},
        {.name = "a sweep's table to a full device",
         .args = {"--sweep", "--size", "64K"},
         .stdoutTo = "/dev/full",
         .env = kSweepTmp,
         .status = 1,
         .errHas = "No space left on device",
         .after = TmpLeftEmpty},
        {.name = "the help to a full device",
         .args = {"--help"},
         .stdoutTo = "/dev/full",
         .status = 1,
         .errHas = "No space left on device"},
    };
    for (const CliCase& c : cases) check(c);
}

// Sweep folders carry their process's id: a sweep removes the ones whose
// process is gone (killed outright), and nothing else. An empty TMPDIR
// means /tmp.
TEST_F(CliHostile, SweepFolders) {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string stale = "tmp/cipherbench-sweep-" + std::to_string(gone) + "-0badf00d";
    const std::string alive = "tmp/cipherbench-sweep-" + std::to_string(getpid()) + "-00000001";
    const CliCase cases[] = {
        {.name = "a stale folder beside a live one and others",
         .args = {"--sweep", "--size", "64K", "-f", "csv"},
         .arrange =
             [&](const std::string& f) {
                 fs::create_directories(f + "/" + stale);
                 WriteFile(f + "/" + stale + "/sample.bin", Bytes(1000, 1));
                 fs::create_directories(f + "/" + alive);
                 fs::create_directories(f + "/tmp/cipherbench-sweep-1234abcd");
                 fs::create_directory_symlink(f + "/other",
                                              f + "/tmp/cipherbench-sweep-999999-00000002");
             },
         .env = kSweepTmp,
         .after =
             [&](const std::string& f, pid_t, const Ending&) {
                 EXPECT_FALSE(fs::exists(f + "/" + stale));
                 EXPECT_TRUE(fs::exists(f + "/" + alive));
                 EXPECT_TRUE(fs::exists(f + "/tmp/cipherbench-sweep-1234abcd"));
                 EXPECT_TRUE(fs::is_symlink(f + "/tmp/cipherbench-sweep-999999-00000002"));
                 EXPECT_TRUE(fs::exists(f + "/other/in.bin"));
             }},
        {.name = "an empty TMPDIR",
         .args = {"--sweep", "--size", "64K", "-f", "csv"},
         .env = {"TMPDIR="},
         .after =
             [](const std::string&, pid_t pid, const Ending&) {
                 for (const auto& entry : fs::directory_iterator("/tmp"))
                     EXPECT_NE(entry.path().filename().string().rfind(
                                   "cipherbench-sweep-" + std::to_string(pid) + "-", 0),
                               0u)
                         << entry.path();
             }},
    };
    for (const CliCase& c : cases) check(c);
}

// Data written to standard output stays clean: the result text goes to
// standard error then.
// --repeat runs the same job again only where that leaves the data as one
// run would: never in place, never onto standard output; a signal stops the
// repeats as it stops one run.
TEST_F(CliHostile, Repeats) {
    const CliCase cases[] = {
        {.name = "three runs",
         .args = With(kCtr, {"--repeat", "3", "-f", "json"}),
         .writtenFile = "out.bin",
         .after =
             [](const std::string&, pid_t, const Ending& ending) {
                 EXPECT_NE(ending.out.find("\"runs\": 3"), std::string::npos) << ending.out;
             }},
        {.name = "in place, by the same name",
         .args = With(kCtr, {"--repeat", "2", "--yes"}),
         .output = "in.bin",
         .status = 2,
         .errHas = "--repeat 2 refused: the output is the input file"},
        {.name = "in place, through a hard link and a path through a link",
         .args = With(kCtr, {"--repeat=5", "-y"}),
         .output = "here/hard.bin",
         .status = 2,
         .errHas = "each run in place would transform the data again"},
        {.name = "in place, one run",
         .args = With(kCtr, {"--repeat", "1", "--yes"}),
         .output = "hard.bin",
         .inputAfter = CliCase::InputAfter::Processed},
        // The output named is where standard output goes: nothing is written.
        {.name = "standard output",
         .args = With(kCtr, {"--repeat", "2"}),
         .output = "data.bin",
         .stdoutTo = dir.file("data.bin"),
         .status = 2,
         .errHas = "the output is standard output",
         .outputRemains = true,
         .after = [](const std::string& folder, pid_t,
                     const Ending&) { EXPECT_EQ(fs::file_size(folder + "/data.bin"), 0u); }},
        {.name = "zero runs",
         .args = With(kCtr, {"--repeat", "0"}),
         .status = 2,
         .errHas = "--repeat takes a number of runs from 1 to 1000, not '0'"},
        {.name = "a negative count",
         .args = With(kCtr, {"--repeat=-2"}),
         .status = 2,
         .errHas = "not '-2'"},
        {.name = "no number",
         .args = With(kCtr, {"--repeat", "twice"}),
         .status = 2,
         .errHas = "not 'twice'"},
        {.name = "a huge count",
         .args = With(kCtr, {"--repeat", "18446744073709551616"}),
         .status = 2,
         .errHas = "--repeat takes a number of runs from 1 to 1000"},
        {.name = "SIGTERM during the repeats",
         .args = With(kSlow, {"--repeat", "3"}),
         .size = kTwoChunks,
         .when = CliCase::When::OutputExists,
         .action = [](CliProcess& process, const std::string&) { kill(process.pid(), SIGTERM); },
         .status = -1,
         .signal = SIGTERM,
         .errHas = "the run was stopped and its output removed"},
        {.name = "a sweep of two runs each",
         .args = {"--sweep", "--size", "4K", "--repeat", "2", "-f", "csv"},
         .env = kSweepTmp,
         .after =
             [](const std::string& folder, pid_t pid, const Ending& ending) {
                 TmpLeftEmpty(folder, pid, ending);
                 EXPECT_NE(ending.out.find(",2,"), std::string::npos) << ending.out;
             }},
    };
    for (const CliCase& c : cases) check(c);
}

TEST_F(CliHostile, StandardOutputAsTheOutput) {
    const Bytes content = prepare({.name = "stdout", .args = {}});
    const Bytes expected = ProcessedWithDefaults(kModeCtr, content);
    const std::string data = dir.file("data.bin");
    for (const std::string& name :
         {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), data}) {
        SCOPED_TRACE(name);
        CliProcess process(logs, {"-i", dir.file("in.bin"), "-o", name, "-m", "ctr"}, data);
        const Ending ending = process.wait();
        ASSERT_EQ(ending.status, 0) << ending.err;
        EXPECT_EQ(FileChecksum(data), Checksum(expected));
        EXPECT_NE(ending.err.find("[CTR暗号化/復号化]"), std::string::npos) << ending.err;
        EXPECT_EQ(FileChecksum(dir.file("in.bin")), Checksum(content));
    }
    // Through a pipe.
    const std::string command = std::string("'") + CIPHERBENCH_CLI + "' -i '" + dir.file("in.bin") +
                                "' -o /dev/stdout -m ctr 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    Bytes piped;
    std::uint8_t buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        piped.insert(piped.end(), buffer, buffer + got);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(Checksum(piped), Checksum(expected));
}

}  // namespace
