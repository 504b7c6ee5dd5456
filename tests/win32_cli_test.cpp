// cipherbench-cli.exe as a process (run under wine): its arguments arrive
// as UTF-8 whatever the code page, its standard output carries the bytes
// the Linux program writes (no line-end translation), refusals give the
// messages and exit statuses of --help, Japanese names past MAX_PATH work
// as input and output, a sweep keeps its folder in %TEMP% and removes it,
// a standard output that cannot be written fails the program with the
// cause, and Ctrl+C ends a sweep with its folder removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "text/wide_text.h"
#include "win32_long_names.h"

namespace {

namespace fs = std::filesystem;
using namespace win32_long_names;

// 128 + SIGINT: the status of a program that Ctrl+C ended.
constexpr DWORD kInterruptStatus = 128 + 2;

std::string Utf8(const fs::path& path) { return text::Narrow(path.wstring()); }

// A path as a JSON string holds it: backslashes doubled.
std::string JsonString(const fs::path& path) {
    std::string quoted = "\"";
    for (const char c : Utf8(path)) {
        if (c == '\\') quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 generator(seed);
    Bytes bytes(n);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(generator());
    return bytes;
}

// One argument as CommandLineToArgvW and the C run time split it back:
// quoted when it has blanks or quotes, backslashes doubled before a quote.
std::wstring Quote(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Everything the pipe delivers until its writers are gone.
std::string ReadAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

struct Outcome {
    DWORD status = ~0u;
    std::string out;
    std::string err;
};

struct Launch {
    std::vector<std::wstring> args;
    // Variables set for the program (name, value), over the test's own.
    std::vector<std::pair<std::wstring, std::wstring>> environment;
    // Standard output: a pipe the test reads, a pipe whose reading end is
    // already closed, or no handle at all.
    enum class Output { Read, ReaderGone, Missing } output = Output::Read;
    // Called once the program runs, with its process.
    void (*whileRunning)(const PROCESS_INFORMATION&) = nullptr;
};

// The environment block of this process with the given variables replaced.
std::wstring EnvironmentWith(const std::vector<std::pair<std::wstring, std::wstring>>& changes) {
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        bool replaced = false;
        for (const auto& [name, value] : changes)
            replaced |= CompareStringOrdinal(text.c_str(), static_cast<int>(name.size() + 1),
                                             (name + L"=").c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!replaced) block += text + L'\0';
    }
    FreeEnvironmentStringsW(strings);
    for (const auto& [name, value] : changes) block += name + L"=" + value + L'\0';
    return block + L'\0';
}

Outcome RunCli(const Launch& launch) {
    const fs::path program = fs::absolute(fs::path(CIPHERBENCH_CLI));
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const std::wstring& arg : launch.args) commandLine += L" " + Quote(arg);

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    Outcome outcome;
    if (!CreatePipe(&outRead, &outWrite, &inherit, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
        ADD_FAILURE() << "no pipe: " << GetLastError();
        return outcome;
    }
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    if (launch.output != Launch::Output::Read) {
        CloseHandle(outRead);
        outRead = nullptr;
    }
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = launch.output == Launch::Output::Missing ? nullptr : outWrite;
    startup.hStdError = errWrite;
    std::wstring environment;
    if (!launch.environment.empty()) environment = EnvironmentWith(launch.environment);
    PROCESS_INFORMATION process = {};
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    const BOOL started = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        flags, environment.empty() ? nullptr : environment.data(),
                                        nullptr, &startup, &process);
    CloseHandle(nul);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (started) {
        std::thread errors([&] { outcome.err = ReadAll(errRead); });
        if (launch.whileRunning != nullptr) launch.whileRunning(process);
        if (outRead != nullptr) outcome.out = ReadAll(outRead);
        errors.join();
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &outcome.status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    } else {
        ADD_FAILURE() << "cannot start " << Utf8(program) << ": " << GetLastError();
    }
    if (outRead != nullptr) CloseHandle(outRead);
    CloseHandle(errRead);
    return outcome;
}

Outcome RunCli(std::vector<std::wstring> args) {
    Launch launch;
    launch.args = std::move(args);
    return RunCli(launch);
}

class WindowsCli : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  (L"cipherbench-cli-テスト-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64()));
        fs::create_directories(folder_);
        input_ = folder_ / L"入力 ファイル.bin";
        output_ = folder_ / L"出力 ファイル.bin";
        std::ofstream(input_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content_.data()),
                   static_cast<std::streamsize>(content_.size()));
    }
    void TearDown() override { RemoveTreeOfLongName(folder_); }

    // The folders in `base` whose names start with the sweep's prefix.
    static std::vector<std::wstring> SweepFolders(const fs::path& base) {
        std::vector<std::wstring> names;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(base, error))
            if (entry.path().filename().wstring().starts_with(L"cipherbench-sweep-"))
                names.push_back(entry.path().filename().wstring());
        return names;
    }

    fs::path folder_;
    fs::path input_;
    fs::path output_;
    Bytes content_ = RandomBytes(100'000, 11);
};

