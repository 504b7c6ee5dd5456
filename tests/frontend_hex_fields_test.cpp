// Hexadecimal fields: the converter, the check on leaving a field, and the
// radio-to-library-code maps of the settings.
#include <gtest/gtest.h>

#include "frontend_fixture.h"
#include "hex_text.h"
#include "run_settings.h"

namespace {

using namespace cipherbench;
using frontend_testing::Bench;
using frontend_testing::Bytes;

// One row of the conversion table. `count` is the number of bytes asked for, and `expected` must
// hold exactly that many, because the loop places its guard byte right after them.
struct ConversionCase {
    const char* name;
    std::string text;
    std::size_t count;
    Bytes expected;
};

// Characters are taken in pairs, the first giving the high half of a byte. "ABC" with a count of 4
// gives AB, then C0 with the missing low digit as 0, then two zero bytes. A character that is no
// digit still takes its place as a 0, so "A B" gives A0 B0.
TEST(HexTextToBytes, ConvertsFromTheLeftAndCompletesOnTheRight) {
    // Some literals are split after a \x escape because such an escape swallows every hexadecimal
    // digit that follows; written in one piece, the 2 after \x91 would become part of it.
    const std::vector<ConversionCase> cases = {
        {"empty", "", 4, {0, 0, 0, 0}},
        {"full", "0123456789ABCDEF", 8, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"lower-case", "ab", 1, {0xAB}},
        {"mixed case", "aBcD", 2, {0xAB, 0xCD}},
        {"short", "ABCD", 4, {0xAB, 0xCD, 0, 0}},
        {"odd", "ABC", 4, {0xAB, 0xC0, 0, 0}},
        {"one digit", "7", 2, {0x70, 0}},
        {"padded by the check", "00000ABC", 4, {0x00, 0x00, 0x0A, 0xBC}},
        {"space reads as 0", "A B", 2, {0xA0, 0xB0}},
        {"G reads as 0", "G1", 1, {0x01}},
        {"minus reads as 0", "-F", 1, {0x0F}},
        {"full-width digit is one character, read as 0",
         "\xEF\xBC\x91"
         "2",
         1,
         {0x02}},
        {"invalid UTF-8 byte is one character",
         "\xFF"
         "5",
         1,
         {0x05}},
        {"32 bytes", std::string(64, 'f'), 32, Bytes(32, 0xFF)},
        {"count 0", "AB", 0, {}},
    };
    for (const ConversionCase& c : cases) {
        // The 0x5A fill also shows that the zero bytes at the end are really written and not just
        // left over. With count 0 the buffer is the guard alone, so a single stray write fails the
        // case.
        Bytes dest(c.expected.size() + 1, 0x5A);  // one guard byte
        HexTextToBytes(dest.data(), c.text, c.count);
        Bytes want = c.expected;
        want.push_back(0x5A);
        EXPECT_EQ(dest, want) << c.name;
    }
}

// A refusal shows only in the untouched buffer. The limits are 32 bytes, which the table above
// still converts, and 255 characters of text.
TEST(HexTextToBytes, WritesNothingForTooManyBytesOrTooLongText) {
    Bytes dest(40, 0x5A);
    HexTextToBytes(dest.data(), "AB", 33);
    EXPECT_EQ(dest, Bytes(40, 0x5A));
    HexTextToBytes(dest.data(), std::string(256, 'A'), 4);
    EXPECT_EQ(dest, Bytes(40, 0x5A));
    HexTextToBytes(dest.data(), std::string(255, 'A'), 4);  // just under the limit
    // Only the first eight of the 255 characters are used; the fifth byte keeps its fill, so
    // surplus text does not run past the count.
    EXPECT_EQ(Bytes(dest.begin(), dest.begin() + 5), (Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0x5A}));
}

