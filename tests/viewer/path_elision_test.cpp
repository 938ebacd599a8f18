// How both windows shorten a path too long for its row.

#include "viewer/path_elision.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using varnok::ElidedPath;

/// Every code point one unit wide, the ellipsis too.
int FixedWidth(std::string_view text) {
    int width = 0;
    // A byte whose top two bits are 10 continues a UTF-8 character, so leaving those out counts
    // code points: the ellipsis, three bytes long, adds 1. A byte such as 0xFF is no continuation
    // and adds 1 too, which gives the row of invalid bytes a width of 6 against a limit of 5.
    for (const char byte : text)
        width += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return width;
}

/// Narrow letters and marks 1 unit wide, "m" and "w" 3, the ellipsis and the rest 2.
int ProportionalWidth(std::string_view text) {
    int width = 0;
    for (const char byte : text) {
        // A character longer than one byte is charged at its lead byte alone. The lead byte
        // matches none of the ASCII letters below and so costs 2, which is how the ellipsis gets
        // its width.
        if ((static_cast<unsigned char>(byte) & 0xC0) == 0x80)
            continue;
        width += std::string_view("il./").find(byte) != std::string_view::npos ? 1
                 : byte == 'm' || byte == 'w'                                  ? 3
                                                                               : 2;
    }
    return width;
}

// The proportional rows need the real measure and not a count of characters. "/w…/iiii/name.sms"
// is 4 + 2 + 5 + 18 = 29 units wide, and one more "w" would make 32, over the limit of 30.
TEST(PathElision, ALongPathLosesItsMiddleAndKeepsItsFileName) {
    const struct {
        const char* name;
        std::string path;
        int width;
        // The measure is part of the row, so the same function that limits the shortening also
        // checks its result below.
        int (*measure)(std::string_view);
        std::string shown;
    } table[] = {
        {"a path that fits", "/home/u/a.sms", 20, FixedWidth, "/home/u/a.sms"},
        {"a path exactly as wide", "/home/u/a.sms", 13, FixedWidth, "/home/u/a.sms"},
        {"the name and its folder", "/home/user/backups/phone/2025/msgs.sms", 20, FixedWidth,
         "/home\u2026/2025/msgs.sms"},
        {"the name alone when the folder leaves no room", "/home/user/backups/2025/msgs.sms", 12,
         FixedWidth, "/h\u2026/msgs.sms"},
        {"the name alone with none of the start", "/home/user/backups/2025/msgs.sms", 10,
         FixedWidth, "\u2026/msgs.sms"},
        {"a name too long for the row", "/a/b/averyveryverylongname.sms", 11, FixedWidth,
         "/a/b/\u2026e.sms"},
        {"one long name", "averyveryverylongname.sms", 9, FixedWidth, "aver\u2026.sms"},
        {"Windows folders", "C:\\Users\\me\\Documents\\phone\\inbox.sms", 20, FixedWidth,
         "C:\\\u2026\\phone\\inbox.sms"},
        {"Cyrillic cut between letters",
         "/\u043F\u0430\u043F\u043A\u0430/\u0430\u0440\u0445\u0438\u0432/"
         "\u0412\u0445\u043E\u0434\u044F\u0449\u0438\u0435.sms",
         18, FixedWidth,
         "/\u043F\u0430\u043F\u2026/\u0412\u0445\u043E\u0434\u044F\u0449\u0438\u0435.sms"},
        {"accents stay on their letters", "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301", 6,
         FixedWidth, "e\u0301\u2026e\u0301"},
        {"beyond the basic plane", "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", 3,
         FixedWidth, "\U0001F600\u2026\U0001F600"},
        {"joined emoji stay whole",
         "\U0001F469\u200D\U0001F4BB\U0001F469\u200D\U0001F4BB\U0001F469\u200D\U0001F4BB", 7,
         FixedWidth, "\U0001F469\u200D\U0001F4BB\u2026\U0001F469\u200D\U0001F4BB"},
        {"bytes that are no UTF-8", "\xFF\xFF\xFF\xFF\xFF\xFF", 5, FixedWidth,
         "\xFF\xFF\u2026\xFF\xFF"},
        {"narrower than the ellipsis", "/home/u/a.sms", 0, FixedWidth, "\u2026"},
        {"proportional: the name and its folder", "/wwww/mmmm/iiii/name.sms", 30, ProportionalWidth,
         "/w\u2026/iiii/name.sms"},
        {"proportional: narrow letters fill the start", "/iiiiiiii/mmmm/wwww/name.sms", 30,
         ProportionalWidth, "/iiiiiiii/\u2026/name.sms"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string shown = ElidedPath(row.path, row.width, row.measure);
        // In the row with the name and its folder, "/home" takes 5, the ellipsis 1 and
        // "/2025/msgs.sms" 14, which fills the 20 exactly.
        EXPECT_EQ(shown, row.shown);
        // At width 0 the ellipsis is still returned and is 1 wide, so the limit cannot hold for
        // that row.
        if (row.width > 0) {
            // A result may stay below the limit. Two accented letters and the ellipsis are 2 + 1 +
            // 2 = 5 code points of the 6 allowed, and a further letter with its accent would make
            // 7.
            EXPECT_LE(row.measure(shown), row.width);
        }
    }
}

}  // namespace
