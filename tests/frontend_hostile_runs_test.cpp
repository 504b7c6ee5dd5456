// The benchmark dialog's logic against a hostile user and a hostile
// system: links and ".." in the names, files that change during a run, a
// full disk, signals, inputs that are no regular file, over-long fields,
// read errors and missing file locks. Every case checks the input file's
// checksum after the run, and that a failed run leaves no output behind.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

#include "frontend_fixture.h"
#include "hex_text.h"
#include "hostile_files.h"
#include "platform/file_io.h"
#include "platform/injected_faults.h"

namespace {

using namespace cipherbench;
using namespace frontend_testing;
using dialog::Answer;

constexpr std::int64_t kMiB = 1 << 20;
constexpr const char* kShrunk = "入力ファイルが実行中に短くなりました。";

// Faults switched on for one case, off again afterwards.
struct FaultScope {
    FaultScope() { platform::Faults() = {}; }
    ~FaultScope() { platform::Faults() = {}; }
};

void Append(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One hostile case. The folder holds "in.bin" (the content), "other/" with
// its own "in.bin", "lnk" -> "other/sub", "hard.bin" (a hard link to the
// input), "sym.bin" (a symbolic link to it) and "here" -> the folder.
struct HostileCase {
    const char* name;
    std::string input = "in.bin";  // relative to the folder unless absolute
    std::string output = "out.bin";
    std::int32_t mode = kModeCtr;
    std::int32_t threading = kSingleThread;
    std::int64_t size = 4096;
    std::optional<Answer> answer{};                      // to the overwrite question
    std::function<void(const std::string&)> arrange{};   // before the run, given the folder
    std::function<void(const std::string& input)> on{};  // switches faults on
    // Expected:
    std::vector<std::string> messages{};  // texts, in order
    std::string detail{};                 // of the last message
    bool succeeds = false;
    // The input afterwards: unchanged, processed in place, or as arranged.
    using InputAfter = hostile::InputAfter;
    InputAfter inputAfter = InputAfter::Unchanged;
    std::string writtenFile{};  // a file that must hold the processed input
    bool outputRemains = false;
    int endRequest = 0;
};

class HostileRuns : public ::testing::Test {
protected:
    TempDir dir;
    std::string folder = dir.path().string();
    Bytes otherContent = RandomBytes(4096, 99);

    Bytes prepare(const HostileCase& c) {
        fs::remove_all(dir.path());
        fs::create_directories(dir.path() / "other" / "sub");
        const Bytes content = RandomBytes(static_cast<std::size_t>(c.size), 3);
        WriteFile(dir.file("in.bin"), content);
        WriteFile(dir.file("other/in.bin"), otherContent);
        fs::create_directory_symlink("other/sub", dir.path() / "lnk");
        fs::create_hard_link(dir.path() / "in.bin", dir.path() / "hard.bin");
        fs::create_symlink("in.bin", dir.path() / "sym.bin");
        fs::create_directory_symlink(dir.path(), dir.path() / "here");
        if (c.arrange) c.arrange(folder);
        return content;
    }

    std::string resolve(const std::string& name) const {
        return name.empty() || name[0] == '/' ? name : folder + "/" + name;
    }

    void check(const HostileCase& c) {
        SCOPED_TRACE(c.name);
        const Bytes content = prepare(c);
        const std::string input = resolve(c.input);
        const std::string output = resolve(c.output);
        std::error_code ec;
        const std::string realInput =
            fs::is_regular_file(input, ec) ? fs::canonical(input).string() : input;
        FaultScope faults;
        if (c.on) c.on(realInput);

        Bench b;
        b.select(kModeButton[c.mode]);
        b.select(kThreadButton[c.threading]);
        b.setText(ctl::kInputPath, input);
        b.setText(ctl::kOutputPath, output);
        if (c.answer) b.window.answers = {*c.answer};
        b.run();
        platform::Faults() = {};

        std::vector<std::string> texts;
        for (const auto& m : b.window.messages) texts.push_back(m.text);
        EXPECT_EQ(texts, c.messages);
        if (!b.window.messages.empty()) {
            EXPECT_EQ(b.window.messages.back().detail, c.detail);
        }
        EXPECT_EQ(b.result() != "", c.succeeds) << b.result();
        EXPECT_EQ(b.dlg.m_endRequest, c.endRequest);
        EXPECT_EQ(b.window.ended(), c.endRequest != 0);

        hostile::ExpectFilesAfterRun({c.inputAfter, resolve(c.writtenFile),
                                      c.outputRemains || output == input || c.mode == kModeCbcMac},
                                     realInput, content, ProcessedWithDefaults(c.mode, content),
                                     dir.file("other/in.bin"), otherContent, output);
    }
};

const std::string kOpenInput = "入力ファイルがオープンできません。";
const std::string kCtrFailed = "CTR暗号化/復号化に失敗しました。";
const std::string kOverwrite = "元ファイルに上書きします！";

TEST_F(HostileRuns, NamesOfTheInputAndNamesThatOnlyLookLikeIt) {
    const HostileCase cases[] = {
        // "lnk/.." is "other", not the folder: a new file there, no question.
        {.name = "output through a link and ..",
         .output = "lnk/../in.bin",
         .succeeds = true,
         .writtenFile = "other/in.bin"},
        // The input is other/in.bin; the output in.bin is another file.
        {.name = "input through a link and ..",
         .input = "lnk/../in.bin",
         .output = "in.bin",
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Custom,
         .outputRemains = true},
        {.name = "the same name, declined", .output = "in.bin", .messages = {kOverwrite}},
        {.name = "a hard link, declined", .output = "hard.bin", .messages = {kOverwrite}},
        {.name = "a symbolic link, declined", .output = "sym.bin", .messages = {kOverwrite}},
        {.name = "a path through a link to the folder, accepted",
         .output = "here/./in.bin",
         .answer = Answer::Ok,
         .messages = {kOverwrite},
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Processed},
        {.name = "a hard link, accepted, two threads",
         .output = "hard.bin",
         .threading = kMultiThread,
         .size = 3 * kMiB + 5,
         .answer = Answer::Ok,
         .messages = {kOverwrite},
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Processed},
    };
    for (const HostileCase& c : cases) check(c);
}

TEST_F(HostileRuns, InputsThatAreNoRegularFile) {
    const HostileCase cases[] = {
        {.name = "a FIFO",
         .input = "fifo",
         .arrange = [](const std::string& f) { mkfifo((f + "/fifo").c_str(), 0600); },
         .messages = {kOpenInput},
         .detail = "not a regular file",
         .inputAfter = HostileCase::InputAfter::Custom},
        {.name = "a folder",
         .input = "other",
         .messages = {kOpenInput},
         .detail = "Is a directory",
         .inputAfter = HostileCase::InputAfter::Custom},
        {.name = "a device",
         .input = "/dev/zero",
         .messages = {kOpenInput},
         .detail = "not a regular file",
         .inputAfter = HostileCase::InputAfter::Custom},
    };
    for (const HostileCase& c : cases) check(c);
}

// A name the system cannot follow is reported as missing, with the
// system's reason when it is not the name's plain absence.
TEST_F(HostileRuns, InputNamesTheSystemCannotFollow) {
    const std::string kMissing = "入力ファイルがありません。";
    std::vector<HostileCase> cases = {
        {.name = "absent",
         .input = "absent.bin",
         .messages = {kMissing},
         .inputAfter = HostileCase::InputAfter::Custom},
        {.name = "a loop of symbolic links",
         .input = "loop/in.bin",
         .arrange = [](const std::string& f) { fs::create_symlink("loop", f + "/loop"); },
         .messages = {kMissing},
         .detail = "Too many levels of symbolic links",
         .inputAfter = HostileCase::InputAfter::Custom},
        {.name = "a name too long for the file system",
         .input = std::string(300, 'n'),
         .messages = {kMissing},
         .detail = "File name too long",
         .inputAfter = HostileCase::InputAfter::Custom},
        {.name = "a path through a file",
         .input = "in.bin/x",
         .messages = {kMissing},
         .detail = "Not a directory",
         .inputAfter = HostileCase::InputAfter::Custom},
    };
    // Root may search any folder.
    if (geteuid() != 0)
        cases.push_back({.name = "a folder that may not be searched",
                         .input = "closed/in.bin",
                         .arrange =
                             [](const std::string& f) {
                                 fs::create_directory(f + "/closed");
                                 fs::permissions(f + "/closed", fs::perms::none);
                             },
                         .messages = {kMissing},
                         .detail = "Permission denied",
                         .inputAfter = HostileCase::InputAfter::Custom});
    for (const HostileCase& c : cases) check(c);
    std::error_code ignored;
    fs::permissions(dir.path() / "closed", fs::perms::owner_all, ignored);
}

TEST_F(HostileRuns, InputsThatChangeDuringTheRun) {
    const auto grow = [](const std::string& input) {
        platform::Faults().beforeRead = [input, done = false](int) mutable {
            if (!done) Append(input, RandomBytes(8192, 5));
            done = true;
        };
    };
    const auto shrink = [](const std::string& input) {
        platform::Faults().beforeRead = [input, done = false](int) mutable {
            if (!done) fs::resize_file(input, 1000);
            done = true;
        };
    };
    const HostileCase cases[] = {
        // Exactly the size measured at the open is processed.
        {.name = "grows, one call",
         .on = grow,
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Grown,
         .writtenFile = "out.bin"},
        {.name = "grows, chunked",
         .threading = kMultiThread,
         .on = grow,
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Grown,
         .writtenFile = "out.bin"},
        {.name = "shrinks, one call",
         .on = shrink,
         .messages = {kCtrFailed},
         .detail = kShrunk,
         .inputAfter = HostileCase::InputAfter::Shrunk},
        {.name = "shrinks, chunked",
         .threading = kMultiThread,
         .on = shrink,
         .messages = {kCtrFailed},
         .detail = kShrunk,
         .inputAfter = HostileCase::InputAfter::Shrunk},
        {.name = "shrinks in place",
         .output = "in.bin",
         .answer = Answer::Ok,
         .on = shrink,
         .messages = {kOverwrite, kCtrFailed},
         .detail = kShrunk,
         .inputAfter = HostileCase::InputAfter::Shrunk},
    };
    for (const HostileCase& c : cases) check(c);
}

TEST_F(HostileRuns, ReadErrorsAndMissingLocks) {
    const auto readFails = [](const std::string&) { platform::Faults().readsBeforeFailure = 0; };
    const HostileCase cases[] = {
        {.name = "read error, one call",
         .on = readFails,
         .messages = {kCtrFailed},
         .detail = "Input/output error"},
        {.name = "read error, chunked",
         .threading = kMultiThread,
         .on = readFails,
         .messages = {kCtrFailed},
         .detail = "Input/output error"},
        {.name = "read error, CBC-MAC",
         .mode = kModeCbcMac,
         .on = readFails,
         .messages = {"CBC-MAC作成に失敗しました。"},
         .detail = "Input/output error"},
        {.name = "read error in place",
         .output = "sym.bin",
         .answer = Answer::Ok,
         .on = readFails,
         .messages = {kOverwrite, kCtrFailed},
         .detail = "Input/output error"},
        // A file system without open-file-description locks still runs.
        {.name = "no locks (ENOLCK)",
         .on = [](const std::string&) { platform::Faults().lockError = ENOLCK; },
         .succeeds = true,
         .writtenFile = "out.bin"},
        {.name = "no locks (EINVAL), in place",
         .output = "hard.bin",
         .answer = Answer::Ok,
         .on = [](const std::string&) { platform::Faults().lockError = EINVAL; },
         .messages = {kOverwrite},
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Processed},
    };
    for (const HostileCase& c : cases) check(c);
}

TEST_F(HostileRuns, FullDisks) {
    const HostileCase cases[] = {
        // A device is written as it is and never removed.
        {.name = "/dev/full",
         .output = "/dev/full",
         .messages = {kCtrFailed},
         .detail = "No space left on device",
         .outputRemains = true},
    };
    for (const HostileCase& c : cases) check(c);
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// A small tmpfs that fills up during the run. Needs the right to mount
// (root); elsewhere the case is skipped with a message.
TEST_F(HostileRuns, AFullFileSystemLeavesNoPartialOutput) {
    TempDir mountPoint;
    const std::string where = mountPoint.path().string();
    if (mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "); the full-disk case runs as root";
    struct Unmount {
        std::string where;
        ~Unmount() { umount2(where.c_str(), MNT_DETACH); }
    } unmount{where};
    for (std::int32_t threading : {kSingleThread, kMultiThread}) {
        const HostileCase c{.name = "tmpfs of 1 MiB",
                            .output = where + "/out.bin",
                            .threading = threading,
                            .size = 3 * kMiB,
                            .messages = {kCtrFailed},
                            .detail = "No space left on device"};
        check(c);
        EXPECT_TRUE(fs::is_empty(where)) << "the partial output remains";
    }
}

TEST_F(HostileRuns, SignalsDuringARun) {
    const auto signalDuringRead = [](int signal) {
        return [signal](const std::string&) {
            platform::Faults().beforeRead = [signal, done = false](int) mutable {
                if (!done) std::raise(signal);
                done = true;
            };
        };
    };
    const HostileCase cases[] = {
        // The run stops and removes its output; the dialog ends.
        {.name = "SIGINT", .on = signalDuringRead(SIGINT), .endRequest = SIGINT},
        {.name = "SIGTERM, two threads",
         .threading = kMultiThread,
         .size = 64 * kMiB + 4096,
         .on = signalDuringRead(SIGTERM),
         .endRequest = SIGTERM},
        // In place the run is finished first: the input is whole.
        {.name = "SIGTERM in place",
         .output = "hard.bin",
         .answer = Answer::Ok,
         .on = signalDuringRead(SIGTERM),
         .messages = {kOverwrite},
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Processed,
         .endRequest = SIGTERM},
        {.name = "SIGINT in place, chunked",
         .output = "in.bin",
         .threading = kMultiThread,
         .size = 64 * kMiB + 4096,
         .answer = Answer::Ok,
         .on = signalDuringRead(SIGINT),
         .messages = {kOverwrite},
         .succeeds = true,
         .inputAfter = HostileCase::InputAfter::Processed,
         .endRequest = SIGINT},
    };
    for (const HostileCase& c : cases) check(c);
}

// A failure part-way through a run in place says exactly how much of the
// input was processed.
TEST_F(HostileRuns, AFailureInPlaceSaysHowManyLeadingBytesWereProcessed) {
    HostileCase c{
        .name = "read error at the second chunk",
        .output = "in.bin",
        .threading = kMultiThread,
        .size = 64 * kMiB + 4096,
        .answer = Answer::Ok,
        .on = [](const std::string&) { platform::Faults().readsBeforeFailure = 1; },
        .messages = {kOverwrite, kCtrFailed + "\r\n入力ファイルの先頭67108864バイトは処理済みです("
                                              "残りは元のままです)。"},
        .detail = "Input/output error",
        .inputAfter = HostileCase::InputAfter::Custom};
    check(c);
    const Bytes content = RandomBytes(static_cast<std::size_t>(c.size), 3);
    Bytes expected =
        ProcessedWithDefaults(kModeCtr, Bytes(content.begin(), content.begin() + 64 * kMiB));
    expected.insert(expected.end(), content.begin() + 64 * kMiB, content.end());
    EXPECT_EQ(FileChecksum(dir.file("in.bin")), Checksum(expected));
}

TEST_F(HostileRuns, OverLongFieldsAreRefusedNotCut) {
    struct Case {
        const char* name;
        int id;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"output name", ctl::kOutputPath, folder + "/" + std::string(4096, 'p'),
         "Enter no more than 4096 characters."},
        {"input name", ctl::kInputPath, folder + "/" + std::string(4096, 'p'),
         "Enter no more than 4096 characters."},
        {"key", ctl::kKeyText1, std::string(33, 'A'), "Enter no more than 32 characters."},
        {"nonce", ctl::kCtrNonce, "123456789", "Enter no more than 8 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes content = prepare(HostileCase{.name = c.name});
        Bench b;
        b.select(ctl::kCtr);
        b.setText(ctl::kInputPath, dir.file("in.bin"));
        b.setText(ctl::kOutputPath, dir.file("out.bin"));
        b.setText(c.id, c.text);  // as a file picker or a paste puts it there
        b.run();
        ASSERT_EQ(b.window.messages.size(), 1u);
        EXPECT_EQ(b.window.messages[0].text, c.message);
        EXPECT_EQ(b.window.focus(), c.id);
        EXPECT_EQ(b.window.windowText(c.id), c.text) << "the text was cut";
        EXPECT_EQ(b.result(), "");
        EXPECT_FALSE(fs::exists(dir.file("out.bin")));
        EXPECT_EQ(FileChecksum(dir.file("in.bin")), Checksum(content));
    }
}

// The identity rule of the file layer itself: an output that reaches a
// file held as input is refused before it is truncated, with locks and on
// a file system without them.
TEST(FileLayer, AnOutputNeverReachesAHeldInput) {
    TempDir dir;
    const std::string input = dir.file("in.bin");
    const Bytes content = RandomBytes(1000, 4);
    WriteFile(input, content);
    ASSERT_EQ(link(input.c_str(), dir.file("hard.bin").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), dir.file("sym.bin").c_str()), 0);
    for (int lockError : {0, ENOLCK, EINVAL}) {
        FaultScope faults;
        platform::Faults().lockError = lockError;
        const int in = platform::OpenInputFile(input, false);
        ASSERT_GE(in, 0) << lockError;
        for (const std::string& name : {input, dir.file("hard.bin"), dir.file("sym.bin")}) {
            EXPECT_LT(platform::CreateOutputFile(name), 0) << name << " " << lockError;
            EXPECT_EQ(platform::LastErrorText(), "the file is in use by another open of it");
        }
        platform::CloseFile(in);
        EXPECT_EQ(ReadFile(input), content);
        // Once the input is closed the name is free again.
        const int out = platform::CreateOutputFile(dir.file("hard.bin"));
        EXPECT_GE(out, 0);
        platform::CloseFile(out);
        WriteFile(input, content);
    }
}

// A failed run's output is removed only while its name still leads to it.
TEST(FileLayer, DiscardRemovesOnlyTheFileItWrote) {
    TempDir dir;
    const std::string name = dir.file("out.bin");
    int fd = platform::CreateOutputFile(name);
    ASSERT_GE(fd, 0);
    platform::DiscardOutputFile(fd, name);
    platform::CloseFile(fd);
    EXPECT_FALSE(fs::exists(name));

    // The name now leads to another file: that file stays, the written one
    // is emptied.
    fd = platform::CreateOutputFile(name);
    ASSERT_GE(fd, 0);
    const Bytes data = RandomBytes(100, 1);
    ASSERT_EQ(platform::WriteFully(fd, data.data(), 100), 100);
    fs::rename(name, dir.file("moved.bin"));
    WriteFile(name, RandomBytes(10, 2));
    platform::DiscardOutputFile(fd, name);
    platform::CloseFile(fd);
    EXPECT_EQ(fs::file_size(name), 10u);
    EXPECT_EQ(fs::file_size(dir.file("moved.bin")), 0u);

    // Another hard link keeps no partial data.
    fd = platform::CreateOutputFile(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(link(name.c_str(), dir.file("second.bin").c_str()), 0);
    ASSERT_EQ(platform::WriteFully(fd, data.data(), 100), 100);
    platform::DiscardOutputFile(fd, name);
    platform::CloseFile(fd);
    EXPECT_FALSE(fs::exists(name));
    EXPECT_EQ(fs::file_size(dir.file("second.bin")), 0u);

    // A symbolic link as the name: the link stays, its target is emptied.
    fs::create_symlink("moved.bin", dir.file("link.bin"));
    fd = platform::CreateOutputFile(dir.file("link.bin"));
    ASSERT_EQ(platform::WriteFully(fd, data.data(), 100), 100);
    platform::DiscardOutputFile(fd, dir.file("link.bin"));
    platform::CloseFile(fd);
    EXPECT_TRUE(fs::is_symlink(dir.file("link.bin")));
    EXPECT_EQ(fs::file_size(dir.file("moved.bin")), 0u);
}

}  // namespace
