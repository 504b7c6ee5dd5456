#include "platform/system_path_win32.h"

#include <windows.h>

#include "text/wide_text.h"

namespace platform {

namespace {

// CreateDirectoryW's limit, the lowest of the classic ones: a folder name
// must leave room for an 8.3 file name below MAX_PATH.
constexpr std::size_t kClassicLimit = MAX_PATH - 12;

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The system's full path of wide, or nothing when it has none.
std::wstring FullPath(const std::wstring& wide) {
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');
    }
    return {};
}

}  // namespace

std::wstring SystemPath(const std::string& name) {
    const std::wstring wide = text::Wide(name);
    // Already in a form that no length limit applies to.
    if (wide.size() < kClassicLimit || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\"))
        return wide;
    const std::wstring full = FullPath(wide);
    if (full.empty()) return wide;  // the call itself then says what is wrong
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace platform
