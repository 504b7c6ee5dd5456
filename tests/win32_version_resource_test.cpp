// Every Windows binary of the tree carries a version resource (run under
// wine): the version number of the build, the product name, and a file
// description and original file name of its own, as Explorer and the
// elevation prompt read them through the version API.
#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Binary {
    const char* file;                 // as the build names it
    const wchar_t* fileName;          // OriginalFilename
    const wchar_t* descriptionStart;  // what FileDescription begins with
    DWORD fileType;
};

// Test names and failures show the file, not the struct's bytes.
void PrintTo(const Binary& binary, std::ostream* out) { *out << binary.file; }

const Binary kBinaries[] = {
    {BLOCKFORGE_LIBRARY_FILE, BLOCKFORGE_LIBRARY_NAME, L"AES and Camellia block cipher library",
     VFT_DLL},
#ifdef CIPHERBENCH_PROGRAM
    {CIPHERBENCH_PROGRAM, L"Cipherbench.exe", L"Cipherbench", VFT_APP},
#endif
#ifdef CIPHERBENCH_CLI_PROGRAM
    {CIPHERBENCH_CLI_PROGRAM, L"cipherbench-cli.exe", L"cipherbench-cli", VFT_APP},
#endif
#ifdef FORGEINSTALLER_PROGRAM
    {FORGEINSTALLER_PROGRAM, L"Forgeinstaller.exe", L"Forgeinstaller", VFT_APP},
#endif
};

class VersionResource : public ::testing::TestWithParam<Binary> {
protected:
    void SetUp() override {
        path_ = fs::absolute(fs::path(GetParam().file));
        DWORD ignored = 0;
        DWORD size = GetFileVersionInfoSizeW(path_.c_str(), &ignored);
        ASSERT_NE(size, 0u) << path_.string() << " has no version resource (error "
                            << GetLastError() << ")";
        block_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path_.c_str(), 0, size, block_.data()));
    }

    // A string of the US English, UTF-16 table; empty when missing.
    std::wstring text(const wchar_t* name) {
        std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block_.data(), key.c_str(), &value, &length) || length == 0) return {};
        return static_cast<const wchar_t*>(value);
    }

    fs::path path_;
    std::vector<unsigned char> block_;
};

TEST_P(VersionResource, CarriesTheBuildsVersionNumber) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block_.data(), L"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(BLOCKFORGE_VERSION_MINOR, BLOCKFORGE_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, BLOCKFORGE_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, GetParam().fileType);
    EXPECT_EQ(text(L"FileVersion"), BLOCKFORGE_VERSION);
    EXPECT_EQ(text(L"ProductVersion"), BLOCKFORGE_VERSION);
}

TEST_P(VersionResource, NamesTheProductAndTheFile) {
    EXPECT_EQ(text(L"ProductName"), L"Blockforge");
    EXPECT_EQ(text(L"OriginalFilename"), GetParam().fileName);
    EXPECT_EQ(text(L"OriginalFilename"), path_.filename().wstring());
    std::wstring description = text(L"FileDescription");
    EXPECT_EQ(description.rfind(GetParam().descriptionStart, 0), 0u)
        << "description: " << fs::path(description).string();
}

std::string BinaryName(const ::testing::TestParamInfo<Binary>& info) {
    std::string name = fs::path(info.param.file).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Binaries, VersionResource, ::testing::ValuesIn(kBinaries), BinaryName);

}  // namespace
