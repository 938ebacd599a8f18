#pragma once
// Comparing Windows-1251 texts without regard to case, Russian letters included; turning what the
// user types (UTF-8) into Windows-1251 so that it can be compared with the stored texts; stored
// texts ready for markup.

#include <optional>
#include <string>
#include <string_view>

#include "format/ansi_text.h"

namespace varnok::interop {

/// `text` with the Latin letters A-Z and the Russian letters А-Я and Ё in lower case; every other
/// byte stays as it is.
AnsiText FoldCase(std::string_view text);

/// `text` as searches compare it: FoldCase, and ё as е (people type "елка" for "Ёлка").
AnsiText FoldForSearch(std::string_view text);

/// UTF-8 `text` with the Latin letters A-Z and the Cyrillic capitals U+0400..U+042F (Russian,
/// Ukrainian and Belarusian letters) and Ґ in lower case; every other byte stays as it is.
std::string FoldCaseUtf8(std::string_view text);

/// UTF-8 `text` as searches compare it: FoldCaseUtf8, and ё as е.
std::string FoldForSearchUtf8(std::string_view text);

/// The Windows-1251 bytes of UTF-8 `text`, or nullopt when it is not UTF-8 or holds a character
/// that Windows-1251 has no byte for (such a text never occurs in a stored message).
std::optional<AnsiText> Utf8ToWindows1251(std::string_view text);

/// UTF-8 `text` without the characters that XML 1.0 and HTML have no place for: every character
/// below 0x20 but tab, CR and LF, and the noncharacters U+FFFE and U+FFFF, are left out.
std::string MarkupSafe(std::string_view text);

/// MarkupSafe of `text` (Windows-1251) in UTF-8.
std::string MarkupSafeUtf8(std::string_view text);

}  // namespace varnok::interop
