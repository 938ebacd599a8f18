/*
 * Checks which messages a set of criteria lets through, and the folding of text that this matching
 * rests on. One table, built in Cases, pairs criteria with a decoded message and the expected
 * answer; another, read from a file by FoldingCases, pairs typed with stored text and is run once
 * as message text and once as contact names. Each row makes its own MessageFilter and asks Matches
 * with the message's view and facts. The last tests call the date parser and the functions for
 * folding and converting text directly.
 */
#include "interop/matching/message_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format/conversions.h"
#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"
#include "message_fixtures.h"
#include "platform/errors.h"
#include "support/files.h"

namespace varnok::interop {
namespace {

using testing::Ansi;
using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

// Starts from criteria that ask nothing, so a row names just the fields it is about. The parameter
// is a plain function pointer, which means the lambdas passed in cannot capture anything.
FilterCriteria Criteria(void (*change)(FilterCriteria&)) {
    FilterCriteria criteria;
    change(criteria);
    return criteria;
}

// One row of the table. It holds its own criteria and message, so several rows can be built from
// the same shared message; the name is what a failing row is reported by.
struct FilterCase {
    const char* name;
    FilterCriteria criteria;
    DecodedMessage message;
    bool matches;
};

// A message as the reader writes one whose folder and text Windows-1251 cannot hold: the
// Windows-1251 fields with the reader's markers, the UTF-8 ones with every character.
DecodedMessage Holding(const std::string& folder, const AnsiText& folderAnsi,
                       const std::string& text, const AnsiText& textAnsi) {
    DecodedMessage message = Message([](MessageFields&) {});
    // Both forms of the folder begin with a space that no criterion has, though a folder must
    // match as a whole: the filter has to look past it. The facts stay those of the default
    // message, as just the view is changed.
    message.view.Folder = " " + folderAnsi;
    message.view.FolderUtf8 = " " + folder;
    message.view.Text = textAnsi;
    message.view.TextUtf8 = text;
    return message;
}

std::vector<FilterCase> Cases() {
    // Its stamp lies exactly on the bound used in the rows for since and until. That shows since
    // lets the same moment in and until leaves it out.
    const DecodedMessage plain = Message([](MessageFields&) {});  // 2008-01-01 00:00:00
    // Serves several rules at once: Ё against е, a search across the line break, a sender without
    // digits, and a recipient with punctuation between its digits. "900 1234567" is found in it
    // because 89001234567, the bare digits, contains 9001234567.
    const DecodedMessage russian = Message([](MessageFields& m) {
        m.text = "Ёлка в СЕМЬ у метро\nЖДУ";
        m.folder = "Отправленные";
        m.sender = "MTS Info";
        m.recipient = "8 (900) 123-45-67";
    });
    const DecodedMessage mms = Message([](MessageFields& m) {
        m.kind = "mms";
        m.text = "Фото";
        m.timeStampMs = 1199232000000;  // 2008-01-02 00:00:00
    });
    // Put together from a std::string and a char, since a literal with a zero inside would end
    // there when made into a string.
    const DecodedMessage zeroInText =
        Message([](MessageFields& m) { m.text = std::string("shown") + '\0' + "hidden"; });
    // A contact typed as a number is compared by its digits, in the national and the international
    // form: 8 916 777 88 99 also finds +79167778899. Anything else is searched as text, so "Мама
    // 2" must not find a number merely because that has a 2. In the rows with é and ç the byte,
    // \xE9 or \xE7, reads as й or з in Windows-1251; they pass only if the filter goes by the
    // UTF-8 form.
    return {
        {"nothing asked", {}, plain, true},
        {"since: the same moment", Criteria([](FilterCriteria& c) { c.since = "2008-01-01"; }),
         plain, true},
        {"since: a second later",
         Criteria([](FilterCriteria& c) { c.since = "2008-01-01T00:00:01"; }), plain, false},
        {"until: the same moment is left out",
         Criteria([](FilterCriteria& c) { c.until = "2008-01-01 00:00"; }), plain, false},
        {"until: a second later",
         Criteria([](FilterCriteria& c) { c.until = "2008-01-01T00:00:01"; }), plain, true},
        {"until: midnight of the next day is left out", Criteria([](FilterCriteria& c) {
             // The message is of 2008-01-02 00:00:00, well after since, so until alone turns it
             // down. A bare date as until thus takes in the days before it, not that day.
             c.since = "2007-12-31";
             c.until = "2008-01-02";
         }),
         mms, false},
        {"kind sms", Criteria([](FilterCriteria& c) { c.kind = "sms"; }), plain, true},
        {"kind sms, an mms", Criteria([](FilterCriteria& c) { c.kind = "sms"; }), mms, false},
        {"kind mms", Criteria([](FilterCriteria& c) { c.kind = "mms"; }), mms, true},
        {"text in another case, Latin", Criteria([](FilterCriteria& c) { c.text = "PRIV"; }),
         Message([](MessageFields& m) { m.text = "privet"; }), true},
        {"text in another case, Russian with Ё",
         Criteria([](FilterCriteria& c) { c.text = "ёЛКА в семь"; }), russian, true},
        {"text across a line break", Criteria([](FilterCriteria& c) { c.text = "метро\nжду"; }),
         russian, true},
        {"е finds Ё", Criteria([](FilterCriteria& c) { c.text = "елка"; }), russian, true},
        {"ё finds е", Criteria([](FilterCriteria& c) { c.text = "жёлтый"; }),
         Message([](MessageFields& m) { m.text = "Желтый"; }), true},
        {"е is still not э", Criteria([](FilterCriteria& c) { c.text = "элка"; }), russian, false},
        {"text after a character of code 0 is not shown",
         Criteria([](FilterCriteria& c) { c.text = "hidden"; }), zeroInText, false},
        {"text that is not there, outside Windows-1251",
         Criteria([](FilterCriteria& c) { c.text = "日本"; }), plain, false},
        {"contact digits with spaces and plus",
         Criteria([](FilterCriteria& c) { c.contact = "+7 900 123"; }), plain, true},
        {"contact digits in the recipient",
         Criteria([](FilterCriteria& c) { c.contact = "765-43-21"; }), plain, true},
        {"contact digits across punctuation",
         Criteria([](FilterCriteria& c) { c.contact = "900 1234567"; }), russian, true},
        {"contact digits that are not there",
         Criteria([](FilterCriteria& c) { c.contact = "+7 901"; }), plain, false},
        {"contact without digits, any case", Criteria([](FilterCriteria& c) { c.contact = "mts"; }),
         russian, true},
        {"contact without digits, ё as е", Criteria([](FilterCriteria& c) { c.contact = "алена"; }),
         Message([](MessageFields& m) { m.sender = "Алёна"; }), true},
        {"contact: the number spelled nationally, sent internationally",
         Criteria([](FilterCriteria& c) { c.contact = "8 916 777 88 99"; }),
         Message([](MessageFields& m) { m.sender = "+79167778899"; }), true},
        {"contact: the number spelled internationally, sent nationally",
         Criteria([](FilterCriteria& c) { c.contact = "+7 916 777-88-99"; }),
         Message([](MessageFields& m) { m.recipient = "89167778899"; }), true},
        {"contact: the number in another spelling, without prefix",
         Criteria([](FilterCriteria& c) { c.contact = "8 (916) 777-88-99"; }),
         Message([](MessageFields& m) { m.sender = "9167778899"; }), true},
        {"contact: part of the number as dialled nationally",
         Criteria([](FilterCriteria& c) { c.contact = "8 916 777"; }),
         Message([](MessageFields& m) { m.sender = "+7 916 777-88-99"; }), true},
        {"contact: another number",
         Criteria([](FilterCriteria& c) { c.contact = "8 916 777 88 98"; }),
         Message([](MessageFields& m) { m.sender = "+79167778899"; }), false},
        {"contact: a name with digits is a name",
         Criteria([](FilterCriteria& c) { c.contact = "MTS 2"; }),
         Message([](MessageFields& m) { m.sender = "MTS 2"; }), true},
        {"contact: a name with digits is not its digits",
         Criteria([](FilterCriteria& c) { c.contact = "Мама 2"; }),
         Message([](MessageFields& m) { m.sender = "+79167778822"; }), false},
        {"contact in full-width digits",
         Criteria([](FilterCriteria& c) { c.contact = "\uFF18 \uFF19\uFF11\uFF16"; }),
         Message([](MessageFields& m) { m.sender = "+79167778899"; }), true},
        {"contact in Arabic-Indic digits",
         Criteria([](FilterCriteria& c) { c.contact = "+\u0667\u0669\u0661\u0666"; }),
         Message([](MessageFields& m) { m.sender = "89167778899"; }), true},
        {"contact in Eastern Arabic-Indic digits",
         Criteria([](FilterCriteria& c) { c.contact = "\u06F7\u06F7\u06F7"; }),
         Message([](MessageFields& m) { m.sender = "89167778899"; }), true},
        {"contact: more digits than a number has are text",
         Criteria([](FilterCriteria& c) { c.contact = "1234 5678 9012 3456 789"; }),
         Message([](MessageFields& m) { m.sender = "1234567890123456789"; }), false},
        {"contact without digits not there",
         Criteria([](FilterCriteria& c) { c.contact = "beeline"; }), russian, false},
        {"folder in another case", Criteria([](FilterCriteria& c) { c.folder = "отправленные"; }),
         russian, true},
        {"folder is the whole name", Criteria([](FilterCriteria& c) { c.folder = "Отправлен"; }),
         russian, false},
        {"all given must match", Criteria([](FilterCriteria& c) {
             // Each of the four holds by itself: folder and text differ from the message in case
             // alone, and since is the very midnight of its stamp.
             c.folder = "входящие";
             c.kind = "mms";
             c.text = "фото";
             c.since = "2008-01-02";
         }),
         mms, true},
        {"one of them fails", Criteria([](FilterCriteria& c) {
             // Folder and kind hold and the text does not; two matches must not make up for it.
             c.folder = "входящие";
             c.kind = "mms";
             c.text = "видео";
         }),
         mms, false},
        {"text outside Windows-1251", Criteria([](FilterCriteria& c) { c.text = "日本"; }),
         Holding("Inbox", "Inbox", "日本語", "!?!!??"), true},
        {"é is not й", Criteria([](FilterCriteria& c) { c.text = "cafй"; }),
         Holding("Inbox", "Inbox", "café", "caf\xE9"), false},
        {"é is é", Criteria([](FilterCriteria& c) { c.text = "Café"; }),
         Holding("Inbox", "Inbox", "café", "caf\xE9"), true},
        {"Ukrainian and Belarusian letters in another case",
         Criteria([](FilterCriteria& c) { c.text = "їжак ґанок ўсё"; }),
         Holding("Inbox", "Inbox", "ЇЖАК Ґанок Ўсё", "?\xC6\xC0\xCA ?\xE0\xED\xEE\xEA ?\xF1\xB8"),
         true},
        {"folder outside Windows-1251", Criteria([](FilterCriteria& c) { c.folder = "reçus"; }),
         Holding("Reçus", "Re\xE7us", "x", "x"), true},
        {"folder: ç is not з", Criteria([](FilterCriteria& c) { c.folder = "reзus"; }),
         Holding("Reçus", "Re\xE7us", "x", "x"), false},
    };
}

TEST(MessageFilter, MatchesTheTable) {
    for (const FilterCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        // The country given here is what the rows about numbers rely on, where a leading 8 and +7
        // stand for the same thing.
        const MessageFilter filter(test.criteria, ContactIdentity("RU"));
        EXPECT_EQ(filter.Matches(test.message.view, test.message.facts), test.matches);
    }
}

// A row of folding_cases.tsv, which the page's script is tested with too (page_in_browser.py).
struct FoldingCase {
    std::string typed;
    std::string stored;
    // True for "yes" in the third column; any other word there counts as no match.
    bool matches;
    std::string why;
};

// Reads the table anew at each call: one case a line, four fields parted by tabs, with empty lines
// and lines starting with # passed over.
std::vector<FoldingCase> FoldingCases() {
    std::vector<FoldingCase> cases;
    const std::string table = testing::ReadFile(std::string(VARNOK_FOLDING_CASES));
    for (std::size_t start = 0, end; start < table.size(); start = end + 1) {
        // A last line without a line break gives npos, which min turns into the table's size so
        // that the loop ends. Left as npos, end + 1 would wrap to 0 and the reading would start
        // over.
        end = std::min(table.find('\n', start), table.size());
        const std::string line = table.substr(start, end - start);
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        // The bound is <=, not <, so that an empty last field is kept. In "a\tb\tyes\t", eight
        // characters long, the last round starts at 8 and adds an empty string as the fourth
        // field.
        for (std::size_t from = 0, tab; from <= line.size(); from = tab + 1) {
            tab = std::min(line.find('\t', from), line.size());
            fields.push_back(line.substr(from, tab - from));
        }
        EXPECT_EQ(fields.size(), 4u) << line;
        // The check above only reports a malformed line and goes on; this keeps the fields from
        // being read past their end.
        if (fields.size() == 4)
            cases.push_back({fields[0], fields[1], fields[2] == "yes", fields[3]});
    }
    EXPECT_GT(cases.size(), 30u);  // the table is there and read
    return cases;
}

TEST(MessageFilter, TextFoldsByTheSharedTable) {
    for (const FoldingCase& test : FoldingCases()) {
        SCOPED_TRACE(test.typed + " in " + test.stored + ": " + test.why);
        FilterCriteria criteria;
        criteria.text = test.typed;
        // The Windows-1251 text is just a marker, so a match can come only from the UTF-8 one.
        const DecodedMessage message = Holding("Inbox", "Inbox", test.stored, "?");
        EXPECT_EQ(
            MessageFilter(criteria, ContactIdentity("RU")).Matches(message.view, message.facts),
            test.matches);
    }
}

// Addresses are Windows-1251 texts: the rows whose stored text is one, typed as a contact that is
// not a number.
TEST(MessageFilter, ContactNamesFoldByTheSharedTable) {
    // Counts the rows really run. If the condition below passed over all of them, the test would
    // otherwise succeed without having checked anything.
    std::size_t run = 0;
    for (const FoldingCase& test : FoldingCases()) {
        // Digits of other scripts are made ASCII first, as they too can spell a number. Numbers
        // are left out because they are matched by digits and not by folding.
        if (!Utf8ToWindows1251(test.stored) || IsNumberText(WithAsciiDigits(test.typed)))
            continue;
        SCOPED_TRACE(test.typed + " in " + test.stored + ": " + test.why);
        FilterCriteria criteria;
        criteria.contact = test.typed;
        const DecodedMessage message = Message([&test](MessageFields& m) {
            // Either address can make a contact match. With the stored text in both, the fixture's
            // default numbers play no part in the answer.
            m.sender = test.stored;
            m.recipient = test.stored;
        });
        EXPECT_EQ(
            MessageFilter(criteria, ContactIdentity("RU")).Matches(message.view, message.facts),
            test.matches);
        ++run;
    }
    EXPECT_GT(run, 10u);
}

TEST(MessageFilter, RefusesCriteriaItCannotRead) {
    // The criteria are read when the filter is made, so the error comes from the constructor and
    // not from the first message. Refused are a month 13, 30 February, missing zeros, hour 24, an
    // hour without minutes, a zone letter, a word, and a kind other than sms and mms.
    const FilterCriteria bad[] = {
        Criteria([](FilterCriteria& c) { c.since = "2008-13-01"; }),
        Criteria([](FilterCriteria& c) { c.since = "2008-02-30"; }),
        Criteria([](FilterCriteria& c) { c.until = "2008-1-1"; }),
        Criteria([](FilterCriteria& c) { c.until = "2008-01-01T24:00"; }),
        Criteria([](FilterCriteria& c) { c.until = "2008-01-01T12"; }),
        Criteria([](FilterCriteria& c) { c.until = "2008-01-01T12:00:00Z"; }),
        Criteria([](FilterCriteria& c) { c.until = "yesterday"; }),
        Criteria([](FilterCriteria& c) { c.kind = "fax"; }),
    };
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // its first argument.
    for (const FilterCriteria& criteria : bad)
        EXPECT_THROW((MessageFilter{criteria, ContactIdentity("RU")}), Error);
}

// Results are milliseconds since 1970, counted as if the time were UTC. Seconds may be left out
// and count as 0: 23:31 gives 30,000 less than 23:31:30. A space serves as well as the T. 29
// February 2008 lies 59 days after 1 January: 1199145600000 + 59 * 86400000.
TEST(MessageFilter, ParsesDatesAsStoredTimes) {
    EXPECT_EQ(ParseLocalDateTime("1970-01-01"), 0);
    EXPECT_EQ(ParseLocalDateTime("2008-01-01"), 1199145600000);
    EXPECT_EQ(ParseLocalDateTime("2009-02-13T23:31:30"), 1234567890000);
    EXPECT_EQ(ParseLocalDateTime("2009-02-13 23:31"), 1234567860000);
    EXPECT_EQ(ParseLocalDateTime("2008-02-29"), 1204243200000);
}

TEST(RussianText, FoldsCaseOfEveryLetterInUtf8) {
    const std::string upper = "ABCXYZ АБВЭЮЯ Ё ЇЄІҐЎЂЏ 123 !? É Ω ẞ Σς Ⱥ K İı 𐐀 中 😀";
    // ё keeps its dots here, and both forms of the small sigma become σ. İ and ı are left as they
    // are.
    const std::string lower = "abcxyz абвэюя ё їєіґўђџ 123 !? é ω ß σσ ⱥ k İı 𐐨 中 😀";
    EXPECT_EQ(FoldCaseUtf8(upper), lower);
    // Folding text that is already folded must change nothing.
    EXPECT_EQ(FoldCaseUtf8(lower), lower);
    // The search form goes one step further than the case: Ё and ё both become е.
    EXPECT_EQ(FoldForSearchUtf8("Ёлка ёлка"), "елка елка");
    // Bytes that are not UTF-8 are left as they are: cut short, overlong, a surrogate.
    EXPECT_EQ(FoldCaseUtf8("\xD0"), "\xD0");
    // The bytes E0 81 81 are an A written too long, and it must not be folded to a. The real
    // letters before and after the bad bytes still are, so such bytes neither stop the folding nor
    // swallow what follows.
    EXPECT_EQ(FoldCaseUtf8("A\xE0\x81\x81\xED\xA0\x80Z"), "a\xE0\x81\x81\xED\xA0\x80z");
}

// The page's script folds by SearchFormChanges: they must be what FoldForSearchUtf8 does.
TEST(RussianText, ListsTheChangesOfTheSearchForm) {
    const auto changes = SearchFormChanges();
    // A lower bound only, against a list cut short; the loop below checks the entries themselves.
    EXPECT_GT(changes.size(), 1400u);
    EXPECT_TRUE(std::is_sorted(changes.begin(), changes.end()));
    const auto utf8 = [](char32_t point) {
        // Four bytes are the most a character takes in UTF-8. The function's return value is used
        // as the number of bytes written.
        char bytes[4];
        return std::string(bytes, WriteCodePointAsUtf8(bytes, point));
    };
    for (const auto& [from, to] : changes) {
        // Characters that fold to themselves do not belong in the list.
        EXPECT_NE(from, to);
        EXPECT_EQ(FoldForSearchUtf8(utf8(from)), utf8(to))
            << std::hex << static_cast<std::uint32_t>(from);
    }
    // Ё leads straight to е, not by way of ё: each entry gives the final form, so one look-up per
    // character is enough.
    EXPECT_EQ(std::count(changes.begin(), changes.end(), std::pair(U'Ё', U'е')), 1);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), std::pair(U'ё', U'е')), 1);
}

