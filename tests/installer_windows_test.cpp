// The installer's logic on Windows (run under wine): UTF-16 paths, the
// copy, delete and attribute calls, a library in use, and the whole path
// into the real System and SystemX86 folders.
#include <windows.h>
// windows.h first.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "library_files.h"
#include "library_installer.h"

namespace {

namespace fs = std::filesystem;
using forgeinstaller::k32BitLibrary;
using forgeinstaller::k64BitLibrary;
using forgeinstaller::LibraryInstaller;
using forgeinstaller::missingSourceMessage;
using forgeinstaller::SystemFolders;

const char kInstalled[] = "正常にインストールされました。";
const char kInstallFailed[] = "インストールに失敗しました。";
const char kUninstalled[] = "正常にアンインストールされました。";
const char kUninstallFailed[] = "アンインストールに失敗しました。";

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path fromUtf8(const std::string& text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A fresh folder below the temporary folder, with a Japanese name so that
// every path the installer handles needs UTF-16.
fs::path freshFolder() {
    static unsigned counter = 0;
    const fs::path folder =
        fs::temp_directory_path() /
        fs::path(
            u8"フォージ-" +
            std::u8string(
                reinterpret_cast<const char8_t*>(std::to_string(GetCurrentProcessId()).c_str())) +
            u8"-" +
            std::u8string(reinterpret_cast<const char8_t*>(std::to_string(counter++).c_str())));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The library built in this tree, as an absolute Windows path.
fs::path builtLibrary() { return fs::absolute(fs::path(BLOCKFORGE_LIBRARY_FILE)); }

// A program folder whose lib\ holds both libraries, and two empty folders
// standing for System and SystemX86.
class WindowsInstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = freshFolder();
        program_ = root_ / u8"プログラム";
        system_ = root_ / u8"システム";
        systemX86_ = root_ / u8"システム32";
        fs::create_directories(program_ / "lib");
        fs::create_directories(system_);
        fs::create_directories(systemX86_);
        writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v1");
        writeFile(program_ / "lib" / k32BitLibrary, "32-bit library v1");
    }
    void TearDown() override {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(root_, ignored);
    }

    LibraryInstaller twoFolders() {
        LibraryInstaller installer({utf8(system_), utf8(systemX86_)}, utf8(program_), false);
        installer.initialise();
        return installer;
    }
    fs::path target64() const { return system_ / k64BitLibrary; }
    fs::path target32() const { return systemX86_ / k32BitLibrary; }

    fs::path root_, program_, system_, systemX86_;
};

TEST_F(WindowsInstallerTest, InstallReinstallUninstallOnJapanesePaths) {
    LibraryInstaller installer = twoFolders();
    EXPECT_TRUE(installer.twoFolders());
    EXPECT_FALSE(installer.installed());
    // Targets are built with backslashes, as Windows writes paths.
    EXPECT_EQ(installer.target1(), utf8(system_) + "\\" + k64BitLibrary);

    EXPECT_EQ(installer.install().text, kInstalled);
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(readFile(target32()), "32-bit library v1");

    writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v2");
    writeFile(program_ / "lib" / k32BitLibrary, "32-bit library v2");
    EXPECT_EQ(installer.install().text, kInstalled);
    EXPECT_EQ(readFile(target64()), "64-bit library v2");
    EXPECT_EQ(readFile(target32()), "32-bit library v2");
    EXPECT_EQ(entries(system_), 1u) << "no temporary left";
    EXPECT_EQ(entries(systemX86_), 1u);

    // Started again, the dialog finds the installed files.
    EXPECT_TRUE(twoFolders().installed());
    EXPECT_EQ(installer.uninstall().text, kUninstalled);
    EXPECT_FALSE(fs::exists(target64()));
    EXPECT_FALSE(fs::exists(target32()));
    EXPECT_FALSE(installer.installed());
}

TEST_F(WindowsInstallerTest, MissingSourceIsNamedAndNothingIsCopied) {
    struct Case {
        const char* removed[2];
        const char* named;
    };
    const Case cases[] = {
        {{k64BitLibrary, nullptr}, k64BitLibrary},
        {{k32BitLibrary, nullptr}, k32BitLibrary},
        {{k64BitLibrary, k32BitLibrary}, k64BitLibrary},
    };
    for (const Case& c : cases) {
        SetUp();
        for (const char* name : c.removed)
            if (name) fs::remove(program_ / "lib" / name);
        LibraryInstaller installer = twoFolders();
        const auto report = installer.install();
        EXPECT_EQ(report.text, missingSourceMessage(c.named)) << c.named;
        EXPECT_EQ(report.caption, "Error");
        EXPECT_EQ(entries(system_), 0u);
        EXPECT_EQ(entries(systemX86_), 0u);
        TearDown();
    }
    EXPECT_EQ(missingSourceMessage(k64BitLibrary),
              "カレントフォルダに'Blockforge64.dll'ファイルが有りません!");
}

// A folder where a library should be is refused by name before anything is
// copied.
TEST_F(WindowsInstallerTest, FolderInPlaceOfALibraryIsRefused) {
    for (const char* name : {k64BitLibrary, k32BitLibrary}) {
        SetUp();
        fs::remove(program_ / "lib" / name);
        fs::create_directory(program_ / "lib" / name);
        LibraryInstaller installer = twoFolders();
        const auto report = installer.install();
        EXPECT_EQ(report.text, forgeinstaller::nonRegularSourceMessage(name));
        EXPECT_EQ(report.caption, "Error");
        EXPECT_EQ(entries(system_), 0u);
        EXPECT_EQ(entries(systemX86_), 0u);
        TearDown();
    }
}

// A read-only library in lib\ (as from read-only media) is installed as an
// ordinary file, so that it can be replaced and uninstalled later.
TEST_F(WindowsInstallerTest, ReadOnlySourceInstallsAsAnOrdinaryFile) {
    const fs::path source = program_ / "lib" / k64BitLibrary;
    ASSERT_TRUE(
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().text, kInstalled);
    const DWORD attributes = GetFileAttributesW(target64().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
    EXPECT_EQ(installer.install().text, kInstalled);
    EXPECT_EQ(installer.uninstall().text, kUninstalled);
}

// A source that another program holds open without sharing cannot be
// read: the failure message, the installed file unchanged, no temporary.
TEST_F(WindowsInstallerTest, UnreadableSourceFailsWithoutTrace) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().text, kInstalled);
    writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v2");
    HANDLE locked = CreateFileW((program_ / "lib" / k64BitLibrary).c_str(), GENERIC_READ, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    EXPECT_EQ(installer.install().text, kInstallFailed);
    CloseHandle(locked);
    EXPECT_EQ(readFile(target64()), "64-bit library v1");
    EXPECT_EQ(entries(system_), 1u) << "no temporary left";
    EXPECT_TRUE(installer.installed());
}

// A 32-bit library that a running program holds (as a loaded DLL is held)
// is found before anything is copied: the 64-bit library is not replaced
// either, and the message names the held file and the system's cause.
TEST_F(WindowsInstallerTest, AHeldTargetStopsTheInstallBeforeAnyCopy) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().text, kInstalled);
    writeFile(program_ / "lib" / k64BitLibrary, "64-bit library v2");
    writeFile(program_ / "lib" / k32BitLibrary, "32-bit library v2");
    HANDLE held = CreateFileW(target32().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto report = installer.install();
    CloseHandle(held);
    EXPECT_EQ(report.text, kInstallFailed);
    EXPECT_EQ(report.detail.rfind(utf8(target32()) + ": ", 0), 0u) << report.detail;
    EXPECT_GT(report.detail.size(), utf8(target32()).size() + 2) << "the system's cause";
    EXPECT_EQ(readFile(target64()), "64-bit library v1") << "half installed";
    EXPECT_EQ(entries(system_), 1u) << "no temporary left";
    EXPECT_EQ(entries(systemX86_), 1u) << "no temporary left";
}

