#pragma once
// What varnok-cli writes to a terminal: control characters shown, never sent.

#include <string>
#include <string_view>

namespace varnok::cli {

/// Whether line breaks and tabs pass as they are (message text) or are shown too (a path).
enum class LineBreaks { Keep, Show };

/// `text` with every control character shown as a visible character instead of being sent, so
/// that a message or a file name cannot move the cursor, clear the screen, set the terminal's
/// title or split a line: the characters 0x00 to 0x1F become their pictures U+2400 to U+241F
/// ("␛" for ESC, "␊" for a line feed), DEL becomes "␡", and the C1 controls U+0080 to U+009F
/// become "�", as do the bidirectional formatting characters (U+061C, U+200E, U+200F, U+202A to
/// U+202E, U+2066 to U+2069), which would reorder what follows them on the line. With
/// LineBreaks::Keep a line feed, a carriage return before one, and a tab stay as they are. Every
/// other byte, one that is not UTF-8 included, is kept.
std::string ShownOnTerminal(std::string_view text, LineBreaks breaks);

}  // namespace varnok::cli
