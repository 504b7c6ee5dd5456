#include "hex_text.h"

#include <array>
#include <cstring>

#include "text/utf8.h"

namespace cipherbench {

namespace {

constexpr std::size_t kMaxBytes = 32;
constexpr std::size_t kWorkAreaCharacters = 256;

// Value of a character that passed IsHexDigitCharacter.
std::uint8_t DigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<std::uint8_t>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<std::uint8_t>(c - U'a' + 10);
    return static_cast<std::uint8_t>(c - U'A' + 10);
}

}  // namespace

bool IsHexDigitCharacter(char32_t c) {
    // Only ASCII characters upper-case into "0"-"9" or "A"-"F".
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'F') || (c >= U'a' && c <= U'f');
}

void HexTextToBytes(std::uint8_t* dest, std::string_view text, std::size_t count) {
    const std::u32string characters = text::DecodeUtf8(text);
    if (count > kMaxBytes || characters.size() >= kWorkAreaCharacters) return;

    std::array<std::uint8_t, kMaxBytes> bytes{};
    const auto value = [&](std::size_t i) {
        return IsHexDigitCharacter(characters[i]) ? DigitValue(characters[i]) : std::uint8_t{0};
    };
    const std::size_t length = characters.size();
    // A text longer than 2 * count digits is cut at count bytes.
    for (std::size_t k = 0; k < length / 2 && k < count; ++k)
        bytes[k] = static_cast<std::uint8_t>(value(2 * k) << 4 | value(2 * k + 1));
    if (length % 2 != 0 && length / 2 < count)
        bytes[length / 2] = static_cast<std::uint8_t>(value(length - 1) << 4);
    std::memcpy(dest, bytes.data(), count);
}

std::optional<std::size_t> FirstInvalidHexCharacter(std::string_view text) {
    const std::u32string characters = text::DecodeUtf8(text);
    for (std::size_t i = 0; i < characters.size(); ++i)
        if (!IsHexDigitCharacter(characters[i])) return i;
    return std::nullopt;
}

std::string PadHexLeft(std::string_view text, std::size_t digits) {
    const std::size_t length = text::CharacterCount(text);
    if (length >= digits) return std::string(text);
    return std::string(digits - length, '0') + std::string(text);
}

}  // namespace cipherbench
