// UTF-16 text at the boundary of a window system that speaks it. Inside,
// every text is UTF-8; a byte that is not valid UTF-8 travels as a lone
// low surrogate (0xDC00 plus its value) and comes back as the same byte,
// so a file name survives the round trip whatever its bytes.
#pragma once

#include <string>
#include <string_view>

namespace text {

std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

}  // namespace text
