// Fuzz target for the hexadecimal fields: the converter, the first-invalid
// search, the left padding and the field check of the benchmark dialog on
// the in-memory backend, each held to properties that an independent
// reading of the text gives. The text is split into characters once
// (checked to lose nothing), then every property works on those.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cipherbench_dlg.h"
#include "control_ids.h"
#include "dialog/memory_backend.h"
#include "dialog_templates.h"
#include "hex_text.h"
#include "run_settings.h"
#include "text/utf8.h"

namespace {

using namespace cipherbench;

[[noreturn]] void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "hex_fields_fuzz: %s (text of %zu bytes)\n", what, text.size());
    std::abort();
}

// UTF-8 of one code point; a surrogate escape (0xDC80-0xDCFF) is the raw
// byte it stands for.
void AppendUtf8(std::string& out, char32_t c) {
    if (c >= 0xDC80 && c <= 0xDCFF) {
        out.push_back(static_cast<char>(c - 0xDC00));
    } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

int Nibble(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    return -1;
}

void CheckConverter(const std::string& text, const std::u32string& characters, std::size_t count) {
    constexpr std::uint8_t kGuard = 0x5A;
    std::array<std::uint8_t, 40> dest;
    dest.fill(kGuard);
    HexTextToBytes(dest.data(), text, count);
    std::array<std::uint8_t, 40> want;
    want.fill(kGuard);
    if (count <= 32 && characters.size() < 256) {
        // Digit i is the high (even i) or low nibble of byte i / 2; a
        // character that is no digit reads as 0; bytes past the text are 0.
        for (std::size_t k = 0; k < count; ++k) want[k] = 0;
        for (std::size_t i = 0; i < characters.size() && i / 2 < count; ++i) {
            const int nibble = std::max(Nibble(characters[i]), 0);
            want[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? nibble << 4 : nibble);
        }
    }
    if (dest != want) Fail("HexTextToBytes differs", text);
}

void CheckSearchAndPadding(const std::string& text, const std::u32string& characters,
                           std::size_t digits) {
    std::optional<std::size_t> firstInvalid;
    for (std::size_t i = 0; i < characters.size() && !firstInvalid; ++i)
        if (Nibble(characters[i]) < 0) firstInvalid = i;
    if (FirstInvalidHexCharacter(text) != firstInvalid) Fail("FirstInvalidHexCharacter", text);

    const std::string padded = PadHexLeft(text, digits);
    const std::size_t zeros = characters.size() >= digits ? 0 : digits - characters.size();
    if (padded != std::string(zeros, '0') + text) Fail("PadHexLeft", text);
}

// The benchmark dialog on the in-memory backend, made once: it holds the
// 64 MiB working buffer.
struct Bench {
    dialog::MemoryBackend window{MainDialogTemplate()};
    CCipherbenchDlg dlg{window};
    Bench() { dlg.OnInitDialog(); }
};

// The field check on leaving a field: accepted text comes back padded,
// refused text stays as typed with one error message.
void CheckFieldCheck(const std::string& text, const std::u32string& characters, int field,
                     std::size_t digits) {
    static Bench* bench = new Bench;
    bench->window.messages.clear();
    bench->window.setWindowText(field, text);
    const bool accepted = bench->dlg.ValidateHexField(field, digits);
    if (accepted != !FirstInvalidHexCharacter(text).has_value())
        Fail("ValidateHexField accepted wrongly", text);
    const std::string shown = bench->window.windowText(field);
    if (accepted) {
        if (!bench->window.messages.empty()) Fail("accepted field showed a message", text);
        if (shown != PadHexLeft(text, digits)) Fail("accepted field not padded", text);
        if (text::CharacterCount(shown) != std::max(characters.size(), digits))
            Fail("padded field has the wrong length", text);
    } else {
        if (bench->window.messages.size() != 1) Fail("refused field: not one message", text);
        if (shown != text) Fail("refused field changed", text);
    }
}

struct Field {
    int id;
    std::size_t digits;
};
constexpr Field kFields[] = {
    {ctl::kKeyText1, kKeyText1Digits}, {ctl::kKeyText2, kKeyText2Digits},
    {ctl::kKeyText3, kKeyText3Digits}, {ctl::kCbcIv, kCbcIvDigits},
    {ctl::kCtrIvec, kCtrIvecDigits},   {ctl::kCtrNonce, kCtrNonceDigits},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, 36);
    const Field field = kFields[data.ConsumeIntegralInRange<std::size_t>(0, 5)];
    const std::string text = data.ConsumeRemainingBytesAsString();

    const std::u32string characters = text::DecodeUtf8(text);
    std::string reencoded;
    for (char32_t c : characters) AppendUtf8(reencoded, c);
    if (reencoded != text) Fail("DecodeUtf8 lost or changed bytes", text);
    if (text::CharacterCount(text) != characters.size()) Fail("CharacterCount", text);

    CheckConverter(text, characters, count);
    CheckSearchAndPadding(text, characters, field.digits);
    CheckFieldCheck(text, characters, field.id, field.digits);
    return 0;
}
