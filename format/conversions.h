#pragma once
// The character and number conversions the backup reader uses. All are stateless.

#include <cstdint>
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

/// Unpacks 7-bit characters stored least significant bit first behind one fill bit:
/// (8*N) div 7 + 1 characters for N bytes. The byte after the input, which the last character
/// draws on, is taken as 0. The 7-bit values are used as character codes directly.
AnsiText UnpackSeptets(std::span<const std::uint8_t> bytes);

}  // namespace varnok
