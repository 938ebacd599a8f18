#pragma once
// How searches compare texts without regard to case: the one rule of the core and of the
// conversation page's script (which is written from SearchFormChanges). Every character becomes
// what Unicode's simple case folding makes of it (case_folding.inc, written from Unicode's
// CaseFolding.txt), and ё becomes е (people type "елка" for "Ёлка"). A character folds to one
// character: ß stays ß (Straße does not find STRASSE), ẞ is ß, Σ and ς are σ, µ is μ, the Kelvin
// sign is k. There is no Turkish rule: I is i, and ı and İ are each only themselves. Accents are
// kept (e does not find é) and nothing is normalised; digits, punctuation and every character
// without case stay as they are. A Windows-1251 text folds as its characters do.
//
// Also: turning what the user types (UTF-8) into Windows-1251 so that it can be compared with
// the stored texts; stored texts ready for markup.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/ansi_text.h"

namespace varnok::interop {

/// UTF-8 `text` with every character case-folded (Unicode's simple case folding); bytes that are
/// not UTF-8 stay as they are.
std::string FoldCaseUtf8(std::string_view text);

/// UTF-8 `text` as searches compare it: FoldCaseUtf8, and ё as е.
std::string FoldForSearchUtf8(std::string_view text);

/// Every character that FoldForSearchUtf8 changes, with what it becomes, in ascending order.
std::vector<std::pair<char32_t, char32_t>> SearchFormChanges();

/// Windows-1251 `text` as searches compare it: each character as FoldForSearchUtf8 makes it,
/// where Windows-1251 has a byte for what it becomes (µ, whose μ it has none for, stays µ).
AnsiText FoldForSearch(std::string_view text);

/// What FoldForSearch makes of the Windows-1251 texts that FoldForSearchUtf8 folds as it folds
/// UTF-8 `text` ("Μ" gives "µ"), so that FoldForSearch(stored) holds it exactly when
/// FoldForSearchUtf8 of the stored text holds FoldForSearchUtf8(text); nullopt when `text` is
/// not UTF-8 or no Windows-1251 text folds as it does (such a text is never in a stored address).
std::optional<AnsiText> SearchFormInWindows1251(std::string_view text);

/// The Windows-1251 bytes of UTF-8 `text`, or nullopt when it is not UTF-8 or holds a character
/// that Windows-1251 has no byte for (such a text never occurs in a stored message).
std::optional<AnsiText> Utf8ToWindows1251(std::string_view text);

/// UTF-8 `text` without the characters that XML 1.0 and HTML have no place for: every character
/// below 0x20 but tab, CR and LF, and the noncharacters U+FFFE and U+FFFF, are left out.
std::string MarkupSafe(std::string_view text);

/// Hands `keep` the runs of `text` that MarkupSafe keeps, in order, so that a writer that
/// escapes them too reads the text once.
template <typename Keep>
void ForEachMarkupSafeRun(std::string_view text, Keep keep) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t left = 0;
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            left = 1;
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        else if (byte == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                 (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            left = 3;
        if (left == 0)
            continue;
        if (i > run)
            keep(text.substr(run, i - run));
        i += left - 1;
        run = i + 1;
    }
    if (run < text.size())
        keep(text.substr(run));
}

/// MarkupSafe of `text` (Windows-1251) in UTF-8.
std::string MarkupSafeUtf8(std::string_view text);

}  // namespace varnok::interop
