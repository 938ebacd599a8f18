#pragma once
// Reading the numbers in option values ("2008-01-31T18:30", "+03:00") and addresses: ASCII
// digits only, in any locale.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::interop {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

/// The ASCII digits of `text`, in their order, without anything between them.
inline std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (IsDigit(c))
            digits += c;
    }
    return digits;
}

/// The number written by exactly `count` digits at `at`, moving `at` past them; nullopt when
/// there are fewer, or anything else stands there.
inline std::optional<int> ReadNumber(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int number = 0;
    for (std::size_t end = at + count; at < end; ++at) {
        if (!IsDigit(text[at]))
            return std::nullopt;
        number = number * 10 + (text[at] - '0');
    }
    return number;
}

}  // namespace varnok::interop
