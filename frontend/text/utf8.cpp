/*
 * Decodes UTF-8 strictly, yet accepts any bytes. SequenceLength judges the sequence at the start
 * of a text, and both DecodeUtf8 and PrefixBytes advance by its length, or by one byte when it
 * returns 0. That shared step keeps character counts and prefix lengths in agreement.
 */
#include "text/utf8.h"

namespace text {

namespace {

// Length of the valid sequence at the start of text, or 0.
std::size_t SequenceLength(std::string_view text, char32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Needs a non-empty text; both callers check that first.
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // Refuses overlong forms, values past Unicode's end and encoded surrogates. C0 80 gives 0,
    // below the minimum 0x80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    codePoint = value;
    return length;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    while (!text.empty()) {
        char32_t codePoint = 0;
        std::size_t length = SequenceLength(text, codePoint);
        if (length == 0) {
            // Only bytes from 0x80 up fail, so escapes lie in 0xDC80 to 0xDCFF, which no valid
            // sequence can yield.
            codePoint = 0xDC00 + static_cast<unsigned char>(text[0]);
            length = 1;
        }
        result.push_back(codePoint);
        text.remove_prefix(length);
    }
    return result;
}

std::size_t CharacterCount(std::string_view text) { return DecodeUtf8(text).size(); }

std::size_t PrefixBytes(std::string_view text, std::size_t characters) {
    std::size_t bytes = 0;
    for (; characters > 0 && bytes < text.size(); --characters) {
        char32_t codePoint = 0;
        const std::size_t length = SequenceLength(text.substr(bytes), codePoint);
        bytes += length == 0 ? 1 : length;
    }
    return bytes;
}

}  // namespace text
