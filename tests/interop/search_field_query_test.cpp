#include "interop/matching/search_field_query.h"

#include <gtest/gtest.h>

#include <string>

#include "message_fixtures.h"

namespace varnok::interop {
namespace {

using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

// Received on 2008-01-21 at 18:30:15 from a Moscow mobile, as the reader shows it.
DecodedMessage Received() {
    DecodedMessage message = Message([](MessageFields& m) {
        m.text = "Ёлка в СЕМЬ у метро";
        m.sender = "8 (916) 777-88-99";
        m.recipient = "MTS Info";
        m.timeStampMs = 1200940215000;
    });
    message.view.DateTime = " 18:30:15 21.1.2008";
    return message;
}

// The file Received() is read from.
constexpr const char* kReceivedPath = "/home/me/Входящие/Note 0091.sms";

TEST(SearchFieldQuery, MatchesTheTextTheContactTheDateOrTheFileName) {
    const struct {
        const char* typed;
        bool matches;
    } cases[] = {
        // The text, without regard to case, ё as е.
        {"елка", true},
        {"  семь у ", true},
        {"семь у меня", false},
        // The contact: a number however written, a name as text.
        {"+79167778899", true},
        {"8 916 777", true},
        {"+7 900 000", false},
        {"mts", true},
        {"beeline", false},
        // Digits among words are no number, unless they are a whole one.
        {"at 7 pm", false},
        {"9 часов", false},
        {"звонил 8916", false},
        {"звонил 8 916 777-88-99 вчера", true},
        {"звонил 8 916 777-88-98 вчера", false},
        // Digits of other scripts read as ASCII ones.
        {"\uFF18\uFF19\uFF11\uFF16", true},               // full-width 8916
        {"\u0668\u0669\u0661\u0666", true},               // Arabic-Indic 8916
        {"\u06F8\u06F9\u06F1\u06F6", true},               // Eastern Arabic-Indic 8916
        {"\uFF12\uFF10\uFF10\uFF18-\uFF10\uFF11", true},  // 2008-01
        // The date: an ISO year, month or day the time falls in, or the date and time as shown.
        {"2008", true},
        {"2008-01", true},
        {"2008-01-21", true},
        {"2008-02", false},
        {"2008-01-22", false},
        {"2007", false},
        {"21.1.2008", true},
        {"21.01.2008", true},
        {"18:30", true},
        {"18:30:15", true},
        {"18:30:15 21.1.2008", true},
        {"21.01.2008 18:30", true},
        {"22.1.2008", false},
        // A date or time is compared as one, not as a part of the shown text.
        {"1.1.2008", false},
        {"8:30", false},
        {"18:3", false},
        {"30:15", false},
        {"18:31", false},
        {"18:30:16", false},
        {"18:30 22.1.2008", false},
        // A date is no number, though its digits 1677788 are the number's.
        {"16.7.7788", false},
        // Not a date: read as text and contact only.
        {"2008-13", false},
        {"2008-02-30", false},
        // The file's name, without regard to case; not its folders.
        {"note 0091", true},
        {"0091.SMS", true},
        {"входящие", false},
        {"home", false},
    };
    const DecodedMessage message = Received();
    const ContactIdentity contacts("RU");
    for (const DateConvention convention : {DateConvention::Russian, DateConvention::English}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_EQ(SearchFieldQuery(c.typed, contacts, convention)
                          .Matches(message.view, message.facts, kReceivedPath),
                      c.matches);
        }
    }
}

// An English reader writes the month first or by its name; a Russian one the day first, with
// dots, and to them a slash or an English month writes no date.
TEST(SearchFieldQuery, ReadsADateAsTheWindowsReadersWriteIt) {
    const struct {
        const char* typed;
        DateConvention convention;
        bool matches;
    } cases[] = {
        {"1/21/2008", DateConvention::English, true},
        {"01/21/2008", DateConvention::English, true},
        {"18:30 1/21/2008", DateConvention::English, true},
        {"1/22/2008", DateConvention::English, false},
        {"21/1/2008", DateConvention::English, false},
        {"1/21.2008", DateConvention::English, false},
        {"Jan 2008", DateConvention::English, true},
        {"JANUARY 2008", DateConvention::English, true},
        {"jan 2008", DateConvention::English, true},
        {"Feb 2008", DateConvention::English, false},
        {"Jan 2007", DateConvention::English, false},
        {"Janu 2008", DateConvention::English, false},
        {"21.1.2008", DateConvention::English, true},
        {"21.1.2008", DateConvention::Russian, true},
        {"1/21/2008", DateConvention::Russian, false},
        {"21/1/2008", DateConvention::Russian, false},
        {"Jan 2008", DateConvention::Russian, false},
        // A Russian month by its name alone, after a day, or its first letters, in any case.
        {"январь 2008", DateConvention::Russian, true},
        {"января 2008", DateConvention::Russian, true},
        {"янв 2008", DateConvention::Russian, true},
        {"янв. 2008", DateConvention::Russian, true},
        {"ЯНВАРЬ 2008", DateConvention::Russian, true},
        {"Янв 2008", DateConvention::Russian, true},
        {"21 января 2008", DateConvention::Russian, true},
        {"21 Января 2008", DateConvention::Russian, true},
        {"18:30 21 января 2008", DateConvention::Russian, true},
        {"22 января 2008", DateConvention::Russian, false},
        {"февраль 2008", DateConvention::Russian, false},
        {"январь 2007", DateConvention::Russian, false},
        {"ян 2008", DateConvention::Russian, false},
        {"январь. 2008", DateConvention::Russian, false},
        {"январьь 2008", DateConvention::Russian, false},
        {"32 января 2008", DateConvention::Russian, false},
        {"январь 2008", DateConvention::English, false},
        {"21 Jan 2008", DateConvention::Russian, false},
    };
    const DecodedMessage message = Received();
    const ContactIdentity contacts("RU");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SearchFieldQuery(c.typed, contacts, c.convention)
                      .Matches(message.view, message.facts, kReceivedPath),
                  c.matches);
    }
}

