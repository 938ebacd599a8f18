/*
 * Folds case and converts encodings so that typed and stored texts can be compared, and drops
 * characters that markup cannot hold. Windows-1251 text is folded byte by byte through tables
 * built at compile time; UTF-8 text is folded in place, and in both the length stays the same.
 * Conversion to Windows-1251 decodes one code point at a time and looks it up in a map built on
 * first use.
 */
#include "interop/russian_text.h"

#include <array>
#include <unordered_map>

namespace varnok::interop {

namespace {

constexpr std::array<char, 256> MakeLowerCase() {
    std::array<char, 256> lower{};
    for (int byte = 0; byte < 256; ++byte)
        lower[byte] = static_cast<char>(byte);
    for (int byte = 'A'; byte <= 'Z'; ++byte)
        lower[byte] = static_cast<char>(byte - 'A' + 'a');
    // А is 0xC0 and а is 0xE0, so these small letters lie 0x20 above their capitals.
    for (int byte = 0xC0; byte <= 0xDF; ++byte)  // А-Я
        lower[byte] = static_cast<char>(byte + 0x20);
    // Ё stands outside the А-Я run and its small letter is only 0x10 above it, so it needs its own
    // entry.
    lower[0xA8] = static_cast<char>(0xB8);  // Ё
    return lower;
}

constexpr std::array<char, 256> kLowerCase = MakeLowerCase();

constexpr std::array<char, 256> MakeSearchForm() {
    std::array<char, 256> search = MakeLowerCase();
    search[0xA8] = search[0xB8] = static_cast<char>(0xE5);  // Ё and ё as е
    return search;
}

constexpr std::array<char, 256> kSearchForm = MakeSearchForm();

AnsiText Mapped(std::string_view text, const std::array<char, 256>& map) {
    AnsiText mapped(text.size(), '\0');
    // char may be signed; without the cast, bytes from 0x80 up, the Russian letters among them,
    // could index before the table.
    for (std::size_t i = 0; i < text.size(); ++i)
        mapped[i] = map[static_cast<unsigned char>(text[i])];
    return mapped;
}

// The next code point of `text` from `at`, moving `at` past it; nullopt for a malformed sequence.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    int continuation = 0;
    char32_t point = 0;
    if (lead < 0x80)
        return lead;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (; continuation > 0; --continuation) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: for П (D0 9F), 0x10 becomes 0x400 and then 0x41F.
        point = point << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return point;
}

// The code points of Windows-1251, taken from the reader's own conversion so that the two
// directions cannot disagree.
const std::unordered_map<char32_t, char>& BytesByCodePoint() {
    static const std::unordered_map<char32_t, char> bytes = [] {
        std::unordered_map<char32_t, char> map;
        for (int byte = 0; byte < 256; ++byte) {
            const std::string utf8 = Windows1251ToUtf8(std::string(1, static_cast<char>(byte)));
            std::size_t at = 0;
            // emplace keeps the first byte should two give the same character. The dereference
            // relies on the conversion giving well-formed UTF-8 for each of the 256 bytes.
            map.emplace(*NextCodePoint(utf8, at), static_cast<char>(byte));
        }
        return map;
    }();
    return bytes;
}

}  // namespace

AnsiText FoldCase(std::string_view text) {
    return Mapped(text, kLowerCase);
}

AnsiText FoldForSearch(std::string_view text) {
    return Mapped(text, kSearchForm);
}

std::string FoldCaseUtf8(std::string_view text) {
    std::string folded(text);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(folded[i]);
        if (byte >= 'A' && byte <= 'Z') {
            folded[i] = static_cast<char>(byte - 'A' + 'a');
            continue;
        }
        if (i + 1 == folded.size())
            break;
        const auto next = static_cast<unsigned char>(folded[i + 1]);
        if (byte == 0xD0 && next >= 0x80 && next <= 0x8F) {  // U+0400..U+040F: Ѐ..Џ
            // The small letters lie 0x50 code points higher, under the next lead byte: Ё (D0 81)
            // becomes ё (D1 91).
            folded[i] = static_cast<char>(0xD1);
            folded[i + 1] = static_cast<char>(next + 0x10);
        } else if (byte == 0xD0 && next >= 0x90 && next <= 0x9F) {  // U+0410..U+041F: А..П
            folded[i + 1] = static_cast<char>(next + 0x20);
        } else if (byte == 0xD0 && next >= 0xA0 && next <= 0xAF) {  // U+0420..U+042F: Р..Я
            // Adding 0x20 code points crosses into lead byte D1, where second bytes start again at
            // 0x80: Р (D0 A0) becomes р (D1 80).
            folded[i] = static_cast<char>(0xD1);
            folded[i + 1] = static_cast<char>(next - 0x20);
        } else if (byte == 0xD2 && next == 0x90) {  // U+0490: Ґ
            folded[i + 1] = static_cast<char>(0x91);
        } else {
            continue;
        }
        ++i;
    }
    return folded;
}

std::string FoldForSearchUtf8(std::string_view text) {
    std::string folded = FoldCaseUtf8(text);
    // ё (U+0451; Ё has become it) as е (U+0435): both two bytes, so the text keeps its length.
    for (std::size_t at = folded.find("\xD1\x91"); at != std::string::npos;
         at = folded.find("\xD1\x91", at + 2)) {
        folded[at] = '\xD0';
        folded[at + 1] = '\xB5';
    }
    return folded;
}

std::optional<AnsiText> Utf8ToWindows1251(std::string_view text) {
    const auto& bytes = BytesByCodePoint();
    AnsiText ansi;
    for (std::size_t at = 0; at < text.size();) {
        const auto point = NextCodePoint(text, at);
        if (!point)
            return std::nullopt;
        const auto byte = bytes.find(*point);
        if (byte == bytes.end())
            return std::nullopt;
        ansi += byte->second;
    }
    return ansi;
}

std::string MarkupSafe(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would count
        // as below 0x20 and all non-ASCII text would be dropped.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue;
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF") {
            // The loop's own step passes the third byte.
            i += 2;
            continue;
        }
        kept += c;
    }
    return kept;
}

std::string MarkupSafeUtf8(std::string_view text) {
    // Conversion comes first: in Windows-1251 the bytes EF BF BE are the letters пїѕ, which
    // filtering the unconverted text would drop.
    return MarkupSafe(Windows1251ToUtf8(text));
}

}  // namespace varnok::interop
