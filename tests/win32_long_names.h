// Files and folders of names past MAX_PATH for the Windows tests, reached
// through the "\\?\" form of an absolute name: the tests' own library
// calls (std::filesystem, fstream) take no long names.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace win32_long_names {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline std::wstring LongForm(const fs::path& path) { return L"\\\\?\\" + path.wstring(); }

inline bool WriteFileOfLongName(const fs::path& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    return ok;
}

inline Bytes ReadFileOfLongName(const fs::path& path) {
    HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    Bytes bytes(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
        bytes.clear();
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

// Removes the folder and everything below it.
inline void RemoveTreeOfLongName(const fs::path& folder) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((LongForm(folder) + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTreeOfLongName(folder / name);
            else
                DeleteFileW(LongForm(folder / name).c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(LongForm(folder).c_str());
}

// A folder below base whose full name is at least `length` characters,
// made of Japanese folder names of 40 characters each (below the 255 one
// name may have); made, with every folder on the way.
inline fs::path MakeDeepFolder(const fs::path& base, std::size_t length) {
    std::wstring part;
    while (part.size() < 40) part += L"暗号化テスト";
    part.resize(40);
    fs::path deep = base;
    while (deep.wstring().size() < length) {
        deep /= part;
        if (!CreateDirectoryW(LongForm(deep).c_str(), nullptr)) return {};
    }
    return deep;
}

}  // namespace win32_long_names
