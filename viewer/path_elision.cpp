#include "viewer/path_elision.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "viewer/text_part.h"

namespace varnok {

namespace {

/// The code point of the character [at, end) of `text`; a byte that is no whole UTF-8 sequence
/// stands for itself.
char32_t CodePointOf(std::string_view text, std::size_t at, std::size_t end) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = end - at;
    const std::size_t expected = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length != expected || length == 1)
        return lead;
    char32_t point = lead & (0x7F >> length);
    for (std::size_t i = at + 1; i < end; ++i)
        point = (point << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return point;
}

struct PointRange {
    char32_t first;
    char32_t last;
};
/// The marks that join the character before them into what a reader sees as one: the combining
/// accents, the zero-width joiners, the variation selectors, the skin tones and the emoji tags.
/// Not the whole of Unicode's rule for such clusters: enough that a cut of a path in a Latin,
/// Cyrillic or Greek name, or in an emoji, falls between what a reader counts as characters.
constexpr PointRange kJoiningMarks[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200C, 0x200D},   {0x20D0, 0x20FF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

bool JoinsPrevious(char32_t point) {
    return std::any_of(
        std::begin(kJoiningMarks), std::end(kJoiningMarks),
        [point](const PointRange& range) { return point >= range.first && point <= range.last; });
}

constexpr char32_t kZeroWidthJoiner = 0x200D;

/// The byte offsets of `text` where it may be cut, from 0 to its size.
std::vector<std::size_t> CutPlaces(std::string_view text) {
    std::vector<std::size_t> places{0};
    char32_t previous = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = CharacterEnd(text, at);
        const char32_t point = CodePointOf(text, at, end);
        if (at > 0 && !JoinsPrevious(point) && previous != kZeroWidthJoiner)
            places.push_back(at);
        previous = point;
        at = end;
    }
    if (!text.empty())
        places.push_back(text.size());
    return places;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

/// Where the separator before the name that ends at `end` stands, or npos.
std::size_t SeparatorBefore(std::string_view path, std::size_t end) {
    for (std::size_t at = end; at-- > 0;) {
        if (IsSeparator(path[at]))
            return at;
    }
    return std::string_view::npos;
}

/// The largest count in [0, limit] for which `fits` holds, `fits` holding for each count below
/// one it holds for; -1 when it holds for none.
template <typename Fits>
int LargestFitting(int limit, const Fits& fits) {
    int fitting = -1;
    int beyond = limit + 1;
    while (beyond - fitting > 1) {
        const int middle = fitting + (beyond - fitting) / 2;
        (fits(middle) ? fitting : beyond) = middle;
    }
    return fitting;
}

}  // namespace

std::string ElidedPath(std::string_view path, int width, const TextWidth& measure) {
    if (measure(path) <= width)
        return std::string(path);
    const std::vector<std::size_t> places = CutPlaces(path);
    const auto joined = [path](std::size_t headEnd, std::size_t tailBegin) {
        std::string text(path.substr(0, headEnd));
        text += kPathEllipsis;
        text += path.substr(tailBegin);
        return text;
    };
    const auto fits = [&](std::size_t headEnd, std::size_t tailBegin) {
        return measure(joined(headEnd, tailBegin)) <= width;
    };

    // The end kept: the name with its folder when some of the start fits beside them, else the
    // name alone.
    const std::size_t nameSeparator =
        path.empty() ? std::string_view::npos : SeparatorBefore(path, path.size() - 1);
    const std::size_t folderSeparator =
        nameSeparator == std::string_view::npos || nameSeparator == 0
            ? std::string_view::npos
            : SeparatorBefore(path, nameSeparator);
    struct KeptEnd {
        std::size_t begin;
        int leastStart;
    };
    for (const KeptEnd end : {KeptEnd{folderSeparator, 1}, KeptEnd{nameSeparator, 0}}) {
        if (end.begin == std::string_view::npos || end.begin == 0)
            continue;
        const auto before = std::upper_bound(places.begin(), places.end(), end.begin);
        const int startPlaces = static_cast<int>(before - places.begin()) - 1;
        const int start = LargestFitting(startPlaces, [&](int count) {
            return fits(places[static_cast<std::size_t>(count)], end.begin);
        });
        if (start >= end.leastStart)
            return joined(places[static_cast<std::size_t>(start)], end.begin);
    }

    // As much of the start as of the end, the start taking the odd character.
    const int characters = static_cast<int>(places.size()) - 1;
    const auto split = [&](int kept) {
        return std::pair{places[static_cast<std::size_t>((kept + 1) / 2)],
                         places[static_cast<std::size_t>(characters - kept / 2)]};
    };
    const int kept = LargestFitting(std::max(characters - 1, 0), [&](int count) {
        const auto [headEnd, tailBegin] = split(count);
        return fits(headEnd, tailBegin);
    });
    if (kept < 0)
        return std::string(kPathEllipsis);
    const auto [headEnd, tailBegin] = split(kept);
    return joined(headEnd, tailBegin);
}

}  // namespace varnok
