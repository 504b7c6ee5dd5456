// The installer's logic on staging folders: what it copies and deletes,
// what it reports, and how the installed flag follows.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "library_files.h"
#include "library_installer.h"

namespace {

namespace fs = std::filesystem;
using forgeinstaller::k32BitLibrary;
using forgeinstaller::k64BitLibrary;
using forgeinstaller::LibraryInstaller;
using forgeinstaller::loaderName;
using forgeinstaller::missingSourceMessage;
using forgeinstaller::nonRegularSourceMessage;
using forgeinstaller::SystemFolders;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// Runs work in a child process and returns what it returns, or
// "(timed out)" when it takes more than seconds: an installer that waits on
// a FIFO must fail the test, not hang it. prepare runs in the child first.
std::string inChild(const std::function<std::string()>& work, int seconds = 10,
                    const std::function<void()>& prepare = {}) {
    int fromChild[2];
    if (pipe(fromChild) != 0) return "(no pipe)";
    const pid_t child = fork();
    if (child == 0) {
        close(fromChild[0]);
        if (prepare) prepare();
        const std::string result = work();
        if (write(fromChild[1], result.data(), result.size()) < 0) _exit(1);
        _exit(0);
    }
    close(fromChild[1]);
    std::string result;
    pollfd wait{fromChild[0], POLLIN, 0};
    char buffer[512];
    for (;;) {
        if (poll(&wait, 1, seconds * 1000) <= 0) {
            kill(child, SIGKILL);
            result = "(timed out)";
            break;
        }
        const ssize_t got = read(fromChild[0], buffer, sizeof buffer);
        if (got <= 0) break;
        result.append(buffer, static_cast<std::size_t>(got));
    }
    close(fromChild[0]);
    waitpid(child, nullptr, 0);
    return result;
}

// A program folder with lib/ holding both libraries, and empty system
// folders, all below a fresh temporary root.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/forgeinstaller-test-XXXXXX";
        root_ = mkdtemp(pattern);
        program_ = root_ / "program";
        fs::create_directories(program_ / "lib");
        system_ = root_ / "usr/local/lib/x86_64-linux-gnu";
        systemX86_ = root_ / "usr/local/lib/i386-linux-gnu";
        fs::create_directories(system_);
        fs::create_directories(systemX86_);
        writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v1");
        writeFile(program_ / "lib" / k32BitLibrary, "32-bit library v1");
    }
    void TearDown() override { fs::remove_all(root_); }

    LibraryInstaller twoFolders() {
        LibraryInstaller installer({system_.string(), systemX86_.string()}, program_.string(),
                                   false);
        installer.initialise();
        return installer;
    }
    LibraryInstaller oneFolder() {
        LibraryInstaller installer({systemX86_.string(), systemX86_.string()}, program_.string(),
                                   false);
        installer.initialise();
        return installer;
    }
    fs::path target64() const { return system_ / k64BitLibrary; }
    fs::path target32() const { return systemX86_ / k32BitLibrary; }
    // Nothing but the expected files (a library installed by the installer
    // counts twice: its file and the loader's name of it): no temporary
    // left behind.
    static std::size_t entries(const fs::path& folder) {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path root_, program_, system_, systemX86_;
};

