#pragma once
// How much of a message's text a window shows at a time. A damaged MMS may hold millions of
// characters; a text control lays out what it is given on the window's thread, so that one given
// the whole text would keep the window from answering for minutes.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok {

/// How much a part holds at most: so many characters, and so many of one line. A control lays out
/// a long line in time growing with the square of its length, and Arabic, which it shapes, is the
/// slowest script: wine's edit control takes 2.7 s for 10,000 Arabic letters without a break,
/// 110 ms for 2,000 in two lines, 59 ms for 2,000 in lines of 500, 28 ms for Latin, Cyrillic or
/// CJK so; Qt's takes under 30 ms for 10,000 of any script on one line. So a part ends early where
/// a line runs on. The bounds are those of the longest texts a phone writes, so that the message
/// of a sound file is not cut: a long SMS of ten segments holds about 1,600 characters
/// without a break. A damaged file's millions of characters come a part at a time.
struct TextPartSize {
    std::size_t characters = 8'000;
    std::size_t lineCharacters = 2'000;
};

/// A part of a UTF-8 text: the bytes [begin, end), which end at the end of a character, and how
/// many characters follow them.
struct TextPart {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t moreCharacters = 0;

    bool operator==(const TextPart&) const = default;
};

/// The part of `text` that starts at byte `begin` (the end of an earlier part, or 0) and holds at
/// most `size.characters` characters, of which at most `size.lineCharacters` follow one another
/// without a line break ("\n") between them. A character is a UTF-8
/// sequence's lead byte with the bytes that continue it; a stray continuation byte counts as one
/// of its own.
TextPart TextPartFrom(std::string_view text, std::size_t begin, TextPartSize size = {});

/// `text` with each line break a phone stores (CR LF, LF or CR) as one "\n".
std::string WithNewlines(std::string_view text);

/// The end of the character of `text` that starts at byte `at` (before its end): its lead byte
/// and at most three bytes that continue it.
std::size_t CharacterEnd(std::string_view text, std::size_t at);

}  // namespace varnok