TEST(HexTextToBytes, DefaultTextsGiveTheirBytesAsTyped) {
    Bytes key(16), nonce(4);
    HexTextToBytes(key.data(), kDefaultKeyText1, 16);
    HexTextToBytes(nonce.data(), kDefaultCtrNonceText, 4);
    EXPECT_EQ(key, (Bytes{0xA7, 0xF3, 0xC1, 0x0E, 0x5B, 0x92, 0xD8, 0x4F, 0x6E, 0x0A, 0x3B, 0x7C,
                          0x2D, 0x91, 0x58, 0xE4}));
    EXPECT_EQ(nonce, (Bytes{0xE2, 0xC0, 0xA8, 0xF4}));
}

// One field check. For an invalid text `after` equals `typed`, since a reported text stays as it
// was for the user to correct.
struct FieldCase {
    const char* name;
    int controlId;
    std::string typed;
    bool valid;
    std::string after;  // the field's text after it lost the focus
};

// Padding goes to the field's full width: 32 digits for a key part or the IV, 16 for the ivec, 8
// for the nonce. It changes the value: "ABC" in the nonce becomes "00000ABC" and converts to 00 00
// 0A BC, whereas the converter alone would give AB C0 00 00.
TEST(ValidateHexField, ReportsInvalidCharactersAndPadsShortTextsOnTheLeft) {
    const std::vector<FieldCase> cases = {
        {"empty key field", ctl::kKeyText1, "", true, std::string(32, '0')},
        {"empty nonce", ctl::kCtrNonce, "", true, "00000000"},
        {"short", ctl::kCtrNonce, "ABC", true, "00000ABC"},
        {"lower-case kept", ctl::kCtrIvec, "abc", true, "0000000000000abc"},
        {"full length unchanged", ctl::kCbcIv, std::string(kDefaultCbcIvText), true,
         std::string(kDefaultCbcIvText)},
        {"space", ctl::kKeyText2, "12 4", false, "12 4"},
        {"letter G", ctl::kKeyText3, "G", false, "G"},
        {"minus", ctl::kCtrNonce, "-1", false, "-1"},
        {"full-width digit", ctl::kKeyText1, "\xEF\xBC\x91", false, "\xEF\xBC\x91"},
    };
    for (const FieldCase& c : cases) {
        // A new dialog for each case, so the message count and the focus come from this field
        // alone.
        Bench bench;
        bench.select(ctl::kKey256);  // every key field enabled
        // The IV belongs to the CBC modes, the ivec and nonce to CTR, so the mode follows the
        // field under test.
        bench.select(c.controlId == ctl::kCbcIv ? ctl::kCbcEncrypt : ctl::kCtr);
        bench.window.type(c.controlId, c.typed);
        // The focus stays in a field whose check reported it, as every
        // backend keeps it there.
        EXPECT_EQ(bench.window.leave(bench.dlg, c.controlId), !c.valid) << c.name;
        EXPECT_EQ(bench.window.windowText(c.controlId), c.after) << c.name;
        if (c.valid) {
            EXPECT_TRUE(bench.window.messages.empty()) << c.name;
        } else {
            ASSERT_EQ(bench.window.messages.size(), 1u) << c.name;
            EXPECT_EQ(bench.window.messages[0],
                      (dialog::MessageBoxRequest{"設定データが不正です。(0-9,A-F)", "Error",
                                                 dialog::Buttons::Ok, dialog::Icon::None}))
                << c.name;
            EXPECT_EQ(bench.window.focus(), c.controlId) << c.name;
        }
    }
}

// The text is not typed again between the two leaves, so the second message shows that an already
// reported text is not remembered as dealt with.
TEST(ValidateHexField, ReportsAgainEachTimeTheFieldIsLeft) {
    Bench bench;
    bench.window.type(ctl::kKeyText1, "XYZ");
    bench.window.leave(bench.dlg, ctl::kKeyText1);
    bench.window.leave(bench.dlg, ctl::kKeyText1);
    EXPECT_EQ(bench.window.messages.size(), 2u);
    // Fields that are not hexadecimal get no check.
    bench.window.type(ctl::kInputPath, "not hex");
    bench.window.leave(bench.dlg, ctl::kInputPath);
    EXPECT_EQ(bench.window.messages.size(), 2u);
}