TEST_F(InstallerTest, InstallCopiesBothAndReportsSuccess) {
    LibraryInstaller installer = twoFolders();
    EXPECT_TRUE(installer.twoFolders());
    EXPECT_FALSE(installer.installed());

    const auto report = installer.install();
    EXPECT_EQ(report.text, "正常にインストールされました。");
    EXPECT_EQ(report.caption, "OK");
    EXPECT_TRUE(installer.installed());
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(readFile(target32()), "32-bit library v1");
    EXPECT_EQ(fs::status(target64()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);

    // A second install replaces both silently.
    writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v2");
    writeFile(program_ / "lib" / k32BitLibrary, "32-bit library v2");
    EXPECT_EQ(installer.install().caption, "OK");
    EXPECT_EQ(readFile(target64()), "64-bit library v2");
    EXPECT_EQ(readFile(target32()), "32-bit library v2");
    EXPECT_EQ(entries(system_), 2u);
    EXPECT_EQ(entries(systemX86_), 2u);
}

TEST_F(InstallerTest, MissingSourceIsNamedAndNothingIsCopied) {
    struct Case {
        const char* removed[2];
        const char* named;
    };
    const Case cases[] = {
        {{k64BitLibrary, nullptr}, k64BitLibrary},
        {{k32BitLibrary, nullptr}, k32BitLibrary},
        {{k64BitLibrary, k32BitLibrary}, k64BitLibrary},  // both missing: the 64-bit one
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* name : c.removed)
            if (name) fs::remove(program_ / "lib" / name);
        LibraryInstaller installer = twoFolders();
        const auto report = installer.install();
        EXPECT_EQ(report.text, missingSourceMessage(c.named));
        EXPECT_EQ(report.caption, "Error");
        EXPECT_FALSE(installer.installed());
        EXPECT_EQ(entries(system_), 0u);
        EXPECT_EQ(entries(systemX86_), 0u);
        TearDown();
    }
    EXPECT_EQ(missingSourceMessage(k64BitLibrary),
              "カレントフォルダに'libBlockforge64.so'ファイルが有りません!");
}

TEST_F(InstallerTest, OneFolderInstallsOnlyThe32BitLibrary) {
    fs::remove(program_ / "lib" / k64BitLibrary);  // not needed on such a system
    LibraryInstaller installer = oneFolder();
    EXPECT_FALSE(installer.twoFolders());
    EXPECT_EQ(installer.target1(), (systemX86_ / k32BitLibrary).string());
    EXPECT_EQ(installer.install().caption, "OK");
    EXPECT_EQ(readFile(target32()), "32-bit library v1");
    EXPECT_EQ(entries(systemX86_), 2u);

    EXPECT_EQ(installer.uninstall().text, "正常にアンインストールされました。");
    EXPECT_FALSE(fs::exists(target32()));
    EXPECT_FALSE(installer.installed());
}

TEST_F(InstallerTest, InstalledFlagAtStartFollowsEitherTarget) {
    struct Case {
        bool with64, with32;
    };
    for (const Case c :
         {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        fs::remove(target64());
        fs::remove(target32());
        if (c.with64) writeFile(target64(), "old");
        if (c.with32) writeFile(target32(), "old");
        LibraryInstaller installer = twoFolders();
        EXPECT_EQ(installer.installed(), c.with64 || c.with32);

        // Uninstall deletes what is there and reports success, also when
        // nothing was there.
        const auto report = installer.uninstall();
        EXPECT_EQ(report.text, "正常にアンインストールされました。");
        EXPECT_EQ(report.caption, "OK");
        EXPECT_FALSE(fs::exists(target64()));
        EXPECT_FALSE(fs::exists(target32()));
        EXPECT_FALSE(installer.installed());
    }
}

TEST_F(InstallerTest, TargetRemovedBehindTheDialogsBackIsSkipped) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");
    fs::remove(target32());
    EXPECT_EQ(installer.uninstall().caption, "OK");
    EXPECT_FALSE(fs::exists(target64()));
}

