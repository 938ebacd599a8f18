/*
 * Converts the raw pieces of a record: code units to Windows-1251, hexadecimal and binary digits
 * to numbers, and packed 7-bit characters to text. The functions share no state. They differ on
 * bad digits: HexToNumber throws, while HexByteToBits and BitsToNumber fall back to zeros or leave
 * the digit out.
 */
#include "reader/conversions.h"

#include <cstdint>
#include <string>

#include "reader/errors.h"

namespace varnok {

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr const char* kNibbleBits[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                         "0110", "0111", "1000", "1001", "1010", "1011",
                                         "1100", "1101", "1110", "1111"};

}  // namespace

void AppendUnicodeUnitAsAnsi(AnsiText& out, std::uint8_t high, std::uint8_t low) {
    if (high == 0x00) {
        out += static_cast<char>(low);
    } else if (high == 0x04) {
        if (low == 0x01) {
            out += '\xA8';  // Ё
        } else if (low == 0x51) {
            out += '\xB8';  // ё
        } else if (low >= 0x10 && low <= 0x4F) {
            // Both alphabets keep the same order, so one shift does: 0x10 becomes 0xC0 and 0x4F
            // becomes 0xFF.
            out += static_cast<char>(low + 0xB0);  // А..я
        } else {
            out += '?';
        }
    } else {
        // Other units give two marks, one per byte: 20 AC becomes "!?".
        out += high <= 0x80 ? '!' : '?';
        out += low <= 0x80 ? '!' : '?';
    }
}

AnsiText UnicodeUnitToAnsi(std::uint8_t high, std::uint8_t low) {
    AnsiText text;
    AppendUnicodeUnitAsAnsi(text, high, low);
    return text;
}

std::int64_t HexToNumber(std::string_view digits) {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int value = HexDigitValue(digits[i]);
        if (value < 0) {
            throw Error("not a hexadecimal number: " + std::string(digits));
        }
        // Zeros skip the range check, so leading zeros may make the text longer than 16 digits.
        if (value == 0) continue;
        // value * 16^position must stay below 2^63.
        const std::size_t position = digits.size() - 1 - i;
        if (position > 15 || (position == 15 && value >= 8)) {
            throw Error("time stamp out of range: " + std::string(digits));
        }
        sum += static_cast<std::int64_t>(value) << (4 * position);
    }
    return sum;
}

AnsiText HexByteToBits(std::string_view text) {
    AnsiText bits;
    const int first = text.empty() ? -1 : HexDigitValue(text[0]);
    // A bad or absent first digit counts as 0, a bad second one adds nothing: "A5" gives 10100101,
    // "5G" gives 0101.
    bits += kNibbleBits[first < 0 ? 0 : first];
    if (text.size() >= 2) {
        const int second = HexDigitValue(text[1]);
        if (second >= 0) bits += kNibbleBits[second];
    }
    return bits;
}

std::int32_t BitsToNumber(std::string_view bits) {
    std::uint32_t sum = 0;
    const std::size_t length = bits.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (bits[i] == '1') {
            // The remainder keeps the shift below 32, so the 33rd digit from the right weighs 1
            // again; 32 ones give -1.
            sum += std::uint32_t{1} << ((length - 1 - i) % 32);
        } else if (bits[i] != '0') {
            return 0;
        }
    }
    return static_cast<std::int32_t>(sum);
}

AnsiText UnpackSeptets(std::span<const std::uint8_t> bytes) {
    const std::size_t count = bytes.size();
    const auto byteAt = [&](std::size_t j) -> unsigned { return j < count ? bytes[j] : 0; };
    // Seven bytes hold eight characters; the extra one takes the bits left over, or is a NUL. D0
    // 69 gives 'h', 'i' and a NUL.
    AnsiText text(8 * count / 7 + 1, '\0');
    std::size_t j = 0;
    // Starting at 1 skips the lowest bit of the first byte.
    unsigned shift = 1;
    for (char& character : text) {
        unsigned value;
        // j stays here, because this byte's top bit belongs to the next character.
        if (shift == 0) {
            value = byteAt(j);
            shift = 7;
        } else if (shift == 1) {
            value = byteAt(j) >> 1;
            ++j;
            shift = 0;
        } else {
            value = byteAt(j) >> shift | ((byteAt(j + 1) << (8 - shift)) & 0xFF);
            ++j;
            --shift;
        }
        character = static_cast<char>(value & 0x7F);
    }
    return text;
}

}  // namespace varnok
