// The hexadecimal fields of the benchmark dialog and their lengths in
// digits: the one table that the data exchange, the check on leaving a
// field and the command line read.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "control_ids.h"
#include "run_settings.h"

namespace cipherbench {

struct HexField {
    int controlId;
    std::size_t digits;  // two per byte of the field's array
};

// In tab order.
inline constexpr std::array<HexField, 6> kHexFields = {{
    {ctl::kKeyText1, kKeyText1Digits},
    {ctl::kKeyText2, kKeyText2Digits},
    {ctl::kKeyText3, kKeyText3Digits},
    {ctl::kCbcIv, kCbcIvDigits},
    {ctl::kCtrIvec, kCtrIvecDigits},
    {ctl::kCtrNonce, kCtrNonceDigits},
}};

// The digit count of a hexadecimal field; nothing for any other control.
constexpr std::optional<std::size_t> HexFieldDigits(int controlId) {
    for (const HexField& field : kHexFields)
        if (field.controlId == controlId) return field.digits;
    return std::nullopt;
}

}  // namespace cipherbench