// A copy that fails after another succeeded (the disk fills): the file
// already copied stays (no rollback), the flag stays as it was, and the
// message names the file and the cause. The file size limit makes the
// second write fail, as a full disk does.
TEST_F(InstallerTest, FailedSecondCopyKeepsTheFirstAndTheFlag) {
    writeFile(program_ / "lib" / k32BitLibrary, std::string(1 << 20, 'n'));
    const std::string result = inChild(
        [this] {
            LibraryInstaller installer = twoFolders();
            const auto report = installer.install();
            return report.text + "|" + report.caption + "|" + report.detail + "|" +
                   (installer.installed() ? "installed" : "not installed");
        },
        10,
        [] {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{256 << 10, 256 << 10};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    EXPECT_EQ(result, "インストールに失敗しました。|Error|" + target32().string() +
                          ": File too large|not installed");
    EXPECT_EQ(readFile(target64()), "64-bit library v1");  // no rollback
    EXPECT_EQ(entries(system_), 2u);                       // the file and its soname link
    EXPECT_EQ(entries(systemX86_), 0u) << "no temporary left";
}

// Whatever shows before the copies stops the install before the first:
// never one library without the other. Each case names the file and the
// system's cause after the message; a link to nothing is a missing file.
TEST_F(InstallerTest, EveryProblemThatShowsBeforehandStopsTheInstallBeforeAnyCopy) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<std::string()> text;
        std::function<std::string()> detail;
    };
    const bool debian = fs::exists("/etc/debian_version");
    const auto linkToNothing = [this](const char* name) {
        fs::remove(program_ / "lib" / name);
        fs::create_symlink(root_ / "nowhere" / name, program_ / "lib" / name);
    };
    const Case cases[] = {
        {"the 32-bit library a link to nothing (its package is not installed)",
         [&] { linkToNothing(k32BitLibrary); }, [] { return missingSourceMessage(k32BitLibrary); },
         [&] {
             return (program_ / "lib" / k32BitLibrary).string() + " is a link to " +
                    (root_ / "nowhere" / k32BitLibrary).string() + ", which does not exist" +
                    (debian ? "; the package libblockforge1:i386 provides it" : "");
         }},
        {"the 64-bit library a link to nothing", [&] { linkToNothing(k64BitLibrary); },
         [] { return missingSourceMessage(k64BitLibrary); },
         [&] {
             return (program_ / "lib" / k64BitLibrary).string() + " is a link to " +
                    (root_ / "nowhere" / k64BitLibrary).string() + ", which does not exist" +
                    (debian ? "; the package libblockforge1:amd64 provides it" : "");
         }},
        {"a file where the 32-bit folder should be",
         [this] {
             fs::remove_all(systemX86_);
             std::ofstream(systemX86_) << "not a folder";
         },
         [] { return std::string("インストールに失敗しました。"); },
         [this] { return systemX86_.string() + ": Not a directory"; }},
        {"a folder in place of the 32-bit target", [this] { fs::create_directory(target32()); },
         [] { return std::string("インストールに失敗しました。"); },
         [this] { return target32().string() + ": Is a directory"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.arrange();
        LibraryInstaller installer = twoFolders();
        const bool before = installer.installed();
        const auto report = installer.install();
        EXPECT_EQ(report.text, c.text());
        EXPECT_EQ(report.caption, "Error");
        EXPECT_EQ(report.detail, c.detail());
        EXPECT_FALSE(fs::exists(target64())) << "half installed";
        EXPECT_EQ(installer.installed(), before);
        TearDown();
    }
}

// A source that is there but cannot be read fails before the target
// changes; the installed file stays.
TEST_F(InstallerTest, FailedCopyLeavesTargetAndNoTemporary) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");
    // A link to nothing: reported as a missing file, nothing copied.
    fs::remove(program_ / "lib" / k64BitLibrary);
    fs::create_symlink(root_ / "nowhere", program_ / "lib" / k64BitLibrary);
    EXPECT_EQ(installer.install().text, missingSourceMessage(k64BitLibrary));
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(entries(system_), 2u);
    EXPECT_TRUE(installer.installed());
    // A copy that fails midway (see the full-disk cases) leaves the target
    // whole; replaceFile refuses a source it cannot open.
    fs::remove(program_ / "lib" / k64BitLibrary);
    EXPECT_FALSE(forgeinstaller::replaceFile((program_ / "lib" / k64BitLibrary).string(),
                                             target64().string()));
    EXPECT_EQ(forgeinstaller::lastErrorText(), "No such file or directory");
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(entries(system_), 2u);  // the file and its soname link
}

TEST_F(InstallerTest, FailedDeletionReportsAndKeepsTheFlag) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");
    // A directory in place of the 64-bit target cannot be unlinked.
    fs::remove(target64());
    fs::create_directory(target64());
    const auto report = installer.uninstall();
    EXPECT_EQ(report.text, "アンインストールに失敗しました。");
    EXPECT_EQ(report.caption, "Error");
    EXPECT_FALSE(fs::exists(target32()));  // already deleted, not restored
    EXPECT_TRUE(installer.installed());
}

