/*
 * Checks how a message view becomes the bytes of an exported text file, how that file's path is
 * derived, how a failed write is reported and how Windows-1251 turns into UTF-8. The export tests
 * share one sample view and its expected head, so a case spells out just the part it varies.
 */
#include "format/text_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "format/ansi_text.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "support/files.h"
#include "support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows_system.h"
#endif

namespace varnok {
namespace {

using namespace std::string_literals;

// The values follow the member order of MessageView. Fields that must stay out of the export hold
// telltale sentences, so a leak breaks the comparison.
MessageView Shown(AnsiText text) {
    return MessageView{" \xC2\xF5\xEE\xE4\xFF\xF9\xE8\xE5",  // " Входящие"
                       " sms",
                       " +79001234567",
                       " +79007654321",
                       " 00:00:00 01.1.2008",
                       "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
                       "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE",
                       std::move(text),
                       "trace is never exported",
                       {12, 34},
                       " the folder in UTF-8 is never exported",
                       "the text in UTF-8 is never exported"};
}

// The final two CRLFs close the sixth line and add the empty one; both must match the fields in
// Shown.
const std::string kHead =
    " \xC2\xF5\xEE\xE4\xFF\xF9\xE8\xE5\r\n sms\r\n +79001234567\r\n +79007654321\r\n"
    " 00:00:00 01.1.2008\r\n"
    "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
    "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE\r\n\r\n";

// CRLF, lone CR and lone LF each count as one break, and one more CRLF ends the text. So CR, CRLF,
// LF gives three breaks plus the ending, four in all. A NUL ends the text early.
TEST(TextExport, WritesSixFieldsAnEmptyLineAndTheTextWithCrLf) {
    const std::pair<AnsiText, std::string> cases[] = {
        {"\xCF\xF0\xE8\xE2\xE5\xF2!", "\xCF\xF0\xE8\xE2\xE5\xF2!\r\n"},
        {"", "\r\n"},  // an empty text leaves the last two lines empty
        {"a\r\nb\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
        {"a\n\nb\r\n", "a\r\n\r\nb\r\n\r\n"},
        {"\r\r\n\n", "\r\n\r\n\r\n\r\n"},
        {"a\r", "a\r\n\r\n"},  // a CR that ends the text
        {"shown\0hidden\nline"s, "shown\r\n"},
    };
    for (const auto& [text, tail] : cases) {
        EXPECT_EQ(ComposeTextExport(Shown(text)), kHead + tail);
    }
}

// In a head field CR and LF each become a space, hence two spaces in the first line. A NUL cuts
// the field, and an empty one still keeps its line.
TEST(TextExport, KeepsTheHeadAtSixLines) {
    MessageView view = Shown("t");
    view.Folder = " two\r\nlines";
    view.Sender = " cut\0 here"s;
    view.Recipient = "";
    const std::string exported = ComposeTextExport(view);
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // check.
    EXPECT_EQ(exported.rfind(" two  lines\r\n sms\r\n cut\r\n\r\n 00:00", 0), 0u) << exported;
}

// The cut goes by length, not by the dot: "abc" becomes "txt" whole.
TEST(TextExport, FileNameReplacesTheLastThreeCharacters) {
    EXPECT_EQ(TextExportPath("/home/a/1.sms"), "/home/a/1.txt");
    EXPECT_EQ(TextExportPath("C:\\msg\\x.sms"), "C:\\msg\\x.txt");
    EXPECT_EQ(TextExportPath("abc"), "txt");
}

TEST(TextExport, ReportsAFileThatCannotBeCreatedOrWritten) {
    testing::TempDir dir;
    const std::string inMissingFolder = (dir.Path() / "gone" / "a.txt").string();
    const std::vector<std::pair<std::string, std::string>> cases = {
#ifdef _WIN32
        {inMissingFolder,
         "cannot create \"" + inMissingFolder + "\": " + WindowsErrorText(ERROR_PATH_NOT_FOUND)},
        {"NUL", "cannot create \"NUL\": Not a regular file"},
#else
        {inMissingFolder, "cannot create \"" + inMissingFolder + "\": No such file or directory"},
        {"/dev/full", "cannot create \"/dev/full\": Not a regular file"},
#endif
    };
    for (const auto& [path, message] : cases) {
        try {
            WriteFileReplacing(path, std::string(100000, 'x'));
            // Reached when nothing was thrown, which would otherwise pass unnoticed.
            ADD_FAILURE() << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(Windows1251ToUtf8, ConvertsEveryByteToOneCodePoint) {
    EXPECT_EQ(Windows1251ToUtf8("Az09 ~"), "Az09 ~");
    EXPECT_EQ(Windows1251ToUtf8("\xC0\xDF\xE0\xFF\xA8\xB8"), "АЯаяЁё");
    // 0x98 has no character in Windows-1251 and becomes U+0098, so no byte is lost or refused.
    EXPECT_EQ(Windows1251ToUtf8("\x80\x88\x98\xA0\xB9\xBF"), "Ђ€\u0098\u00A0№ї");
    EXPECT_EQ(Windows1251ToUtf8("a\0b"s), "a\0b"s);
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::string utf8 = Windows1251ToUtf8(all);
    // Counts the bytes that are not of the form 10xxxxxx, that is, the first byte of each code
    // point.
    const auto codePoints = std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_EQ(codePoints, 256);
}

}  // namespace
}  // namespace varnok
