/*
 * Rewrites a string in one pass over its bytes, looking one byte ahead only to tell a CR LF pair
 * or a two-byte C1 control.
 */
#include "cli/terminal_text.h"

namespace varnok::cli {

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
            // ESC, 0x1B, gives 0x80 + 0x1B = 0x9B, so E2 90 9B, which is U+241B.
            shown += static_cast<char>(0x80 + byte);
        } else if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80) {
            shown += "\xEF\xBF\xBD";
            // Skips the control's second byte, which would otherwise follow the replacement as a
            // stray continuation byte.
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace varnok::cli