// Anything in lib/ that is not a regular file, under either name, directly
// or through a link, is refused by name before anything is copied: a FIFO
// would wait for a writer, a device would be read without end.
TEST_F(InstallerTest, NonRegularSourceIsRefusedWithoutWaiting) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
        {"link to a FIFO",
         [this](const fs::path& p) {
             ASSERT_EQ(mkfifo((root_ / "fifo").c_str(), 0644), 0);
             fs::create_symlink(root_ / "fifo", p);
         }},
        {"link to a character device",
         [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"socket",
         [](const fs::path& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
             ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }},
    };
    for (const Case& c : cases) {
        for (const char* name : {k64BitLibrary, k32BitLibrary}) {
            SCOPED_TRACE(std::string(c.what) + " as " + name);
            SetUp();
            const fs::path source = program_ / "lib" / name;
            fs::remove(source);
            c.make(source);
            const std::string text = inChild([this] { return twoFolders().install().text; });
            EXPECT_EQ(text, nonRegularSourceMessage(name));
            EXPECT_EQ(entries(system_), 0u);
            EXPECT_EQ(entries(systemX86_), 0u);
            TearDown();
        }
    }
    EXPECT_EQ(nonRegularSourceMessage(k32BitLibrary),
              "lib フォルダの'libBlockforge.so'は通常のファイルではありません。");
}

// The copy itself opens the source without waiting and checks what it
// opened, so a FIFO put in place after the installer looked is refused too.
TEST_F(InstallerTest, CopyRefusesAFifoSwappedInAfterTheCheck) {
    writeFile(target64(), "old");
    const fs::path fifo = root_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string result = inChild([&] {
        return std::string(
            forgeinstaller::replaceFile(fifo.string(), target64().string()) ? "copied" : "refused");
    });
    EXPECT_EQ(result, "refused");
    EXPECT_EQ(readFile(target64()), "old");
    EXPECT_EQ(entries(system_), 1u);
}

// A disk that fills during the copy: the installed file keeps its old
// contents under its name and no temporary remains. The file size limit
// makes the write fail part-way, as a full disk does.
TEST_F(InstallerTest, FullDiskDuringTheCopyLeavesTheInstalledFile) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");
    writeFile(program_ / "lib" / k64BitLibrary, std::string(1 << 20, 'n'));
    const std::string text = inChild(
        [this] {
            LibraryInstaller again = twoFolders();
            return again.install().text + (again.installed() ? " installed" : "");
        },
        10,
        [] {
            signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
            const rlimit limit{256 << 10, 256 << 10};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    // The flag was set at start from the files already there.
    EXPECT_EQ(text, "インストールに失敗しました。 installed");
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(readFile(target32()), "32-bit library v1");
    EXPECT_EQ(entries(system_), 2u);
}

// The same on a real full disk: a small tmpfs, mounted in a mount namespace
// of the child's own so that nothing of it outlives the child. Skipped where
// the test may not mount.
TEST_F(InstallerTest, FullTmpfsDuringTheCopyLeavesTheInstalledFile) {
    const fs::path disk = root_ / "disk";
    fs::create_directories(disk);
    writeFile(program_ / "lib" / k64BitLibrary, std::string(1 << 20, 'n'));
    const std::string result = inChild([&] {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return std::string("(cannot mount)");
        const fs::path system = disk / "x86_64", systemX86 = disk / "i386";
        fs::create_directories(system);
        fs::create_directories(systemX86);
        writeFile(system / k64BitLibrary, "old");
        LibraryInstaller installer({system.string(), systemX86.string()}, program_.string(), false);
        installer.initialise();
        const std::string text = installer.install().text;
        return text + "|" + readFile(system / k64BitLibrary) + "|" +
               std::to_string(entries(system)) + "|" + std::to_string(entries(systemX86));
    });
    if (result == "(cannot mount)") GTEST_SKIP() << "no right to mount a tmpfs here";
    EXPECT_EQ(result, "インストールに失敗しました。|old|1|0");
}

// A signal that ends the program in the middle of a copy: the program still
// ends by that signal, but only once the temporary file is gone, and the
// installed file is the old one or the whole new one.
TEST_F(InstallerTest, SignalDuringTheCopyLeavesNoTemporary) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        SetUp();
        writeFile(target64(), "old");
        const std::string big(64 << 20, 'n');
        writeFile(program_ / "lib" / k64BitLibrary, big);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            twoFolders().install();
            _exit(0);
        }
        // Sent as soon as the temporary exists, so that it lands in the copy.
        for (int i = 0; i < 20000 && entries(system_) < 2; ++i) usleep(100);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(entries(system_), 1u);
        const std::string installed = readFile(target64());
        EXPECT_TRUE(installed == "old" || installed == big) << installed.size() << " bytes";
        TearDown();
    }
}

