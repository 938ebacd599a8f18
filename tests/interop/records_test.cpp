// The JSON strings and the CSV cells of the records: every character JSON escapes, the paths that
// are not UTF-8, and the cells a spreadsheet program would take for formulas.

#include "interop/outputs/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace varnok {
namespace {

// One CSV record of a message whose sender and text are `cell` (ASCII, the same in the
// Windows-1251 sender and the UTF-8 text), all else empty or zero.
std::string RecordWith(const std::string& cell) {
    MessageView view;
    view.FolderUtf8 = " Inbox";
    view.Kind = " sms";
    view.Sender = " " + cell;
    view.TextUtf8 = cell;
    return interop::CsvRecord("/p.sms", view, RecordFacts{});
}

TEST(CsvRecord, PutsAQuoteBeforeEveryCellThatBeginsLikeAFormula) {
    const struct {
        const char* cell;
        const char* written;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+79161234567", "'+79161234567"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},  // a CR needs the quotes of CSV too
        {"=HYPERLINK(\"http://x/?\"&A1,\"a\")", "\"'=HYPERLINK(\"\"http://x/?\"\"&A1,\"\"a\"\")\""},
        {"'=1+1", "'=1+1"},  // a quote already in front is not doubled
        {"a=1+1", "a=1+1"},
        {" =1+1", " =1+1"},
        {"\n=1+1", "\"\n=1+1\""},
        {"89161234567", "89161234567"},
        {"hello", "hello"},
        {"a,b", "\"a,b\""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        const std::string written = c.written;
        EXPECT_EQ(RecordWith(c.cell), "/p.sms,Inbox," + written +
                                          ",,sms,1970-01-01T00:00:00,0,false,false,," + written +
                                          ",\r\n");
    }
}

// The JSON record of a message whose folder and text are `utf8` and whose sender is `ansi`
// (Windows-1251), stored at `path`.
std::string JsonWith(const std::string& path, const std::string& utf8, const std::string& ansi) {
    MessageView view;
    view.FolderUtf8 = " " + utf8;
    view.Kind = " sms";
    view.Sender = " " + ansi;
    view.TextUtf8 = utf8;
    return interop::JsonRecord(path, view, RecordFacts{});
}

std::string JsonLine(const std::string& path, const std::string& utf8, const std::string& ansi) {
    return R"({"path":")" + path + R"(","folder":")" + utf8 + R"(","sender":")" + ansi +
           R"(","recipient":"","kind":"sms","time":"1970-01-01T00:00:00","time_ms":0,)"
           R"("read":false,"locked":false,"status":"","text":")" +
           utf8 + R"(","part_sizes":[]})" + "\n";
}

TEST(JsonRecord, EscapesWhatAJsonStringCannotHoldAndKeepsEveryOtherCharacter) {
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"\b", "\\b"},
        {"\f", "\\f"},
        {"\n", "\\n"},
        {"\r", "\\r"},
        {"\t", "\\t"},
        {"\x01", "\\u0001"},
        {"\x0B", "\\u000b"},
        {"\x1F", "\\u001f"},
        {"\x7F", "\x7F"},
        {"/", "/"},
        {"plain text", "plain text"},
        {"a\"b\\c\nd\te", "a\\\"b\\\\c\\nd\\te"},
        {"Ёё \u0085 中 😀", "Ёё \u0085 中 😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The sender goes through the Windows-1251 conversion; ASCII is the same in both.
        const bool ascii = std::ranges::all_of(std::string_view(c.text), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x80;
        });
        const std::string ansi = ascii ? c.text : "";
        const std::string ansiWritten = ascii ? c.written : "";
        EXPECT_EQ(JsonWith(std::string("/") + c.text, c.text, ansi),
                  JsonLine(std::string("/") + c.written, c.written, ansiWritten));
    }
}

TEST(JsonRecord, WritesTheWindows1251SenderInUtf8Escaped) {
    EXPECT_EQ(JsonWith("/p", "", "\xC0\xFF \xA8\xB8 \x98 \x01\"\\"),
              JsonLine("/p", "", "Ая Ёё \u0098 \\u0001\\\"\\\\"));
}

TEST(JsonRecord, WritesEachSequenceOfAPathThatIsNotUtf8AsAReplacementCharacter) {
    const struct {
        const char* path;
        const char* written;
    } cases[] = {
        {"/a\xFF"
         "b",
         "/a\uFFFDb"},
        {"/a\xE2\x82", "/a\uFFFD"},
        {"/\xE2\x82"
         "a",
         "/\uFFFDa"},
        {"/\xC0\xAF", "/\uFFFD\uFFFD"},
        {"/\xED\xA0\x80", "/\uFFFD\uFFFD\uFFFD"},
        {"/\xF4\x90\x80\x80", "/\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"/\x80\"\n", "/\uFFFD\\\"\\n"},
        {"/\xD0\x96\xFF\xD0\x96", "/Ж\uFFFDЖ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(JsonWith(c.path, "", ""), JsonLine(c.written, "", ""));
    }
}

}  // namespace
}  // namespace varnok
