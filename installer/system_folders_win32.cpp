// The Windows side of system_folders.h: the shell's known folders and the
// module path of the running executable, converted to UTF-8.
#include <windows.h>
// windows.h first: the shell header needs its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "system_folders.h"
#include "text/wide_text.h"

namespace forgeinstaller {

namespace {

// The path of a known folder, or empty when the shell has none.
std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR wide = nullptr;
    std::string path;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &wide))) path = text::Narrow(wide);
    CoTaskMemFree(wide);
    return path;
}

// "C:\Windows\System32" below root: root + "\Windows\System32".
std::string belowRoot(const std::string& root, const std::string& folder) {
    if (isRealRoot(root) || folder.size() < 2 || folder[1] != ':') return folder;
    std::string prefix = root;
    while (prefix.size() > 1 && (prefix.back() == '\\' || prefix.back() == '/')) prefix.pop_back();
    return prefix + folder.substr(2);
}

}  // namespace

bool isRealRoot(const std::string& root) { return root.empty(); }

SystemFolders knownSystemFolders(const std::string& root) {
    // The shell's known-folder calls want COM on this thread; a thread that
    // already has it in another model keeps it (RPC_E_CHANGED_MODE), and
    // only a successful initialisation is balanced.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SystemFolders folders{knownFolder(FOLDERID_System), knownFolder(FOLDERID_SystemX86)};
    if (SUCCEEDED(com)) CoUninitialize();
    return {belowRoot(root, folders.system), belowRoot(root, folders.systemX86)};
}

std::string programPath() {
    // The module path may be longer than MAX_PATH; grow until it fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return text::Narrow(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::string programFolder() {
    const std::string executable = programPath();
    return executable.substr(0, executable.find_last_of('\\'));
}

}  // namespace forgeinstaller
