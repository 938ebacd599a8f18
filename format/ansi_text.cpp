#include "format/ansi_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnok {

namespace {

// Unicode code points of the Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<std::uint16_t, 64> kUpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

std::uint16_t CodePoint(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return static_cast<std::uint16_t>(0x0410 + (byte - 0xC0));
    return kUpperHalf[byte - 0x80];
}

}  // namespace

std::string_view ShownText(std::string_view text) noexcept {
    // Without a zero byte find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('\0'));
}

std::string_view ShownField(std::string_view field) noexcept {
    std::string_view shown = ShownText(field);
    // Only one space goes, so a second one, part of the value itself, stays.
    if (shown.starts_with(' '))
        shown.remove_prefix(1);
    return shown;
}

std::string ShownAsUtf8(std::string_view text) {
    return Windows1251ToUtf8(ShownText(text));
}

std::string Windows1251ToUtf8(std::string_view text) {
    std::string utf8;
    AppendWindows1251AsUtf8(utf8, text);
    return utf8;
}

void AppendWindows1251AsUtf8(std::string& utf8, std::string_view text) {
    const std::size_t start = utf8.size();
    // Every byte takes three bytes at most; what is not written is cut off at the end.
    utf8.resize(start + 3 * text.size());
    char* out = utf8.data() + start;
    for (const char c : text) {
        const std::uint16_t point = CodePoint(static_cast<unsigned char>(c));
        if (point < 0x80) {
            *out++ = static_cast<char>(point);
        } else if (point < 0x800) {
            *out++ = static_cast<char>(0xC0 | point >> 6);
            *out++ = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | point >> 12);
            *out++ = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            *out++ = static_cast<char>(0x80 | (point & 0x3F));
        }
    }
    utf8.resize(static_cast<std::size_t>(out - utf8.data()));
}

}  // namespace varnok