// A read-only target cannot be deleted: the failure message, the flag stays,
// the 32-bit file already deleted stays deleted.
TEST_F(WindowsInstallerTest, UndeletableTargetReportsFailure) {
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().text, kInstalled);
    ASSERT_TRUE(SetFileAttributesW(target64().c_str(), FILE_ATTRIBUTE_READONLY));
    const auto report = installer.uninstall();
    EXPECT_EQ(report.text, kUninstallFailed);
    EXPECT_EQ(report.caption, "Error");
    EXPECT_TRUE(fs::exists(target64()));
    EXPECT_FALSE(fs::exists(target32()));
    EXPECT_TRUE(installer.installed());
}

// A library that a process has loaded: a reinstall either replaces it whole
// or reports the failure with the old file in place, and never leaves a
// temporary; the loaded library keeps working either way.
TEST_F(WindowsInstallerTest, LibraryInUseIsReplacedWholeOrReported) {
    fs::copy_file(builtLibrary(), program_ / "lib" / k64BitLibrary,
                  fs::copy_options::overwrite_existing);
    LibraryInstaller installer = twoFolders();
    ASSERT_EQ(installer.install().text, kInstalled);
    const std::string original = readFile(target64());

    HMODULE library = LoadLibraryW(target64().c_str());
    ASSERT_NE(library, nullptr);
    using Encrypt = int (*)(unsigned, unsigned, const unsigned char*, const unsigned char*,
                            unsigned char*, unsigned);
    const auto encrypt = reinterpret_cast<Encrypt>(
        reinterpret_cast<void*>(GetProcAddress(library, "AES_ECB_encrypt")));
    ASSERT_NE(encrypt, nullptr);

    std::string other = original;
    for (char& c : other) c = static_cast<char>(~c);
    writeFile(program_ / "lib" / k64BitLibrary, other);
    const auto report = installer.install();
    std::printf("reinstall over the loaded library: %s\n", report.caption.c_str());
    if (report.text == kInstalled) {
        EXPECT_EQ(readFile(target64()), other);
    } else {
        EXPECT_EQ(report.text, kInstallFailed);
        EXPECT_EQ(readFile(target64()), original);
    }
    EXPECT_EQ(entries(system_), 1u) << "no temporary left";
    if (report.text != kInstalled) {
        EXPECT_EQ(report.detail.rfind(utf8(target64()) + ": ", 0), 0u) << report.detail;
        EXPECT_GT(report.detail.size(), utf8(target64()).size() + 2) << "the system's cause";
    }

    // Removing it while it is loaded: either it goes, or the message names
    // the file and the system's cause, and the library stays installed.
    const auto removal = installer.uninstall();
    std::printf("uninstall of the loaded library: %s\n", removal.caption.c_str());
    if (removal.text == kUninstalled) {
        EXPECT_FALSE(fs::exists(target64()));
    } else {
        EXPECT_EQ(removal.text, kUninstallFailed);
        EXPECT_EQ(removal.detail.rfind(utf8(target64()) + ": ", 0), 0u) << removal.detail;
        EXPECT_GT(removal.detail.size(), utf8(target64()).size() + 2) << "the system's cause";
        EXPECT_TRUE(fs::exists(target64()));
        EXPECT_TRUE(installer.installed());
    }

    unsigned char key[16] = {}, block[16] = {};
    EXPECT_EQ(encrypt(0, 0, key, block, block, 16), 0);
    FreeLibrary(library);
}