// Windows-1251 texts, the addresses among them, fold as their characters do.
TEST(RussianText, FoldsWindows1251AsItsCharacters) {
    EXPECT_EQ(FoldForSearch(Ansi("ABC АБВЭЮЯ Ёё ЇЄІҐЎЂЉ µ 123 !?")),
              Ansi("abc абвэюя ее їєіґўђљ µ 123 !?"));
    for (int byte = 0; byte < 256; ++byte) {
        const AnsiText ansi(1, static_cast<char>(byte));
        // The yardstick for this byte: its character is folded in UTF-8, and the Windows-1251
        // functions have to agree with that.
        const std::string form = FoldForSearchUtf8(Windows1251ToUtf8(ansi));
        SCOPED_TRACE(byte);
        // µ becomes μ, which Windows-1251 has no byte for: it stays itself.
        const bool hasByte = Utf8ToWindows1251(form).has_value();
        EXPECT_EQ(FoldForSearch(ansi), hasByte ? *Utf8ToWindows1251(form) : ansi);
        EXPECT_EQ(SearchFormInWindows1251(Windows1251ToUtf8(ansi)), FoldForSearch(ansi));
        // Goes through all 65,536 pairs: two bytes may fold alike exactly when their characters
        // do. This also shows that µ, kept as it is, does not fall together with another byte.
        for (int other = 0; other < 256; ++other) {
            const AnsiText otherAnsi(1, static_cast<char>(other));
            EXPECT_EQ(FoldForSearch(ansi) == FoldForSearch(otherAnsi),
                      form == FoldForSearchUtf8(Windows1251ToUtf8(otherAnsi)))
                << other;
        }
    }
    // The first letter is a Greek capital, which folds to μ. That has no byte, so the answer uses
    // the micro sign µ, the form a stored µ keeps.
    EXPECT_EQ(SearchFormInWindows1251("ΜЁЛКА"), Ansi("µелка"));
    // One character without a byte, or bytes that are not UTF-8, give no search form at all, not
    // one with gaps.
    EXPECT_EQ(SearchFormInWindows1251("中"), std::nullopt);
    EXPECT_EQ(SearchFormInWindows1251("\xD0"), std::nullopt);
}