// Links in the target folders: a target that is a link is replaced by the
// file, never written through; a target folder that is a link is followed.
TEST_F(InstallerTest, LinksAtTheTargetsAreReplacedNotWrittenThrough) {
    const fs::path elsewhere = root_ / "elsewhere";
    writeFile(elsewhere, "not ours");
    fs::create_symlink(elsewhere, target64());
    fs::remove_all(systemX86_);
    fs::create_directories(root_ / "real-x86");
    fs::create_directory_symlink(root_ / "real-x86", systemX86_);
    LibraryInstaller installer = twoFolders();
    EXPECT_TRUE(installer.installed());  // the link counts as installed
    ASSERT_EQ(installer.install().caption, "OK");
    EXPECT_EQ(readFile(elsewhere), "not ours");
    EXPECT_FALSE(fs::is_symlink(target64()));
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(readFile(root_ / "real-x86" / k32BitLibrary), "32-bit library v1");

    fs::remove(target64());
    fs::create_symlink(elsewhere, target64());
    EXPECT_EQ(installer.uninstall().caption, "OK");
    EXPECT_EQ(readFile(elsewhere), "not ours");  // the link went, not its file
    EXPECT_FALSE(fs::exists(root_ / "real-x86" / k32BitLibrary));
}

// Programs look a library up by its soname, so each installed library gets
// that name too, as a relative link to its file, and loses it with the file.
// What had the name before the install is replaced; at uninstall, only the
// installer's own link goes.
TEST_F(InstallerTest, LoaderNameFollowsTheInstalledLibrary) {
    EXPECT_EQ(fs::path(loaderName(target64().string())).filename(), BLOCKFORGE_LIBRARY_SONAME);
    EXPECT_EQ(fs::path(loaderName(target32().string())).filename(),
              std::string(k32BitLibrary) + "." BLOCKFORGE_SOVERSION);

    enum class Before { Nothing, OldFile, LinkElsewhere, DanglingOwnLink };
    const auto prepare = [&](Before before, const fs::path& name, const fs::path& file) {
        fs::remove(name);
        switch (before) {
            case Before::Nothing:
                break;
            case Before::OldFile:
                writeFile(name, "old library");
                break;
            case Before::LinkElsewhere:
                fs::create_symlink(root_ / "elsewhere", name);
                break;
            case Before::DanglingOwnLink:
                fs::create_symlink(file.filename(), name);
                break;
        }
    };
    struct Case {
        Before beforeInstall;
        Before beforeUninstall;  // what replaces the installer's link, if anything
        bool nameStays;          // after the uninstall
    };
    const Case cases[] = {
        {Before::Nothing, Before::DanglingOwnLink, false},
        {Before::OldFile, Before::DanglingOwnLink, false},
        {Before::LinkElsewhere, Before::DanglingOwnLink, false},
        {Before::Nothing, Before::OldFile, true},
        {Before::Nothing, Before::LinkElsewhere, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.beforeInstall) * 10 + static_cast<int>(c.beforeUninstall));
        SetUp();
        const fs::path name64 = loaderName(target64().string());
        const fs::path name32 = loaderName(target32().string());
        writeFile(root_ / "elsewhere", "not ours");
        prepare(c.beforeInstall, name64, target64());
        prepare(c.beforeInstall, name32, target32());
        LibraryInstaller installer = twoFolders();
        ASSERT_EQ(installer.install().caption, "OK");
        for (const auto& [name, file] : {std::pair{name64, target64()}, {name32, target32()}}) {
            EXPECT_TRUE(fs::is_symlink(name));
            EXPECT_EQ(fs::read_symlink(name), file.filename());
            EXPECT_EQ(readFile(name), readFile(file));
        }
        EXPECT_EQ(entries(system_), 2u);
        EXPECT_EQ(readFile(root_ / "elsewhere"), "not ours");

        if (c.beforeUninstall != Before::DanglingOwnLink) {
            prepare(c.beforeUninstall, name64, target64());
            prepare(c.beforeUninstall, name32, target32());
        }
        ASSERT_EQ(installer.uninstall().caption, "OK");
        EXPECT_FALSE(fs::exists(target64()));
        EXPECT_EQ(fs::exists(fs::symlink_status(name64)), c.nameStays);
        EXPECT_EQ(fs::exists(fs::symlink_status(name32)), c.nameStays);
        EXPECT_EQ(readFile(root_ / "elsewhere"), "not ours");
        TearDown();
    }
}

