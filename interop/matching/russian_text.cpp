#include "interop/matching/russian_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "format/conversions.h"

namespace varnok::interop {

namespace {

struct FoldPair {
    char32_t from;
    char32_t to;
};

constexpr FoldPair kCaseFolding[] = {
#include "interop/matching/case_folding.inc"
};

// The pair of the table that changes `point`, or nullptr when it stays as it is (a binary search,
// for the table needs to be ascending).
constexpr const FoldPair* PairOf(char32_t point) {
    const FoldPair* found =
        std::lower_bound(std::begin(kCaseFolding), std::end(kCaseFolding), point,
                         [](const FoldPair& pair, char32_t wanted) { return pair.from < wanted; });
    return found != std::end(kCaseFolding) && found->from == point ? found : nullptr;
}

// What the lookups rely on: the table ascends, and what a character becomes is final.
constexpr bool IsAscendingAndFinal() {
    for (std::size_t i = 0; i < std::size(kCaseFolding); ++i) {
        if ((i > 0 && kCaseFolding[i - 1].from >= kCaseFolding[i].from) ||
            PairOf(kCaseFolding[i].to) != nullptr)
            return false;
    }
    return true;
}
static_assert(IsAscendingAndFinal());

constexpr char32_t kSmallYo = U'\u0451';  // ё
constexpr char32_t kSmallYe = U'\u0435';  // е

// What a case-folded character becomes for search.
constexpr char32_t SearchFormOfFolded(char32_t folded) {
    return folded == kSmallYo ? kSmallYe : folded;
}

// The folding of the Basic Multilingual Plane in pages of 256 code points: each page that holds
// a character that changes has a block of what its characters become (0: left as it is); the
// other pages share block 0, in which nothing changes. The lookup of the hot path: one load of
// the page's block, one of the character's entry.
constexpr std::size_t kPageSize = 256;

constexpr std::size_t CountChangedPages() {
    std::size_t pages = 0;
    std::size_t lastPage = kPageSize;  // no page
    for (const FoldPair& pair : kCaseFolding) {
        if (pair.from < 0x10000 && pair.from / kPageSize != lastPage) {
            ++pages;
            lastPage = pair.from / kPageSize;
        }
    }
    return pages;
}

struct PlaneFolds {
    std::array<std::uint8_t, 0x10000 / kPageSize> blockOfPage{};
    std::array<std::array<char16_t, kPageSize>, CountChangedPages() + 1> blocks{};
};

constexpr PlaneFolds MakePlaneFolds(bool forSearch) {
    PlaneFolds folds;
    std::uint8_t blocks = 0;
    for (const FoldPair& pair : kCaseFolding) {
        if (pair.from >= 0x10000)
            break;
        std::uint8_t& block = folds.blockOfPage[pair.from / kPageSize];
        if (block == 0)
            block = ++blocks;
        const char32_t to = forSearch ? SearchFormOfFolded(pair.to) : pair.to;
        folds.blocks[block][pair.from % kPageSize] = static_cast<char16_t>(to);
    }
    if (forSearch)  // ё's page is Cyrillic, which has letters to fold (asserted below)
        folds.blocks[folds.blockOfPage[kSmallYo / kPageSize]][kSmallYo % kPageSize] = kSmallYe;
    return folds;
}

constexpr PlaneFolds kCaseFolds = MakePlaneFolds(false);
static_assert(kCaseFolds.blockOfPage[kSmallYo / kPageSize] != 0);
static_assert(CountChangedPages() < 256);  // block numbers are bytes
constexpr PlaneFolds kSearchFolds = MakePlaneFolds(true);

// What `point` becomes by `folds` (kCaseFolds or kSearchFolds); beyond the Basic Multilingual
// Plane, where ё is not, both fold alike.
inline char32_t Folded(char32_t point, const PlaneFolds& folds) {
    if (point < 0x10000) {
        const char16_t to = folds.blocks[folds.blockOfPage[point / kPageSize]][point % kPageSize];
        return to != 0 ? to : point;
    }
    const FoldPair* pair = PairOf(point);
    return pair != nullptr ? pair->to : point;
}

// UTF-8 `text` with each character as `folds` makes it, bytes that are not UTF-8 as they are.
std::string FoldedUtf8(std::string_view text, const PlaneFolds& folds) {
    // A character grows by at most half: from two bytes to three (Ⱥ to ⱥ).
    std::string folded(text.size() + text.size() / 2, '\0');
    char* out = folded.data();
    const std::array<char16_t, kPageSize>& firstPage = folds.blocks[folds.blockOfPage[0]];
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            const char16_t to = firstPage[byte];
            *out++ = to != 0 ? static_cast<char>(to) : static_cast<char>(byte);
            ++at;
            continue;
        }
        const std::size_t start = at;
        const std::optional<char32_t> point = NextCodePoint(text, at);
        if (!point) {
            *out++ = text[at++];
            continue;
        }
        const char32_t to = Folded(*point, folds);
        if (to == *point) {
            std::memcpy(out, text.data() + start, at - start);
            out += at - start;
        } else {
            out = WriteCodePointAsUtf8(out, to);
        }
    }
    folded.resize(static_cast<std::size_t>(out - folded.data()));
    return folded;
}

