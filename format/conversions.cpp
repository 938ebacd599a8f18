#include "format/conversions.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace varnok {

namespace {

// The characters of one code unit in the two low bytes, first character lowest, and how many
// there are (1 or 2) in bits 16 to 23.
constexpr std::uint32_t UnitEntry(unsigned high, unsigned low) {
    const auto one = [](unsigned character) { return character | 1u << 16; };
    if (high == 0x00)
        return one(low);
    if (high == 0x04) {
        if (low >= 0x10 && low <= 0x4F)
            return one(low + 0xB0);  // А..я
        if (low == 0x01)
            return one(0xA8);  // Ё
        if (low == 0x51)
            return one(0xB8);  // ё
        return one('?');
    }
    const unsigned first = high <= 0x80 ? '!' : '?';
    const unsigned second = low <= 0x80 ? '!' : '?';
    return first | second << 8 | 2u << 16;
}

}  // namespace

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

char* WriteUnicodeUnitAsAnsi(char* out, std::uint8_t high, std::uint8_t low) {
    const std::uint32_t entry = UnitEntry(high, low);
    out[0] = static_cast<char>(entry & 0xFF);
    out[1] = static_cast<char>(entry >> 8 & 0xFF);
    return out + (entry >> 16);
}

namespace {

// Four code units read little-endian from the file, so that each 16-bit lane holds the high
// byte of a unit below its low byte, as one character each, when every unit is in U+0000..U+00FF
// or in А..я (U+0410..U+044F); otherwise nothing. Works on all four lanes at once.
std::optional<std::uint32_t> FourOneByteCharacters(std::uint64_t word) {
    constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FF;
    const std::uint64_t highs = word & kLowBytes;
    const std::uint64_t lows = word >> 8 & kLowBytes;
    if ((highs & ~0x0004000400040004ULL) != 0)
        return std::nullopt;  // a high byte not 0 or 4
    const std::uint64_t cyrillicLanes = (highs >> 2) * 0xFFFF;
    // low + 0xF0 lies in 0x100..0x13F exactly when low lies in 0x10..0x4F.
    const std::uint64_t shifted = lows + 0x00F000F000F000F0;
    if (((shifted & 0xFFC0FFC0FFC0FFC0) ^ 0x0100010001000100) & cyrillicLanes)
        return std::nullopt;
    std::uint64_t characters = lows + (cyrillicLanes & 0x00B000B000B000B0);
    characters = (characters | characters >> 8) & 0x0000FFFF0000FFFF;
    return static_cast<std::uint32_t>(characters | characters >> 16);
}

}  // namespace

char* WriteUnicodeUnitsAsAnsi(char* out, const std::uint8_t* units, std::size_t count) {
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Latin and Russian text give one character a unit: four at a time, without branches.
        while (i + 4 <= count) {
            std::uint64_t word;
            std::memcpy(&word, units + 2 * i, sizeof word);
            if (const auto characters = FourOneByteCharacters(word)) {
                std::memcpy(out, &*characters, sizeof *characters);
                out += 4;
                i += 4;
            } else {
                out = WriteUnicodeUnitAsAnsi(out, units[2 * i], units[2 * i + 1]);
                ++i;
            }
        }
    }
    for (; i < count; ++i)
        out = WriteUnicodeUnitAsAnsi(out, units[2 * i], units[2 * i + 1]);
    return out;
}

namespace {

// The UTF-8 of each code point below U+0800, which Latin and Cyrillic text with the spaces,
// digits and punctuation between its words is made of: its one or two bytes in the low bytes,
// first byte lowest, and how many there are in bits 16 and up.
constexpr std::array<std::uint32_t, 0x800> kNarrowUtf8 = [] {
    std::array<std::uint32_t, 0x800> table{};
    for (std::uint32_t point = 0; point < table.size(); ++point) {
        table[point] = point < 0x80 ? point | 1u << 16
                                    : (0xC0 | point >> 6) | (0x80 | (point & 0x3F)) << 8 | 2u << 16;
    }
    return table;
}();

}  // namespace