// Enter runs while the caret is still in a field. The field gets its check
// first, exactly as leaving it would, so Enter and a click on the run
// button always run with the same key, and an invalid text never runs.
TEST(ValidateHexField, EnterInAFieldChecksItBeforeTheRun) {
    frontend_testing::TempDir dir;
    frontend_testing::WriteFile(dir.file("in.bin"), frontend_testing::RandomBytes(64, 1));
    struct Case {
        const char* name;
        int controlId;
        std::string typed;
        bool runs;
        std::string after;
    };
    const Case cases[] = {
        {"short key", ctl::kKeyText1, "1", true, std::string(31, '0') + "1"},
        {"empty IV", ctl::kCbcIv, "", true, std::string(32, '0')},
        {"invalid key", ctl::kKeyText1, "ZZ", false, "ZZ"},
        {"invalid third key part", ctl::kKeyText3, "12G4", false, "12G4"},
    };
    for (const Case& c : cases) {
        // Once by Enter in the field, once by a click on the run button
        // after leaving it: the same outcome.
        std::array<std::array<std::uint8_t, 32>, 2> keys{};
        std::array<std::array<std::uint8_t, 16>, 2> ivs{};
        for (int byClick = 0; byClick < 2; ++byClick) {
            Bench bench;
            // The third key part counts only with a 256-bit key.
            bench.select(ctl::kKey256);
            bench.setText(ctl::kInputPath, dir.file("in.bin"));
            bench.setText(ctl::kOutputPath, dir.file("out.bin"));
            bench.window.type(c.controlId, c.typed);
            if (byClick) {
                bench.window.leave(bench.dlg, c.controlId);
                if (!bench.window.messages.empty()) continue;  // the click never comes
                bench.window.click(bench.dlg, ctl::kRun);
            } else {
                bench.window.pressEnter(bench.dlg);
            }
            EXPECT_EQ(bench.window.windowText(c.controlId), c.after) << c.name;
            // A non-empty result is the sign that a run completed.
            EXPECT_EQ(bench.result() != "", c.runs) << c.name;
            if (!c.runs) {
                ASSERT_EQ(bench.window.messages.size(), 1u) << c.name;
                EXPECT_EQ(bench.window.messages[0].text, "設定データが不正です。(0-9,A-F)");
                EXPECT_EQ(bench.window.focus(), c.controlId) << c.name;
                EXPECT_FALSE(std::filesystem::exists(dir.file("out.bin"))) << c.name;
            }
            keys[byClick] = bench.dlg.m_key;
            ivs[byClick] = bench.dlg.m_cbcIv;
        }
        // Only texts that run are compared; for the others the click pass stored nothing.
        if (c.runs) {
            EXPECT_EQ(keys[0], keys[1]) << c.name;
            EXPECT_EQ(ivs[0], ivs[1]) << c.name;
        }
        // The next case may expect that no output exists, so a file left by this one would make it
        // fail.
        std::filesystem::remove(dir.file("out.bin"));
    }
}

// One position is fed to three independent maps. Position 1 gives selector 0, AES key code 2 and
// Camellia key code 1. Positions 3 and 4 have meaning only as selectors, and values outside a map,
// such as 5 or -1, fall back to 0. Selector 0 is also what position 1 gives, so the order of the
// radio buttons cannot be changed without changing the map.
TEST(RunSettings, RadioPositionsMapToLibraryCodes) {
    struct Case {
        std::int32_t position;
        std::uint32_t selector, aesKeySize, camKeySize;
    };
    const Case cases[] = {{0, 5, 0, 0}, {1, 0, 2, 1}, {2, 1, 4, 2}, {3, 3, 0, 0},
                          {4, 4, 0, 0}, {5, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(AesSelector(c.position), c.selector) << c.position;
        EXPECT_EQ(AesKeySizeCode(c.position), c.aesKeySize) << c.position;
        EXPECT_EQ(CamKeySizeCode(c.position), c.camKeySize) << c.position;
    }
}

}  // namespace