TEST(RussianText, MarkupSafeLeavesOutWhatXmlCannotCarry) {
    // Of the characters below U+0020, XML 1.0 allows tab, line feed and carriage return, so these
    // three stay. U+FFFE and U+FFFF go, while U+FFFD next to them stays.
    EXPECT_EQ(MarkupSafe("a\x01\tb\r\nc\x1F\uFFFEd\uFFFF\uFFFDé😀"), "a\tb\r\ncd\uFFFDé😀");
    EXPECT_EQ(MarkupSafe("\x01\x02\uFFFF\uFFFE"), "");
    EXPECT_EQ(MarkupSafe("\x7F\uFFFC\uFFFD"), "\x7F\uFFFC\uFFFD");
    EXPECT_EQ(MarkupSafe("ab\xEF\xBF"), "ab\xEF\xBF");  // cut short, so no U+FFFF
    // The literal is split because \xBEa would be read as a single escape, a being a hex digit.
    EXPECT_EQ(MarkupSafe("\xEF\x01\xBF\xBE"
                         "a"),
              "\xEF\xBF\xBE"
              "a");
}

TEST(RussianText, ConvertsUtf8ToWindows1251OrSaysItCannot) {
    // The expected bytes are FF for я, A8 and B8 for Ё and ё, 88 for € and B9 for №.
    EXPECT_EQ(Utf8ToWindows1251("Aя Ёё€№"), AnsiText("A\xFF \xA8\xB8\x88\xB9"));
    // Empty text converts to empty text, which callers must keep apart from nullopt, the sign that
    // it cannot be converted.
    EXPECT_EQ(Utf8ToWindows1251(""), AnsiText());
    EXPECT_EQ(Utf8ToWindows1251("日本"), std::nullopt);
    EXPECT_EQ(Utf8ToWindows1251("\xD0"), std::nullopt);          // cut short
    EXPECT_EQ(Utf8ToWindows1251("\xC0\x80"), std::nullopt);      // overlong
    EXPECT_EQ(Utf8ToWindows1251("\xE0\x81\x81"), std::nullopt);  // overlong
    EXPECT_EQ(Utf8ToWindows1251("\xED\xA0\x80"), std::nullopt);  // a surrogate
}

}  // namespace
}  // namespace varnok::interop