char* WriteCodePointAsUtf8(char* out, char32_t point) {
    if (point < 0x80) {
        *out++ = static_cast<char>(point);
    } else if (point < 0x800) {
        *out++ = static_cast<char>(0xC0 | point >> 6);
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | point >> 12);
        *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | point >> 18);
        *out++ = static_cast<char>(0x80 | (point >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

namespace {

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

char* WriteUnicodeUnitsAsUtf8(char* out, const std::uint8_t* units, std::size_t count) {
    const auto unitAt = [units](std::size_t i) -> char32_t {
        return static_cast<char32_t>(units[2 * i] << 8 | units[2 * i + 1]);
    };
    for (std::size_t i = 0; i < count;) {
        // One load a unit: the two bytes, swapped on a little-endian machine.
        std::uint16_t stored;
        std::memcpy(&stored, units + 2 * i++, sizeof stored);
        const char32_t unit = std::endian::native == std::endian::little
                                  ? static_cast<std::uint16_t>(stored << 8 | stored >> 8)
                                  : stored;
        if (unit < kNarrowUtf8.size()) {
            // Two bytes stored whatever the length: a one-byte character's second byte is
            // overwritten next, or lies past the end returned (`out` has room for three a unit).
            const std::uint32_t entry = kNarrowUtf8[unit];
            const auto bytes = static_cast<std::uint16_t>(entry);
            std::memcpy(out, &bytes, sizeof bytes);
            out += entry >> 16;
        } else if (IsHighSurrogate(unit) && i < count && IsLowSurrogate(unitAt(i))) {
            out = WriteCodePointAsUtf8(out,
                                       0x10000 + ((unit - 0xD800) << 10) + (unitAt(i++) - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            out = WriteCodePointAsUtf8(out, 0xFFFD);
        } else {
            out = WriteCodePointAsUtf8(out, unit);
        }
    }
    return out;
}

AnsiText UnicodeUnitToAnsi(std::uint8_t high, std::uint8_t low) {
    char text[2];
    return AnsiText(text, WriteUnicodeUnitAsAnsi(text, high, low));
}

std::int64_t HexToNumber(std::string_view digits) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int value = HexDigitValue(digits[i]);
        if (value < 0) {
            throw Error("not a hexadecimal number: " + std::string(digits));
        }
        if (value == 0)
            continue;
        // value * 16^position must stay below 2^63.
        const std::size_t position = digits.size() - 1 - i;
        if (position > 15 || (position == 15 && value >= 8)) {
            throw Error("hexadecimal number out of range: " + std::string(digits));
        }
        sum += static_cast<std::int64_t>(value) << (4 * position);
    }
    return sum;
}

AnsiText UnpackSeptets(std::span<const std::uint8_t> bytes) {
    const std::size_t count = bytes.size();
    const auto byteAt = [&](std::size_t j) -> unsigned { return j < count ? bytes[j] : 0; };
    AnsiText text(8 * count / 7 + 1, '\0');
    char* out = text.data();
    char* const end = out + text.size();

    // The first character is the top seven bits of the first byte; from the second byte on,
    // every seven bytes hold eight characters.
    *out++ = static_cast<char>(byteAt(0) >> 1);
    std::size_t j = 1;
    for (; j + 7 <= count; j += 7) {
        const std::uint8_t* b = bytes.data() + j;
        *out++ = static_cast<char>(b[0] & 0x7F);
        *out++ = static_cast<char>((b[0] >> 7 | b[1] << 1) & 0x7F);
        *out++ = static_cast<char>((b[1] >> 6 | b[2] << 2) & 0x7F);
        *out++ = static_cast<char>((b[2] >> 5 | b[3] << 3) & 0x7F);
        *out++ = static_cast<char>((b[3] >> 4 | b[4] << 4) & 0x7F);
        *out++ = static_cast<char>((b[4] >> 3 | b[5] << 5) & 0x7F);
        *out++ = static_cast<char>((b[5] >> 2 | b[6] << 6) & 0x7F);
        *out++ = static_cast<char>(b[6] >> 1);
    }
    // The rest, which draws on the zero byte after the input.
    for (unsigned shift = 0; out != end;) {
        unsigned value;
        if (shift == 0) {
            value = byteAt(j);
            shift = 7;
        } else if (shift == 1) {
            value = byteAt(j) >> 1;
            ++j;
            shift = 0;
        } else {
            value = byteAt(j) >> shift | byteAt(j + 1) << (8 - shift);
            ++j;
            --shift;
        }
        *out++ = static_cast<char>(value & 0x7F);
    }
    return text;
}

}  // namespace varnok