// The messages and statuses of the Linux program, byte for byte: usage
// errors 2 with the hint, failed runs 1 with the dialog's message, the
// help 0 on standard output with plain line feeds.
TEST_F(WindowsCli, RefusalsAndHelpGiveTheMessagesAndStatusesOfTheLinuxProgram) {
    const std::wstring in = input_.wstring(), out = output_.wstring();
    struct Case {
        std::vector<std::wstring> args;
        DWORD status;
        std::string err;
    };
    const Case cases[] = {
        {{L"-o", out},
         2,
         "cipherbench-cli: no input file: name the file to process with -i FILE\n"
         "Try 'cipherbench-cli --help'.\n"},
        {{L"-i", (folder_ / L"ない.bin").wstring(), L"-o", out},
         1,
         "Error: 入力ファイルがありません。\n"},
        {{L"-i", in, L"-o", out, L"--iv", L"12G4"}, 2, "Error: 設定データが不正です。(0-9,A-F)\n"},
        {{L"-i", in, L"-o", out, L"--nonce", L"123456789"},
         2,
         "Cipherbench: Enter no more than 8 characters.\n"},
        {{L"-i", in, L"-o", out, L"--mode", L"ofb"},
         2,
         "cipherbench-cli: invalid value 'ofb' for --mode\nTry 'cipherbench-cli --help'.\n"},
        {{L"-i", in, L"-o", out, L"--frobnicate"},
         2,
         "cipherbench-cli: unknown option '--frobnicate'\nTry 'cipherbench-cli --help'.\n"},
        {{L"-i", in, L"-o", out, L"--iv"},
         2,
         "cipherbench-cli: option '--iv' needs a value\nTry 'cipherbench-cli --help'.\n"},
        // A Japanese word reaches the program whole, in UTF-8.
        {{L"-i", in, L"-o", out, L"余分"},
         2,
         "cipherbench-cli: unexpected argument '余分'\nTry 'cipherbench-cli --help'.\n"},
        {{L"--sweep", L"-i", folder_.wstring()},
         1,
         "cipherbench-cli: cannot sweep over " + Utf8(folder_) +
             ": a sweep needs a regular file as input, and this is a folder\n"},
        {{L"--sweep", L"-i", L"NUL"},
         1,
         "cipherbench-cli: cannot sweep over NUL: a sweep needs a regular file as input, and "
         "this is a device\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCli(c.args);
        std::string all;
        for (const auto& a : c.args) all += text::Narrow(a) + " ";
        EXPECT_EQ(o.status, c.status) << all << "\n" << o.err;
        EXPECT_EQ(o.out, "") << all;
        EXPECT_EQ(o.err, c.err) << all;
    }
    EXPECT_FALSE(fs::exists(output_)) << "a refused run leaves no output";

    const Outcome help = RunCli({L"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: cipherbench-cli [OPTION]... -i INPUT [-o OUTPUT]\n", 0), 0u);
    EXPECT_EQ(help.out.find('\r'), std::string::npos) << "line feeds became CR LF";
    // It tells of this system's temporary folder and end requests.
    for (const char* words :
         {"The folder is made in %TEMP%", "(by Ctrl+C, Ctrl+Break, or", "130 for\nCtrl+C"})
        EXPECT_NE(help.out.find(words), std::string::npos) << words;
    EXPECT_EQ(help.out.find("TMPDIR"), std::string::npos);
}

// Names of over 300 characters with blanks and Japanese characters, as
// input and output: CTR twice gives the input back, and the JSON names
// the files as given, in UTF-8.
TEST_F(WindowsCli, JapaneseNamesPastTheClassicLimitAsInputAndOutput) {
    const fs::path deep = MakeDeepFolder(folder_, 300);
    ASSERT_FALSE(deep.empty()) << GetLastError();
    const fs::path input = deep / L"入力 ファイル.bin";
    const fs::path encrypted = deep / L"暗号文 ファイル.bin";
    const fs::path decrypted = deep / L"復号 ファイル.bin";
    ASSERT_GT(input.wstring().size(), 300u);
    ASSERT_TRUE(WriteFileOfLongName(input, content_));

    Outcome o =
        RunCli({L"-m", L"ctr", L"-f", L"json", L"-i", input.wstring(), L"-o", encrypted.wstring()});
    ASSERT_EQ(o.status, 0u) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_NE(o.out.find("\"input\": " + JsonString(input)), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\"output\": " + JsonString(encrypted)), std::string::npos) << o.out;
    const Bytes ciphertext = ReadFileOfLongName(encrypted);
    EXPECT_EQ(ciphertext.size(), content_.size());
    EXPECT_NE(ciphertext, content_);

    o = RunCli({L"-m", L"ctr", L"-i", encrypted.wstring(), L"-o", decrypted.wstring()});
    ASSERT_EQ(o.status, 0u) << o.err;
    EXPECT_TRUE(ReadFileOfLongName(decrypted) == content_);
}

