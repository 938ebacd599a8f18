#pragma once
// The character and number conversions the backup reader uses. All are stateless.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/ansi_text.h"

namespace varnok {

/// One big-endian UCS-2 code unit as Windows-1251 text of one or two characters:
/// U+0000..U+00FF pass through as their low byte; Ё, ё and А..я map to their Windows-1251
/// codes; other units of the Cyrillic block give "?"; any other unit gives two characters,
/// each "!" when its byte is 0x80 or less and "?" when it is above.
AnsiText UnicodeUnitToAnsi(std::uint8_t high, std::uint8_t low);

/// Writes UnicodeUnitToAnsi(high, low) at `out`, which has room for two characters, and returns
/// the position after what it wrote.
char* WriteUnicodeUnitAsAnsi(char* out, std::uint8_t high, std::uint8_t low);

/// Writes the characters of `count` big-endian code units from `units` at `out`, which has room
/// for two characters a unit, and returns the position after what it wrote.
char* WriteUnicodeUnitsAsAnsi(char* out, const std::uint8_t* units, std::size_t count);

/// Writes the code point `point` (at most U+10FFFF) at `out` as UTF-8, which takes one to four
/// bytes, and returns the position after what it wrote.
char* WriteCodePointAsUtf8(char* out, char32_t point);

/// Writes `count` big-endian UCS-2 code units from `units` at `out` as UTF-8, every character
/// kept: a high surrogate followed by a low one gives their one code point, a surrogate that is
/// not half of such a pair gives U+FFFD. `out` has room for three bytes a unit. Returns the
/// position after what it wrote.
char* WriteUnicodeUnitsAsUtf8(char* out, const std::uint8_t* units, std::size_t count);

/// The value of one hexadecimal digit (either case); -1 for any other character.
int HexDigitValue(char c);

/// The value of a text of hexadecimal digits (either case), the last digit being the least
/// significant. Throws varnok::Error ("hexadecimal number out of range: <digits>") when a digit
/// would contribute 2^63 or more, e.g. for a 16-digit text whose first digit is 8 or more, and
/// ("not a hexadecimal number: <digits>") for a character that is not a hexadecimal digit. Every
/// value that does not throw fits.
std::int64_t HexToNumber(std::string_view digits);

/// The next code point of `text` from `at`, moving `at` past it; nullopt, `at` left as it is, for
/// a sequence that is not UTF-8 (an overlong one and a surrogate among them). It is the hot path
/// of every search of the texts (interop's FoldedUtf8): each length is read at once, and it is
/// inlined there, where a call a character took a third of the time.
[[gnu::always_inline]] inline std::optional<char32_t> NextCodePoint(std::string_view text,
                                                                    std::size_t& at) {
    const auto byteAt = [&text](std::size_t i) -> char32_t {
        return static_cast<unsigned char>(text[i]);
    };
    const auto continues = [&](std::size_t i) {
        return at + i < text.size() && (byteAt(at + i) & 0xC0) == 0x80;
    };
    const char32_t lead = byteAt(at);
    char32_t point = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
        point = lead;
        length = 1;
    } else if (lead >= 0xC2 && lead <= 0xDF && continues(1)) {
        point = (lead & 0x1F) << 6 | (byteAt(at + 1) & 0x3F);
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && continues(1) && continues(2)) {
        point = (lead & 0x0F) << 12 | (byteAt(at + 1) & 0x3F) << 6 | (byteAt(at + 2) & 0x3F);
        length = point >= 0x800 && (point < 0xD800 || point > 0xDFFF) ? 3 : 0;
    } else if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3)) {
        point = (lead & 0x07) << 18 | (byteAt(at + 1) & 0x3F) << 12 | (byteAt(at + 2) & 0x3F) << 6 |
                (byteAt(at + 3) & 0x3F);
        length = point >= 0x10000 && point <= 0x10FFFF ? 4 : 0;
    }
    if (length == 0)
        return std::nullopt;
    at += length;
    return point;
}

/// Whether `text` is UTF-8 throughout.
inline bool IsUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (!NextCodePoint(text, at))
            return false;
    }
    return true;
}

/// Unpacks 7-bit characters stored least significant bit first behind one fill bit:
/// (8*N) div 7 + 1 characters for N bytes. The byte after the input, which the last character
/// draws on, is taken as 0. The 7-bit values are used as character codes directly.
AnsiText UnpackSeptets(std::span<const std::uint8_t> bytes);

}  // namespace varnok
