#pragma once
// Packed bytes as texts of "0" and "1" and back: the slow decoder's way through 7-bit text, taken
// step by step as the format describes it, which the reader's own unpacking does without.

#include <cstdint>
#include <string_view>

#include "format/ansi_text.h"
#include "format/conversions.h"

namespace varnok {

/// Two hexadecimal digits as eight "0"/"1" characters, most significant first. A first
/// character that is not a hexadecimal digit gives "0000"; a missing or non-hexadecimal second
/// character gives nothing.
inline AnsiText HexByteToBits(std::string_view text) {
    static constexpr const char* kNibbleBits[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                                    "0110", "0111", "1000", "1001", "1010", "1011",
                                                    "1100", "1101", "1110", "1111"};
    AnsiText bits;
    const int first = text.empty() ? -1 : HexDigitValue(text[0]);
    bits += kNibbleBits[first < 0 ? 0 : first];
    if (text.size() >= 2) {
        const int second = HexDigitValue(text[1]);
        if (second >= 0)
            bits += kNibbleBits[second];
    }
    return bits;
}

/// The binary digits as a number; each "1" at index i adds 2^((L-1-i) mod 32) and the sum is cut
/// to 32 bits and read as signed. 0 when any character is neither "0" nor "1", or for "".
inline std::int32_t BitsToNumber(std::string_view bits) {
    std::uint32_t sum = 0;
    const std::size_t length = bits.size();
    for (std::size_t i = 0; i < length; ++i) {
        if (bits[i] == '1') {
            sum += std::uint32_t{1} << ((length - 1 - i) % 32);
        } else if (bits[i] != '0') {
            return 0;
        }
    }
    return static_cast<std::int32_t>(sum);
}

}  // namespace varnok