// The code point of each Windows-1251 byte, taken from the reader's own conversion so that the
// two directions cannot disagree.
const std::array<char32_t, 256>& CodePointsOfBytes() {
    static const std::array<char32_t, 256> points = [] {
        std::array<char32_t, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            const std::string utf8 = Windows1251ToUtf8(std::string(1, static_cast<char>(byte)));
            std::size_t at = 0;
            table[byte] = *NextCodePoint(utf8, at);
        }
        return table;
    }();
    return points;
}

const std::unordered_map<char32_t, char>& BytesByCodePoint() {
    static const std::unordered_map<char32_t, char> bytes = [] {
        std::unordered_map<char32_t, char> map;
        for (int byte = 0; byte < 256; ++byte)
            map.emplace(CodePointsOfBytes()[byte], static_cast<char>(byte));
        return map;
    }();
    return bytes;
}

// The search form of Windows-1251, made of that of its characters: the byte each byte becomes
// (the table FoldForSearch maps through), and the byte of each search form.
struct Windows1251Folds {
    std::array<char, 256> searchForm{};
    std::unordered_map<char32_t, char> bySearchForm;
};

const Windows1251Folds& Windows1251Folding() {
    static const Windows1251Folds folding = [] {
        Windows1251Folds made;
        const auto& bytes = BytesByCodePoint();
        for (int byte = 0; byte < 256; ++byte) {
            const char32_t form = Folded(CodePointsOfBytes()[byte], kSearchFolds);
            const auto own = bytes.find(form);
            made.searchForm[byte] = own != bytes.end() ? own->second : static_cast<char>(byte);
            made.bySearchForm.emplace(form, made.searchForm[byte]);
        }
        return made;
    }();
    return folding;
}

// The byte `bytes` gives each code point of UTF-8 `text`; nullopt when `text` is not UTF-8 or
// `bytes` has none for one of them.
std::optional<AnsiText> BytesOf(std::string_view text,
                                const std::unordered_map<char32_t, char>& bytes) {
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

}  // namespace

std::string FoldCaseUtf8(std::string_view text) {
    return FoldedUtf8(text, kCaseFolds);
}

std::string FoldForSearchUtf8(std::string_view text) {
    return FoldedUtf8(text, kSearchFolds);
}

std::vector<std::pair<char32_t, char32_t>> SearchFormChanges() {
    std::vector<std::pair<char32_t, char32_t>> changes;
    for (const FoldPair& pair : kCaseFolding)
        changes.emplace_back(pair.from, SearchFormOfFolded(pair.to));
    changes.emplace_back(kSmallYo, kSmallYe);
    std::sort(changes.begin(), changes.end());
    return changes;
}

AnsiText FoldForSearch(std::string_view text) {
    const std::array<char, 256>& searchForm = Windows1251Folding().searchForm;
    AnsiText folded(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        folded[i] = searchForm[static_cast<unsigned char>(text[i])];
    return folded;
}

std::optional<AnsiText> SearchFormInWindows1251(std::string_view text) {
    return BytesOf(FoldForSearchUtf8(text), Windows1251Folding().bySearchForm);
}

std::optional<AnsiText> Utf8ToWindows1251(std::string_view text) {
    return BytesOf(text, BytesByCodePoint());
}

std::string MarkupSafe(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    ForEachMarkupSafeRun(text, [&kept](std::string_view run) { kept += run; });
    return kept;
}

std::string MarkupSafeUtf8(std::string_view text) {
    return MarkupSafe(Windows1251ToUtf8(text));
}

}  // namespace varnok::interop
