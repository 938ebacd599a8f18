#pragma once
// AnsiText: single-byte Windows-1251 text, counted, which may hold characters of code 0.

#include <string>
#include <string_view>

namespace varnok {

using AnsiText = std::string;

/// What a control shows of a text: everything before its first character of code 0.
std::string_view ShownText(std::string_view text) noexcept;

/// What an edit shows of Folder, Sender, Recipient or DateTime, without the one space the reader
/// puts in front of them to set them off from the edit's border.
std::string_view ShownField(std::string_view field) noexcept;

/// What a control shows of a text, converted to UTF-8.
std::string ShownAsUtf8(std::string_view text);

/// Converts Windows-1251 bytes to UTF-8, byte by byte; every byte maps to one code point
/// (the one unassigned byte, 0x98, maps to U+0098), so nothing is lost or replaced.
std::string Windows1251ToUtf8(std::string_view text);
/// The same, appended to `utf8`.
void AppendWindows1251AsUtf8(std::string& utf8, std::string_view text);

}  // namespace varnok