// Four digits that can be a year are the year, not a part of the number, and other four digits
// are still a part of it.
TEST(SearchFieldQuery, ReadsFourDigitsAsTheYearWhenTheyCanBeOne) {
    const DecodedMessage message = Message([](MessageFields& m) {
        m.sender = "+7 916 200-80-00";
        m.timeStampMs = 1167652800000;  // 2007-01-01 12:00
    });
    const ContactIdentity contacts("RU");
    const struct {
        const char* typed;
        bool matches;
    } cases[] = {{"2008", false}, {"2007", true}, {"9162", true}, {"8000", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(SearchFieldQuery(c.typed, contacts, DateConvention::Russian)
                      .Matches(message.view, message.facts, kReceivedPath),
                  c.matches);
    }
}

TEST(SearchFieldQuery, PeriodsEndAtTheirLastMillisecond) {
    const ContactIdentity contacts("RU");
    const struct {
        const char* typed;
        std::int64_t first;  // the first stored time that matches
        std::int64_t end;    // the first one after it that does not
        DateConvention convention = DateConvention::Russian;
    } periods[] = {
        {"2008", 1199145600000, 1230768000000},        // 2008-01-01 .. 2009-01-01
        {"2008-12", 1228089600000, 1230768000000},     // December rolls over into 2009
        {"2008-02-29", 1204243200000, 1204329600000},  // a leap day
        {"01.01.2008", 1199145600000, 1199232000000},  // a day as the window shows it, with zeros
        {"1.1.2008", 1199145600000, 1199232000000},    // and without
        {"29.02.2008", 1204243200000, 1204329600000},
        {"00:00 1.1.2008", 1199145600000, 1199145660000},
        // As an English reader writes a day and a month: 12 July 2008, and July 2008.
        {"7/12/2008", 1215820800000, 1215907200000, DateConvention::English},
        {"07/12/2008", 1215820800000, 1215907200000, DateConvention::English},
        {"Jul 2008", 1214870400000, 1217548800000, DateConvention::English},
        {"July 2008", 1214870400000, 1217548800000, DateConvention::English},
        // And as a Russian reader names them: July 2008, and 12 July 2008.
        {"июл 2008", 1214870400000, 1217548800000},
        {"июля 2008", 1214870400000, 1217548800000},
        {"июль 2008", 1214870400000, 1217548800000},
        {"Июль 2008", 1214870400000, 1217548800000},
        {"12 июля 2008", 1215820800000, 1215907200000},
        {"май 2008", 1209600000000, 1212278400000},
        {"мая 2008", 1209600000000, 1212278400000},
        {"сент. 2008", 1220227200000, 1222819200000},
        {"31 декабря 2008", 1230681600000, 1230768000000},
    };
    for (const auto& period : periods) {
        SCOPED_TRACE(period.typed);
        const SearchFieldQuery query(period.typed, contacts, period.convention);
        const auto at = [&](std::int64_t timeMs) {
            DecodedMessage message = Message([&](MessageFields& m) {
                m.text = "";
                m.timeStampMs = timeMs;
            });
            return query.Matches(message.view, message.facts, "/phone/0001.sms");
        };
        EXPECT_FALSE(at(period.first - 1));
        EXPECT_TRUE(at(period.first));
        EXPECT_TRUE(at(period.end - 1));
        EXPECT_FALSE(at(period.end));
    }
}

}  // namespace
}  // namespace varnok::interop