// The sweep's folder is made in the folder of %TMP% / %TEMP% (a Japanese
// name here) and gone afterwards; a folder that a killed sweep left there
// is removed, anything else stays.
TEST_F(WindowsCli, SweepKeepsItsFolderInTempAndRemovesIt) {
    const fs::path temp = folder_ / L"一時 フォルダー";
    fs::create_directories(temp);
    // No process has an id this large.
    fs::create_directories(temp / L"cipherbench-sweep-99999999-0000abcd");
    fs::create_directories(temp / L"cipherbench-sweep-notanid-0000abcd");
    Launch launch;
    launch.args = {L"--sweep", L"--size", L"64K", L"-f", L"csv"};
    launch.environment = {{L"TMP", temp.wstring()}, {L"TEMP", temp.wstring()}};
    const Outcome o = RunCli(launch);
    ASSERT_EQ(o.status, 0u) << o.err;
    EXPECT_EQ(o.err, "");
    // A header and one row per combination: 2 ciphers, 3 key sizes, and
    // 6 modes of which 4 also run with two threads.
    EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1 + 2 * 3 * (6 + 4)) << o.out;
    // CSV ends its lines with CR LF on every system; no second CR.
    EXPECT_EQ(o.out.find("\r\r"), std::string::npos);
    EXPECT_EQ(SweepFolders(temp), std::vector<std::wstring>{L"cipherbench-sweep-notanid-0000abcd"});

    // Too little room: refused before anything is written, naming the
    // setting to change.
    launch.args = {L"--sweep", L"--size", L"68719476720"};
    const Outcome full = RunCli(launch);
    EXPECT_EQ(full.status, 1u);
    EXPECT_EQ(full.err.rfind("cipherbench-cli: not enough room in " + Utf8(temp) + ": ", 0), 0u)
        << full.err;
    EXPECT_NE(full.err.find("; choose a smaller --size or another TMP\n"), std::string::npos)
        << full.err;
    EXPECT_EQ(SweepFolders(temp).size(), 1u);
}

