// Characters of UTF-8 text. Lengths the user sees are counted in
// characters (code points), not bytes; a byte that does not belong to a
// valid sequence counts as one character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The code points of text; an invalid byte becomes one code point of its
// own value plus 0xDC00 (the surrogate escape), so nothing is lost.
std::u32string DecodeUtf8(std::string_view text);

std::size_t CharacterCount(std::string_view text);

// Byte length of the first `characters` characters of text (all of it when
// it has fewer).
std::size_t PrefixBytes(std::string_view text, std::size_t characters);

}  // namespace text