// A program linked against the library finds the installed copy by the
// soname alone. LD_LIBRARY_PATH comes before the program's own search path
// (the build tree), so the loader's report says which copy it took.
TEST_F(InstallerTest, ProgramsLoadTheInstalledLibraryBySoname) {
    fs::copy_file(BLOCKFORGE_LIBRARY_FILE, program_ / "lib" / k64BitLibrary,
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(twoFolders().install().caption, "OK");
    const std::string command = "LD_LIBRARY_PATH='" + system_.string() + "' LD_DEBUG=libs '" +
                                PROC_STATUS_PROGRAM + "' 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string report;
    char buffer[4096];
    while (const std::size_t got = fread(buffer, 1, sizeof buffer, pipe))
        report.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << report;
    EXPECT_NE(report.find("calling init: " + loaderName(target64().string()) + "\n"),
              std::string::npos)
        << report;
}

// A folder under the loader's name cannot be replaced by the link: the
// install fails and says so, the folder stays, and no temporary link is left.
TEST_F(InstallerTest, FolderAtTheLoaderNameFailsTheInstall) {
    const fs::path name64 = loaderName(target64().string());
    fs::create_directory(name64);
    writeFile(name64 / "kept", "kept");
    LibraryInstaller installer = twoFolders();
    const auto report = installer.install();
    EXPECT_EQ(report.text, "インストールに失敗しました。");
    EXPECT_EQ(report.caption, "Error");
    EXPECT_FALSE(installer.installed());
    EXPECT_EQ(readFile(name64 / "kept"), "kept");
    EXPECT_EQ(entries(system_), 2u);  // the copied file (no rollback) and the folder
    EXPECT_FALSE(fs::exists(target32()));
}

// The link left by an install whose file someone else removed goes at
// uninstall; a failed deletion of the file keeps its name.
TEST_F(InstallerTest, LoaderNameOfAMissingOrStuckFile) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");
    fs::remove(target32());
    fs::remove(target64());
    fs::create_directory(target64());
    EXPECT_EQ(installer.uninstall().caption, "Error");
    EXPECT_FALSE(fs::exists(fs::symlink_status(loaderName(target32().string()))));
    EXPECT_TRUE(fs::is_symlink(loaderName(target64().string())));
}

// Odd characters in the folders and the program's path are only ever
// bytes of a path: no shell sees them.
TEST_F(InstallerTest, OddNamesInThePaths) {
    const fs::path odd = root_ / "a b'$(touch x)\n\nc;*";
    fs::create_directories(odd / "lib");
    fs::copy(program_ / "lib", odd / "lib");
    const fs::path system = root_ / "sys -rf" / "x";
    const fs::path systemX86 = root_ / "--x86";
    LibraryInstaller installer({system.string(), systemX86.string()}, odd.string(), false);
    installer.initialise();
    ASSERT_EQ(installer.install().caption, "OK");
    EXPECT_EQ(readFile(system / k64BitLibrary), "64-bit library v1");
    EXPECT_EQ(readFile(systemX86 / k32BitLibrary), "32-bit library v1");
    EXPECT_FALSE(fs::exists("x"));
    EXPECT_EQ(installer.uninstall().caption, "OK");
    EXPECT_FALSE(fs::exists(system / k64BitLibrary));
}

