// Line ends of dialog texts. The dialogs write CR LF, as the window
// system's multi-line edit controls and message boxes keep them; consoles
// and toolkits that end lines with LF alone get them converted here.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text with every CR that starts a CR LF pair removed; a lone CR stays.
std::string LfLineEnds(std::string_view text);

// The text with every LF made CR LF: the way back from LfLineEnds.
std::string CrLfLineEnds(std::string_view text);

}  // namespace text
