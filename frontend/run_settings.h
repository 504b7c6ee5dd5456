// The settings of a run: radio positions, their library codes, the
// hexadecimal fields with their defaults and maximum lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/path_limit.h"

namespace cipherbench {

// Positions within the radio groups.
enum Algorithm : std::int32_t { kAlgorithmAes = 0, kAlgorithmCamellia = 1 };
enum Threading : std::int32_t { kSingleThread = 0, kMultiThread = 1 };
enum Mode : std::int32_t {
    kModeCbcEncrypt = 0,
    kModeCbcDecrypt = 1,
    kModeCbcMac = 2,
    kModeEcbEncrypt = 3,
    kModeEcbDecrypt = 4,
    kModeCtr = 5,
};
enum KeySize : std::int32_t { kKey128 = 0, kKey192 = 1, kKey256 = 2 };
enum Processing : std::int32_t {
    kProcessingAuto = 0,
    kProcessingX86 = 1,
    kProcessingSse = 2,
    kProcessingSsse3 = 3,
    kProcessingAesNi = 4,
};

// Default texts of the hexadecimal fields.
inline constexpr std::string_view kDefaultKeyText1 = "A7F3C10E5B92D84F6E0A3B7C2D9158E4";
inline constexpr std::string_view kDefaultKeyText2 = "C4E8B0A6D2F71359";
inline constexpr std::string_view kDefaultKeyText3 = "C4E8B0A6D2F71359";
inline constexpr std::string_view kDefaultCbcIvText = "5D0B9E2A7C4F8136E3A0D5B8F2C6974E";
inline constexpr std::string_view kDefaultCtrIvecText = "B3D1F9E7A5C20846";
inline constexpr std::string_view kDefaultCtrNonceText = "E2C0A8F4";

// Maximum lengths of the edit controls, in characters: two hexadecimal
// digits per byte of the field's array.
inline constexpr std::size_t kKeyText1Digits = 32;
inline constexpr std::size_t kKeyText2Digits = 16;
inline constexpr std::size_t kKeyText3Digits = 16;
inline constexpr std::size_t kCbcIvDigits = 32;
inline constexpr std::size_t kCtrIvecDigits = 16;
inline constexpr std::size_t kCtrNonceDigits = 8;
// File names may be as long as the system takes them.
inline constexpr std::size_t kMaxPathChars = platform::kMaxPathChars;

// Processing selector of every AES call: "自動" 5, "X86/X64" 0, "SSE" 1,
// "SSSE3" 3, "AES-NI" 4, anything else 0.
std::uint32_t AesSelector(std::int32_t processing);

// Key-size codes of the library for the key-size position; anything else
// counts as 128 bits.
std::uint32_t AesKeySizeCode(std::int32_t keySize);
std::uint32_t CamKeySizeCode(std::int32_t keySize);

}  // namespace cipherbench