// Any spelling of the system's root is the real root, decided by identity.
TEST(InstallerFolders, RealRootByIdentity) {
    char pattern[] = "/tmp/forgeinstaller-roots-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    fs::create_directory_symlink("/", folder / "to-root");
    fs::create_directory_symlink(folder, folder / "to-folder");
    struct Case {
        std::string root;
        bool real;
    };
    const Case cases[] = {
        {"", true},
        {"/", true},
        {"//", true},
        {"/.", true},
        {"///./", true},
        {"/usr/..", true},
        {(folder / "to-root").string(), true},
        {(folder / "to-root").string() + "/", true},
        {folder.string(), false},
        {(folder / "to-folder").string(), false},
        {(folder / "not-yet").string(), false},
        {"/tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forgeinstaller::isRealRoot(c.root), c.real) << c.root;
        // Folders below a real root are the system's own.
        if (c.real) {
            EXPECT_EQ(forgeinstaller::knownSystemFolders(c.root).system,
                      "/usr/local/lib/x86_64-linux-gnu")
                << c.root;
        }
    }
    fs::remove_all(folder);
}

TEST(InstallerFolders, ProgramFolderIsTheExecutablesWhateverTheCurrentFolder) {
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    const fs::path before = fs::current_path();
    fs::current_path("/");
    EXPECT_EQ(forgeinstaller::programFolder(), executable.parent_path().string());
    fs::current_path(before);
}

TEST(InstallerFolders, KnownFoldersBelowARoot) {
    const auto real = forgeinstaller::knownSystemFolders("/");
    EXPECT_EQ(real.system, "/usr/local/lib/x86_64-linux-gnu");
    EXPECT_EQ(real.systemX86, "/usr/local/lib/i386-linux-gnu");
    const auto staged = forgeinstaller::knownSystemFolders("/tmp/stage/");
    EXPECT_EQ(staged.system, "/tmp/stage/usr/local/lib/x86_64-linux-gnu");
    EXPECT_EQ(staged.systemX86, "/tmp/stage/usr/local/lib/i386-linux-gnu");
    EXPECT_TRUE(forgeinstaller::isRealRoot(""));
    EXPECT_FALSE(forgeinstaller::isRealRoot("/tmp/stage"));
}

// A process that has the installed library mapped keeps working while the
// library is installed again: the new file replaces the old name, it does
// not overwrite the old file's pages.
TEST_F(InstallerTest, RunningProgramSurvivesReinstall) {
    fs::copy_file(BLOCKFORGE_LIBRARY_FILE, program_ / "lib" / k64BitLibrary,
                  fs::copy_options::overwrite_existing);
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().caption, "OK");

    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toChild[1]);
        void* library = dlopen(target64().c_str(), RTLD_NOW);
        if (!library) _exit(2);
        using Encrypt = int (*)(unsigned, unsigned, const unsigned char*, const unsigned char*,
                                unsigned char*, unsigned);
        auto encrypt = reinterpret_cast<Encrypt>(dlsym(library, "AES_ECB_encrypt"));
        char go;
        if (read(toChild[0], &go, 1) != 1) _exit(3);  // wait for the reinstall
        unsigned char key[16] = {}, block[16] = {};
        for (int i = 0; i < 1000; ++i)
            if (encrypt(0, 0, key, block, block, 16) != 0) _exit(4);
        _exit(0);
    }
    close(toChild[0]);
    usleep(100000);
    // Reinstall a different build of the same size and more, twice.
    std::string other = readFile(BLOCKFORGE_LIBRARY_FILE);
    for (char& c : other) c = static_cast<char>(~c);
    writeFile(program_ / "lib" / k64BitLibrary, other);
    EXPECT_EQ(installer.install().caption, "OK");
    EXPECT_EQ(installer.install().caption, "OK");
    ASSERT_EQ(write(toChild[1], "g", 1), 1);
    close(toChild[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
