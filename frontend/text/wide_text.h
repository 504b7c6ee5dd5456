// UTF-8 text and names to and from the wide (UTF-16) strings of the Windows
// API, by way of the lossless conversion of dialog/utf16.h.
#pragma once

#include <string>
#include <string_view>

#include "text/utf16.h"

namespace text {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the Windows API's wide characters");

inline std::wstring Wide(std::string_view utf8) {
    const std::u16string units = ToUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string Narrow(std::wstring_view wide) {
    return FromUtf16(std::u16string(wide.begin(), wide.end()));
}

}  // namespace text
