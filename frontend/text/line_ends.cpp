/*
 * Converts line ends in one pass over the bytes, building a new string and leaving the argument as
 * it was.
 */
#include "text/line_ends.h"

namespace text {

std::string LfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

std::string CrLfLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        // Expects bare LFs: a CR already before the LF is kept too.
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace text
