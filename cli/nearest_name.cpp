/*
 * Measures the edit distance from the typed text to each candidate in three rolling rows, and
 * keeps the closest one within a limit that grows with the typed length up to two edits.
 */
#include "cli/nearest_name.h"

#include <algorithm>

namespace varnok::cli {

std::size_t EditsBetween(std::string_view a, std::string_view b) {
    // Three rows of the table of distances between the beginnings of `a` and `b`.
    std::vector<std::size_t> beforeLast(b.size() + 1), last(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t replaced = last[j - 1] + (a[i - 1] != b[j - 1]);
            current[j] = std::min({last[j] + 1, current[j - 1] + 1, replaced});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], beforeLast[j - 2] + 1);
        }
        // The finished row becomes `last`, the one before it `beforeLast`, and the oldest is
        // overwritten as `current`.
        std::swap(beforeLast, last);
        std::swap(last, current);
    }
    return last[b.size()];
}

std::optional<std::string> NearestName(std::string_view typed,
                                       const std::vector<std::string>& names) {
    // Empty or all-dash input gives npos, which the min turns into the size: `letters` is then 0,
    // and `letters - 1` below cannot wrap.
    const std::size_t letters = typed.size() - std::min(typed.find_first_not_of('-'), typed.size());
    std::optional<std::string> nearest;
    if (letters == 0)
        return nearest;
    // Up to 2 letters allow no edit, 3 or 4 allow one, 5 or more allow two.
    const std::size_t mostEdits = std::min<std::size_t>(2, (letters - 1) / 2);
    std::size_t nearestEdits = 0;
    for (const std::string& name : names) {
        const std::size_t edits = EditsBetween(typed, name);
        if (edits <= mostEdits && (!nearest || edits < nearestEdits)) {
            nearest = name;
            nearestEdits = edits;
        }
    }
    return nearest;
}

}  // namespace varnok::cli