// Results that cannot be written (the reader is gone, or the program was
// started without a standard output) fail the program with the cause, as
// on Linux; the run's output file is complete and holds the data alone
// (a file the program opens never takes the missing stream's place).
TEST_F(WindowsCli, StandardOutputThatCannotBeWrittenFailsTheProgram) {
    for (const Launch::Output output : {Launch::Output::ReaderGone, Launch::Output::Missing}) {
        SCOPED_TRACE(static_cast<int>(output));
        Launch launch;
        launch.args = {L"-m", L"ctr", L"-i", input_.wstring(), L"-o", output_.wstring()};
        launch.output = output;
        const Outcome o = RunCli(launch);
        EXPECT_EQ(o.status, 1u);
        EXPECT_EQ(o.err.rfind(
                      "cipherbench-cli: the results could not be written to standard output: ", 0),
                  0u)
            << o.err;
        std::error_code error;
        EXPECT_EQ(fs::file_size(output_, error), content_.size());
        fs::remove(output_, error);
    }
}

// Takes the Ctrl+C meant for the program, so that the test goes on.
BOOL WINAPI IgnoreCtrlC(DWORD event) { return event == CTRL_C_EVENT; }

// Ctrl+C on the console during a sweep or a run: the sweep's folder, or
// the run's output, is removed, and the program says so and ends with
// 128 + SIGINT, as the Linux program on SIGINT. The program shares the
// test's console; where there is none (wine without a terminal) the event
// cannot be sent, and the test of that name in the tree runs this on a
// pseudo-terminal.
TEST_F(WindowsCli, CtrlCEndsASweepOrARunAndRemovesWhatItMade) {
    if (GetConsoleCP() == 0 && !AllocConsole()) GTEST_SKIP() << "no console to send Ctrl+C through";
    // What the program makes once its catcher is in place: the sweep's
    // folder, or the run's output file.
    static fs::path s_temp, s_output;
    s_temp = folder_ / L"一時";
    s_output = output_;
    fs::create_directories(s_temp);
    // A sparse input of 1 GiB: the run is still at work when Ctrl+C comes.
    const fs::path large = folder_ / L"大きい 入力.bin";
    std::ofstream(large, std::ios::binary).close();
    fs::resize_file(large, std::uintmax_t{1} << 30);
    const struct {
        std::vector<std::wstring> args;
        std::string message;
    } cases[] = {
        {{L"--sweep", L"--size", L"256M"},
         "cipherbench-cli: Interrupt: the sweep was stopped and its temporary folder removed\n"},
        {{L"-m", L"ctr", L"-i", large.wstring(), L"-o", output_.wstring()},
         "cipherbench-cli: Interrupt: the run was stopped and its output removed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(text::Narrow(c.args[0]));
        Launch launch;
        launch.args = c.args;
        launch.environment = {{L"TMP", s_temp.wstring()}, {L"TEMP", s_temp.wstring()}};
        static bool s_sent = false;
        s_sent = false;
        launch.whileRunning = [](const PROCESS_INFORMATION& process) {
            const auto atWork = [] {
                return !SweepFolders(s_temp).empty() || fs::exists(s_output);
            };
            for (int i = 0; i < 2000 && !atWork(); ++i) Sleep(10);
            SetConsoleCtrlHandler(&IgnoreCtrlC, TRUE);
            s_sent = atWork() && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
            if (!s_sent) TerminateProcess(process.hProcess, 1);
        };
        const Outcome o = RunCli(launch);
        SetConsoleCtrlHandler(&IgnoreCtrlC, FALSE);
        ASSERT_TRUE(s_sent) << "the program made nothing, or the console refused: "
                            << GetLastError() << "\n"
                            << o.err;
        EXPECT_EQ(o.status, kInterruptStatus) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_TRUE(SweepFolders(s_temp).empty());
        EXPECT_FALSE(fs::exists(output_));
    }
}

}  // namespace
