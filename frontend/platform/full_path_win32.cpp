// Windows: the system's own full-path expansion (GetFullPathNameW).
#include <windows.h>

#include "platform/full_path.h"
#include "text/wide_text.h"

namespace platform {

std::optional<std::string> FullPathName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    const std::wstring wide = text::Wide(name);
    std::wstring full(MAX_PATH, L'\0');
    // The expansion says how much room it needs when the buffer is short;
    // a buffer it did not fill is never used.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::nullopt;
        if (length < full.size()) {
            full.resize(length);
            return text::Narrow(full);
        }
        full.assign(length, L'\0');
    }
    return std::nullopt;
}

}  // namespace platform
