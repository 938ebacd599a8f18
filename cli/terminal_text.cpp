#include "cli/terminal_text.h"

namespace varnok::cli {

namespace {

// The length of the UTF-8 of a bidirectional formatting character at `at` (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069), or 0 when none starts there: each reorders what
// the terminal shows after it, so that a name or a text could show other characters than it holds.
std::size_t BidiControlLength(std::string_view text, std::size_t at) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("\xD8\x9C"))
        return 2;
    if (rest.size() < 3 || rest[0] != '\xE2')
        return 0;
    const auto second = static_cast<unsigned char>(rest[1]);
    const auto third = static_cast<unsigned char>(rest[2]);
    const bool controls =
        (second == 0x80 && (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
        (second == 0x81 && third >= 0xA6 && third <= 0xA9);
    return controls ? 3 : 0;
}

}  // namespace

std::string ShownOnTerminal(std::string_view text, LineBreaks breaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool kept = breaks == LineBreaks::Keep &&
                          (byte == '\n' || byte == '\t' ||
                           (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n'));
        if (byte < 0x20 && !kept) {
            // U+2400 + byte in UTF-8.
            shown += "\xE2\x90";
            shown += static_cast<char>(0x80 + byte);
        } else if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            shown += "\xEF\xBF\xBD";
            ++i;
        } else if (const std::size_t length = BidiControlLength(text, i)) {
            shown += "\xEF\xBF\xBD";
            i += length - 1;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace varnok::cli
