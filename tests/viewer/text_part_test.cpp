// The part of a message's text a window shows at a time.

#include "viewer/text_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using varnok::TextPart;
using varnok::TextPartFrom;
using varnok::TextPartSize;

TEST(TextPart, APartEndsAtACharactersEndAndCountsTheCharactersAfterIt) {
    const struct {
        const char* name;
        std::string text;
        // Offsets count bytes, while the sizes and the last number of a part count characters.
        // Three Cyrillic letters thus end at byte 6 with 1 character left. An offset past the end
        // is drawn back to it: 7 in "abc" gives 3.
        std::size_t begin;
        // The first number limits the characters of the part and the second those of one line. In
        // "ab\ncdefgh" with {10, 3} the break starts the line count again, so the part ends after
        // "cde" at 6.
        TextPartSize size;
        TextPart part;
    } table[] = {
        {"empty", "", 0, {3, 10}, {0, 0, 0}},
        {"shorter than a part", "abc", 0, {5, 10}, {0, 3, 0}},
        {"exactly a part", "abcde", 0, {5, 10}, {0, 5, 0}},
        {"longer than a part", "abcdefgh", 0, {5, 10}, {0, 5, 3}},
        {"the next part", "abcdefgh", 5, {5, 10}, {5, 8, 0}},
        {"begun past the end", "abc", 7, {5, 10}, {3, 3, 0}},
        // Two-byte Cyrillic letters and a four-byte character count one each.
        {"Cyrillic", "\u0416\u0436\u0401\u0451", 0, {3, 10}, {0, 6, 1}},
        {"beyond the basic plane", "a\U0001F600b", 0, {2, 10}, {0, 5, 1}},
        {"a stray continuation byte",
         "\x80\x80"
         "a",
         0,
         {2, 10},
         {0, 2, 1}},
        {"a lead byte cut off at the end", "ab\xD0", 0, {2, 10}, {0, 2, 1}},
        {"line breaks count as characters", "a\nb\nc", 0, {3, 10}, {0, 3, 2}},
        // A line that runs on ends the part early; line breaks start the count again.
        {"a long line", "abcdefgh", 0, {10, 3}, {0, 3, 5}},
        {"short lines", "ab\ncd\nef\ngh", 0, {10, 3}, {0, 10, 1}},
        {"a long line after short ones", "ab\ncdefgh", 0, {10, 3}, {0, 6, 3}},
        {"a long line's next part", "abcdefgh", 3, {10, 3}, {3, 6, 2}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextPartFrom(row.text, row.begin, row.size), row.part);
    }
}

TEST(TextPart, ATextOfMillionsOfCharactersShowsABoundedPart) {
    // The sizes are the defaults that the calls without a third argument use, so the test follows
    // them when they change.
    constexpr TextPartSize kSize;
    const std::string line(7'650'000, 'x');
    const TextPart first = TextPartFrom(line, 0);
    // With no line break in the text, the line limit ends the part. The text is ASCII, so bytes
    // and characters are the same number and can be subtracted from each other.
    EXPECT_EQ(first, (TextPart{0, kSize.lineCharacters, line.size() - kSize.lineCharacters}));
    const TextPart second = TextPartFrom(line, first.end);
    EXPECT_EQ(second.end - second.begin, kSize.lineCharacters);
    EXPECT_EQ(second.moreCharacters, first.moreCharacters - kSize.lineCharacters);

    std::string lines;
    // Whole lines of 11 bytes are added, so the text ends at 7,650,005. Its lines are short, and
    // the limit for the whole part is the one expected to end it.
    while (lines.size() < 7'650'000)
        lines += "0123456789\n";
    EXPECT_EQ(TextPartFrom(lines, 0),
              (TextPart{0, kSize.characters, lines.size() - kSize.characters}));
}

}  // namespace
