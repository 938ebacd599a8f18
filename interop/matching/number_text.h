#pragma once
// Reading the numbers in option values ("2008-01-31T18:30", "+03:00") and addresses: ASCII
// digits only, in any locale.

#include <algorithm>
#include <cstddef>
#include <iterator>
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

/// What a phone number is written with beside its digits ("+7 (916) 777-88-99",
/// "8.916.777.88.99"), and a plus in front.
inline constexpr std::string_view kNumberPunctuation = " -().";

/// No phone number has more digits: E.164's 15 and a prefix dialled before them ("810").
inline constexpr std::size_t kMostNumberDigits = 18;

/// Nor is one written with more characters. A longer text is no number, and never reaches the
/// reading of numbers, whose work grows with the square of the length.
inline constexpr std::size_t kMostNumberCharacters = 64;

/// Whether `text`, without the spaces around it, is written as a phone number or a part of one:
/// digits and kNumberPunctuation alone, a plus only in front, at least one digit and at most
/// kMostNumberDigits, at most kMostNumberCharacters in all. The conversation page's script decides
/// by the same rule, built from the same constants (NumberRuleScript).
inline bool IsNumberText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (text.size() > kMostNumberCharacters)
        return false;
    std::size_t digits = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (IsDigit(text[at]))
            ++digits;
        else if (!(text[at] == '+' && at == 0) &&
                 kNumberPunctuation.find(text[at]) == std::string_view::npos)
            return false;
    }
    return digits > 0 && digits <= kMostNumberDigits;
}

/// `utf8` with the digits of other scripts (full-width U+FF10-FF19, Arabic-Indic U+0660-0669 and
/// U+06F0-06F9) written as ASCII digits, as numbers are read.
inline std::string WithAsciiDigits(std::string_view utf8) {
    // Each digit's form: the bytes zero to nine share, and the last byte of zero after them.
    struct DigitForm {
        std::string_view shared;
        unsigned char zero;
    };
    static constexpr DigitForm kForms[] = {{"\xD9", 0xA0}, {"\xDB", 0xB0}, {"\xEF\xBC", 0x90}};
    std::string ascii;
    ascii.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const auto folded = [&](const DigitForm& form) {
            const std::size_t last = at + form.shared.size();
            if (last >= utf8.size() || utf8.substr(at, form.shared.size()) != form.shared)
                return false;
            const int digit = static_cast<unsigned char>(utf8[last]) - form.zero;
            if (digit < 0 || digit > 9)
                return false;
            ascii += static_cast<char>('0' + digit);
            at = last;
            return true;
        };
        if (std::none_of(std::begin(kForms), std::end(kForms), folded))
            ascii += utf8[at];
    }
    return ascii;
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

/// Whether one of the characters `allowed` stands at `at`, moving `at` past it.
inline bool ReadSeparator(std::string_view text, std::size_t& at, std::string_view allowed) {
    if (at >= text.size() || allowed.find(text[at]) == std::string_view::npos)
        return false;
    ++at;
    return true;
}

}  // namespace varnok::interop