TEST(WindowsInstallerFolders, ProgramFolderIsTheExecutablesWhateverTheCurrentFolder) {
    wchar_t module[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, module, MAX_PATH), 0u);
    const fs::path executable(module);
    const fs::path before = fs::current_path();
    fs::current_path(fs::temp_directory_path());
    EXPECT_EQ(forgeinstaller::programPath(), utf8(executable));
    EXPECT_EQ(forgeinstaller::programFolder(), utf8(executable.parent_path()));
    fs::current_path(before);
}

TEST(WindowsInstallerFolders, KnownFoldersAndBelowARoot) {
    const SystemFolders real = forgeinstaller::knownSystemFolders("");
    // A 64-bit Windows (and wine's 64-bit prefix) has two system folders.
    EXPECT_EQ(
        CompareStringOrdinal(fromUtf8(real.system).c_str(), -1, L"C:\\windows\\system32", -1, TRUE),
        CSTR_EQUAL)
        << real.system;
    EXPECT_EQ(CompareStringOrdinal(fromUtf8(real.systemX86).c_str(), -1, L"C:\\windows\\syswow64",
                                   -1, TRUE),
              CSTR_EQUAL)
        << real.systemX86;
    const SystemFolders staged = forgeinstaller::knownSystemFolders("D:\\stage\\");
    EXPECT_EQ(staged.system, "D:\\stage" + real.system.substr(2));
    EXPECT_EQ(staged.systemX86, "D:\\stage" + real.systemX86.substr(2));
}

// The whole path: the libraries go into the prefix's System32 and SysWOW64
// and come out again; a program then finds Blockforge64.dll by name.
TEST(WindowsInstallerSystemFolders, InstallReinstallUninstall) {
    const fs::path program = freshFolder();
    fs::create_directories(program / "lib");
    fs::copy_file(builtLibrary(), program / "lib" / k64BitLibrary);
    const std::string peer = BLOCKFORGE_PEER_LIBRARY_FILE;
    if (!peer.empty())
        fs::copy_file(fs::absolute(fs::path(peer)), program / "lib" / k32BitLibrary);
    else
        writeFile(program / "lib" / k32BitLibrary, "stands for the 32-bit library");

    LibraryInstaller installer(forgeinstaller::knownSystemFolders(""), utf8(program), false);
    installer.initialise();
    ASSERT_TRUE(installer.twoFolders());
    if (installer.installed()) {
        ASSERT_EQ(installer.uninstall().text, kUninstalled);
    }

    // One library missing: nothing copied.
    fs::rename(program / "lib" / k32BitLibrary, program / "32-bit aside");
    EXPECT_EQ(installer.install().text, missingSourceMessage(k32BitLibrary));
    EXPECT_FALSE(fs::exists(fromUtf8(installer.target1())));
    fs::rename(program / "32-bit aside", program / "lib" / k32BitLibrary);

    EXPECT_EQ(installer.install().text, kInstalled);
    EXPECT_EQ(installer.install().text, kInstalled);
    EXPECT_EQ(readFile(fromUtf8(installer.target1())), readFile(builtLibrary()));
    EXPECT_EQ(readFile(fromUtf8(installer.target2())), readFile(program / "lib" / k32BitLibrary));

    // By name, searching the system folder only (this program's own folder
    // holds the built library too).
    HMODULE library = LoadLibraryExW(L"Blockforge64.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    ASSERT_NE(library, nullptr) << "the installed library is found by name";
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(library, loaded, MAX_PATH);
    EXPECT_EQ(utf8(fs::path(loaded)), installer.target1());
    FreeLibrary(library);

    EXPECT_EQ(installer.uninstall().text, kUninstalled);
    EXPECT_FALSE(fs::exists(fromUtf8(installer.target1())));
    EXPECT_FALSE(fs::exists(fromUtf8(installer.target2())));
    fs::remove_all(program);
}

}  // namespace
