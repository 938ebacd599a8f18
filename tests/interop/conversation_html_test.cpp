/*
 * Builds whole conversation pages in memory from made-up messages and checks the HTML that comes
 * out. Page puts each message through ConversationMessage into one ConversationPage, then collects
 * what Write hands over into a string. The tests read that string with Count, for how often a
 * piece of markup stands in it, and with Positions, which also gives offsets; comparing
 * neighbouring offsets is how order on the page is checked. The expected pieces are exact bytes,
 * line breaks included, so a change to the page's markup or wording has to be made here too.
 */
#include "interop/outputs/conversation_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_fixtures.h"

namespace varnok::interop {
namespace {

using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

// Milliseconds in a day: 24 * 60 * 60 * 1000. The 64-bit type carries over to the products: 40 *
// kDay is 3,456,000,000, more than a 32-bit int holds.
constexpr std::int64_t kDay = 86'400'000;

// Adds the messages in the order given and writes only when all are in, because a later one can
// still move its conversation up the page. Tests may therefore hand messages over out of time
// order.
std::string Page(const std::vector<DecodedMessage>& messages) {
    const FolderTypes types;
    const ContactIdentity contacts("RU");
    ConversationPage page;
    for (const DecodedMessage& message : messages)
        page.Add(ConversationMessage(message.view, message.facts, types, contacts),
                 message.facts.TimeStampMs);
    std::string out;
    // Write calls back with one piece after another. They are joined before any search, as a text
    // looked for may run across two pieces.
    page.Write([&out](std::string_view piece) { out += piece; });
    return out;
}

// How many times `text` appears in `page`.
std::size_t Count(const std::string& page, const std::string& text) {
    std::size_t count = 0;
    // Goes on one character after each match, so overlapping matches count too: "aa" stands twice
    // in "aaa".
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
        ++count;
    return count;
}

// Where each of `texts` stands in `page`; fails unless each appears exactly once.
std::vector<std::size_t> Positions(const std::string& page, const std::vector<std::string>& texts) {
    // Keeps the order of `texts`, not of the page: positions[i] belongs to texts[i], which is what
    // lets callers compare neighbours.
    std::vector<std::size_t> positions;
    for (const std::string& text : texts) {
        const std::size_t at = page.find(text);
        // EXPECT, not ASSERT, so the remaining texts are still looked up. A missing text leaves
        // npos, the greatest size_t, in the result, and an order check against the text after it
        // then fails as well.
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(page.find(text, at + 1), std::string::npos) << text;
        positions.push_back(at);
    }
    return positions;
}

TEST(ConversationHtml, GroupsByOtherPartyInTimeOrderNewestConversationFirst) {
    // The stamps arrive as days 1, 2, 5, 3, 3. The conversation with +7001 must come out as 1, 3,
    // 3, 5, the two of day 3 in the order they were added, and stand before +7002, whose newest
    // message is of day 2.
    const std::string page = Page({
        Message([](MessageFields& m) {
            m.sender = "+7001";
            m.text = "old from 7001";
            m.timeStampMs = 1 * kDay;
        }),
        Message([](MessageFields& m) {
            // In a folder of sent messages the other party is the recipient. The Russian name here
            // and "Sent" below must both be taken that way.
            m.folder = "Отправленные";
            m.recipient = "+7002";
            m.text = "to 7002";
            m.timeStampMs = 2 * kDay;
        }),
        Message([](MessageFields& m) {
            m.folder = "Sent";
            m.recipient = "+7001";
            m.text = "newest, to 7001";
            m.timeStampMs = 5 * kDay;
        }),
        Message([](MessageFields& m) {
            m.sender = "+7001";
            m.text = "middle from 7001";
            m.timeStampMs = 3 * kDay;
        }),
        Message([](MessageFields& m) {
            m.sender = "+7001";
            m.text = "same time, came later";
            m.timeStampMs = 3 * kDay;
        }),
    });
    // The numbers are looked for with their <h2>, because the list of conversations names them too
    // and Positions accepts a text only once.
    const std::vector<std::size_t> at =
        Positions(page, {"<h2>+7001", "old from 7001", "middle from 7001", "same time, came later",
                         "newest, to 7001", "<h2>+7002", "to 7002"});
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << i;
    // The class of the list item shows the direction, and the folder decides it: "Sent" gives
    // sent, the fixture's default folder gives received.
    EXPECT_NE(page.find("<li class=\"sent\"><p class=\"text\">newest, to 7001"), std::string::npos);
    EXPECT_NE(page.find("<li class=\"received\"><p class=\"text\">old from 7001"),
              std::string::npos);
}

TEST(ConversationHtml, EscapesEverythingFromTheFile) {
    // Folder, sender and text each bring markup of their own, so each way from a message to the
    // page is tried. The \x01 at the end of the text must vanish, not be escaped.
    const std::string page = Page({Message([](MessageFields& m) {
        m.folder = "<b>Папка</b>";
        m.sender = "<script>alert(1)</script>";
        m.text = "<script>alert(2)</script> & \"quotes\" 'too'\x01";
    })});
    // Looks for the tag together with its alert, since the page carries a script of its own.
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    // The sender's name stands in several places on the page; with the attribute's name in front
    // it is found once. Inside the attribute the angle brackets are escaped as well.
    Positions(page, {"data-party=\"&lt;script&gt;alert(1)&lt;/script&gt;\"",
                     "&lt;script&gt;alert(2)&lt;/script&gt; &amp; &quot;quotes&quot; &#39;too&#39;",
                     "&lt;b&gt;Папка&lt;/b&gt;"});
}

TEST(ConversationHtml, ShowsTimeFolderKindAndMarks) {
    // A single message has none before it to share its marks with, so all are written out: time,
    // folder, kind, read state, lock. The stamp is shown as stored, and the line break in the text
    // stays a line break.
    const std::string page = Page({Message([](MessageFields& m) {
        m.kind = "mms";
        m.read = false;
        m.locked = true;
        m.text = "Первая\nвторая";
    })});
    Positions(page,
              {"<p class=\"text\">Первая\nвторая</p>",
               "<time datetime=\"2008-01-01T00:00:00\">00:00:00 01.1.2008</time> · "
               "Входящие · mms · <span class=\"unread\"><span lang=\"ru\">не прочитано</span>"
               "<span lang=\"en\">unread</span></span> · <span lang=\"ru\">заблокировано</span>"
               "<span lang=\"en\">locked</span>"});
}

TEST(ConversationHtml, GroupsSpellingsOfOneContactUnderTheOneMetMostOften) {
    // Adds to the fixture's own stamp, 2008-01-01 00:00:00, so `day` counts from that date. The
    // first test sets its stamps outright and so counts from 1970.
    const auto from = [](const char* sender, const char* text, std::int64_t day) {
        return Message([&](MessageFields& m) {
            m.sender = sender;
            m.text = text;
            m.timeStampMs += day * kDay;
        });
    };
    // Four messages spell one Russian number in three ways. +79167778899 occurs twice, the others
    // once, so it becomes the heading. MTS and mts differ only in case and occur once each; MTS,
    // which came first, is the heading there.
    const std::string page = Page({
        from("8 916 777-88-99", "first", 0),
        from("+79167778899", "second", 1),
        from("89167778899", "third", 2),
        from("+79167778899", "fourth", 3),
        from("MTS", "from the operator", 4),
        from("mts", "from the operator again", 5),
    });
    EXPECT_EQ(Count(page, "<section "), 2u);
    const std::vector<std::size_t> at = Positions(
        page,
        {"<h2>MTS <small>(2)</small></h2>\n<p class=\"spellings\"><span lang=\"ru\">Также:</span>"
         "<span lang=\"en\">Also:</span> <span>mts</span></p>",
         "<h2>+79167778899 <small>(4)</small></h2>\n"
         "<p class=\"spellings\"><span lang=\"ru\">Также:</span><span lang=\"en\">Also:</span> "
         "<span>8 916 777-88-99</span>, "
         "<span>89167778899</span></p>",
         "\"text\">first<", "\"text\">second<", "\"text\">third<", "\"text\">fourth<"});
    // Starts at 2 to compare the number's heading, at index 1, with the four texts below it; the
    // MTS heading at index 0 belongs to another conversation.
    for (std::size_t i = 2; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << i;
    // data-numbers holds the number's digits in the international and the national form, parted by
    // a space; a name that is no number leaves it empty.
    Positions(page, {"data-party=\"+79167778899\" data-numbers=\"79167778899 89167778899\"",
                     "data-party=\"MTS\" data-numbers=\"\""});
}

TEST(ConversationHtml, ListsTheConversationsWithTheirCountAndLastDayLinkedToEach) {
    // The newest stamps are day 40 for +7002 (2008-02-10), day 4 for +7001 (2008-01-05) and day 2
    // for the messages without address (2008-01-03). The ids follow that order, not the order of
    // arrival: +7001 came first but gets c2.
    const std::string page = Page({
        Message([](MessageFields& m) {
            m.sender = "+7001";
            m.timeStampMs += 4 * kDay;
        }),
        Message([](MessageFields& m) { m.sender = "+7002"; }),
        Message([](MessageFields& m) {
            m.sender = "+7002";
            m.timeStampMs += 40 * kDay;
        }),
        Message([](MessageFields& m) {
            // Both addresses are emptied, so there is no other party whichever side is asked. Such
            // a message still gets a conversation, with an empty data-party and a text in place of
            // the name.
            m.sender = "";
            m.recipient = "";
            m.timeStampMs += 2 * kDay;
        }),
    });
    // Each link's target must be the id of the matching section, c1 to c3, and the whole list must
    // be closed before the first section opens.
    const std::vector<std::size_t> at = Positions(
        page, {"<nav aria-label=\"Беседы\">",
               "<li><a href=\"#c1\">+7002</a> <span class=\"about\">(2, <span lang=\"ru\">"
               "последнее</span><span lang=\"en\">last</span> <time datetime=\"2008-02-10\">"
               "<span lang=\"ru\">10 февраля 2008</span><span lang=\"en\">10 February 2008</span>"
               "</time>)</span></li>",
               "<li><a href=\"#c2\">+7001</a> <span class=\"about\">(1, <span lang=\"ru\">"
               "последнее</span><span lang=\"en\">last</span> <time datetime=\"2008-01-05\">"
               "<span lang=\"ru\">5 января 2008</span><span lang=\"en\">5 January 2008</span>"
               "</time>)</span></li>",
               "<li><a href=\"#c3\"><span lang=\"ru\">Без адреса</span><span lang=\"en\">No "
               "address</span></a> <span class=\"about\">(1, <span lang=\"ru\">последнее</span>"
               "<span lang=\"en\">last</span> <time datetime=\"2008-01-03\"><span lang=\"ru\">3 "
               "января 2008</span><span lang=\"en\">3 January 2008</span></time>)</span></li>",
               "</nav>", "<section id=\"c1\" data-party=\"+7002\"",
               "<section id=\"c2\" data-party=\"+7001\"", "<section id=\"c3\" data-party=\"\""});
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << i;
}

TEST(ConversationHtml, HeadsEachDayOfAConversationOnce) {
    const auto at = [](std::int64_t ms, const char* text) {
        return Message([&](MessageFields& m) {
            m.timeStampMs += ms;
            m.text = text;
        });
    };
    // kDay - 1000 is 23:59:59 of 1 January and kDay the first moment of 2 January, so the two sit
    // on either side of a change of day. The mixed order makes the headings depend on sorting
    // first.
    const std::string page = Page({
        at(kDay + 1000, "next day, later"),
        at(0, "first day, midnight"),
        at(kDay - 1000, "first day, last second"),
        at(kDay, "next day, midnight"),
        at(40 * kDay, "weeks later"),
    });
    EXPECT_EQ(Count(page, "<h3>"), 3u);
    // The second heading is looked for with the closing tags before it: the list of one day must
    // end before the next day begins.
    const std::vector<std::size_t> positions = Positions(
        page, {"<div class=\"day\"><h3><time datetime=\"2008-01-01\"><span lang=\"ru\">1 января "
               "2008</span><span lang=\"en\">1 January 2008</span></time></h3>",
               "first day, midnight", "first day, last second",
               "</ol>\n</div>\n<div class=\"day\"><h3><time datetime=\"2008-01-02\">"
               "<span lang=\"ru\">2 января 2008</span><span lang=\"en\">2 January 2008</span>"
               "</time></h3>",
               "next day, midnight", "next day, later",
               "<h3><time datetime=\"2008-02-10\"><span lang=\"ru\">10 февраля 2008</span>"
               "<span lang=\"en\">10 February 2008</span></time></h3>",
               "weeks later"});
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_LT(positions[i - 1], positions[i]) << i;
}

// The page makes each day's heading once and keeps it among a few thousand, in the slot its day
// names: days that name one slot, met in turn, still head each their own messages.
TEST(ConversationHtml, HeadsEachConversationsDaysWithTheirOwnDates) {
    const auto from = [](const char* sender, std::int64_t days) {
        return Message([&](MessageFields& m) {
            m.sender = sender;
            m.timeStampMs += days * kDay;
        });
    };
    // Days 0, 4096 and 8192 leave the same remainder when divided by 4096 or a smaller power of
    // two, so in a table of such a size they share a slot. Counted from 2008-01-01 they are
    // 2019-03-20 and 2030-06-06 for the later two.
    const std::string page = Page({
        from("+79001111111", 0),
        from("+79002222222", 4096),
        from("+79003333333", 0),
        from("+79002222222", 2 * 4096),
    });
    EXPECT_EQ(Count(page,
                    "<h3><time datetime=\"2008-01-01\"><span lang=\"ru\">1 января "
                    "2008</span><span lang=\"en\">1 January 2008</span></time></h3>"),
              2u);
    EXPECT_EQ(Count(page,
                    "<h3><time datetime=\"2019-03-20\"><span lang=\"ru\">20 марта "
                    "2019</span><span lang=\"en\">20 March 2019</span></time></h3>"),
              1u);
    EXPECT_EQ(Count(page, "<h3><time datetime=\"2030-06-06\">"), 1u);
    // Two headings for 1 January, one for each of the other days: the sum shows that no further
    // date was written.
    EXPECT_EQ(Count(page, "<h3>"), 4u);
}

TEST(ConversationHtml, ShowsTheMarksWhereTheyChange) {
    const auto message = [](int minute, const char* folder, const char* kind, bool read,
                            bool locked) {
        return Message([&](MessageFields& m) {
            m.timeStampMs += minute * 60'000;
            m.text = "minute " + std::to_string(minute);
            m.folder = folder;
            m.kind = kind;
            m.read = read;
            m.locked = locked;
            m.recipient = m.sender;  // one conversation, sent and received
        });
    };
    // Each message differs from the one before in at most one mark: minute 2 in read, 4 in kind, 5
    // in locked, 6 in folder. One change brings back the whole row of marks; minutes 1, 3 and 7
    // change nothing and show the time alone.
    const std::string page = Page({
        message(0, "Входящие", "sms", true, false),
        message(1, "Входящие", "sms", true, false),
        message(2, "Входящие", "sms", false, false),
        message(3, "Входящие", "sms", false, false),
        message(4, "Входящие", "mms", false, false),
        message(5, "Входящие", "mms", false, true),
        message(6, "Sent", "mms", false, true),
        message(7, "Sent", "mms", false, true),
    });
    const std::string unread =
        "<span class=\"unread\"><span lang=\"ru\">не прочитано</span><span "
        "lang=\"en\">unread</span></span>";
    // Each piece starts with the message's text, which ties the marks to that message. Where
    // nothing changed it runs on to </p></li>, so nothing can follow the time; where something
    // did, it stops before the read state, which the counts below cover.
    const char* shown[] = {
        "minute 0</p><p class=\"meta\"><time datetime=\"2008-01-01T00:00:00\">00:00:00 "
        "01.1.2008</time> · Входящие · sms · <span lang=\"ru\">прочитано</span><span "
        "lang=\"en\">read</span></p></li>",
        "minute 1</p><p class=\"meta\"><time datetime=\"2008-01-01T00:01:00\">00:01:00 "
        "01.1.2008</time></p></li>",
        "minute 2</p><p class=\"meta\"><time datetime=\"2008-01-01T00:02:00\">00:02:00 "
        "01.1.2008</time> · Входящие · sms · ",
        "minute 3</p><p class=\"meta\"><time datetime=\"2008-01-01T00:03:00\">00:03:00 "
        "01.1.2008</time></p></li>",
        "minute 4</p><p class=\"meta\"><time datetime=\"2008-01-01T00:04:00\">00:04:00 "
        "01.1.2008</time> · Входящие · mms · ",
        "minute 5</p><p class=\"meta\"><time datetime=\"2008-01-01T00:05:00\">00:05:00 "
        "01.1.2008</time> · Входящие · mms · ",
        "minute 6</p><p class=\"meta\"><time datetime=\"2008-01-01T00:06:00\">00:06:00 "
        "01.1.2008</time> · Sent · mms · ",
        "minute 7</p><p class=\"meta\"><time datetime=\"2008-01-01T00:07:00\">00:07:00 "
        "01.1.2008</time></p></li>",
    };
    for (const char* text : shown)
        Positions(page, {text});
    EXPECT_EQ(Count(page, unread), 4u);  // minutes 2, 4, 5 and 6
    EXPECT_EQ(Count(page, "<span lang=\"ru\">заблокировано</span><span lang=\"en\">locked</span>"),
              2u);  // minutes 5 and 6
}

TEST(ConversationHtml, EmptyPageIsStillAPage) {
    const std::string page = Page({});
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
    // Zero takes the plural in the English line; the next test has the singular for one.
    EXPECT_NE(page.find("<p><span lang=\"ru\">Сообщений: 0, бесед: 0</span><span lang=\"en\">0 "
                        "messages, 0 conversations</span></p>"),
              std::string::npos);
}

// Every text of the page's own stands in Russian and in English; the page shows the one of the
// browser's first language (Russian for ru, English otherwise), and Russian without scripts. The
// browser's side is tested in page_in_browser.py.
TEST(ConversationHtml, CarriesItsTextsInRussianAndEnglish) {
    const std::string page = Page({Message([](MessageFields& m) {
        m.read = false;
        m.locked = true;
    })});
    // The page starts as Russian, the script changes the one lang attribute on the root element,
    // and the style rule hides the spans of the other language. All three must agree on "ru" and
    // "en", or both texts or neither would show.
    Positions(
        page,
        {"<html lang=\"ru\">", "<title>Сообщения</title>", "if (!/^ru(-|$)/i.test(first)) {",
         "document.documentElement.lang = \"en\";",
         "html[lang=\"ru\"] [lang=\"en\"], html[lang=\"en\"] [lang=\"ru\"] { display: none; }",
         "<h1><span lang=\"ru\">Сообщения</span><span lang=\"en\">Messages</span></h1>",
         "<p><span lang=\"ru\">Сообщений: 1, бесед: 1</span><span lang=\"en\">1 message, "
         "1 conversation</span></p>",
         "box.placeholder = \"Search the messages\";", "\"Nothing found\"",
         "\"Ничего не найдено\""});
}

// The page follows the reader's light or dark scheme on a screen, and stays light on paper.
TEST(ConversationHtml, FollowsTheReadersColourScheme) {
    // The style sheet is there without any message, so an empty page is enough.
    const std::string page = Page({});
    const std::vector<std::size_t> at =
        Positions(page, {":root { color-scheme: light dark; }",
                         "@media screen and (prefers-color-scheme: dark) {", "@media print {"});
    // The block for print must stand after the dark one: among equally specific CSS rules the
    // later one wins.
    EXPECT_LT(at[1], at[2]);
}

}  // namespace
}  // namespace varnok::interop
