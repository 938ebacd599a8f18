#include "interop/conversation_html.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_fixtures.h"

namespace varnok::interop {
namespace {

using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

constexpr std::int64_t kDay = 86'400'000;

std::string Page(const std::vector<DecodedMessage>& messages) {
    const FolderTypes types;
    ConversationPage page;
    for (const DecodedMessage& message : messages)
        page.Add(ConversationMessage(message.view, message.facts, types),
                 message.facts.TimeStampMs);
    std::string out;
    page.Write([&out](std::string_view piece) { out += piece; });
    return out;
}

// Where each of `texts` stands in `page`; fails unless each appears exactly once.
std::vector<std::size_t> Positions(const std::string& page, const std::vector<std::string>& texts) {
    std::vector<std::size_t> positions;
    for (const std::string& text : texts) {
        const std::size_t at = page.find(text);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(page.find(text, at + 1), std::string::npos) << text;
        positions.push_back(at);
    }
    return positions;
}

TEST(ConversationHtml, GroupsByOtherPartyInTimeOrderNewestConversationFirst) {
    const std::string page = Page({
        Message([](MessageFields& m) {
            m.sender = "+7001";
            m.text = "old from 7001";
            m.timeStampMs = 1 * kDay;
        }),
        Message([](MessageFields& m) {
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
    const std::vector<std::size_t> at =
        Positions(page, {"<h2>+7001", "old from 7001", "middle from 7001", "same time, came later",
                         "newest, to 7001", "<h2>+7002", "to 7002"});
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << i;
    EXPECT_NE(page.find("<li class=\"sent\"><p class=\"text\">newest, to 7001"), std::string::npos);
    EXPECT_NE(page.find("<li class=\"received\"><p class=\"text\">old from 7001"),
              std::string::npos);
}

TEST(ConversationHtml, EscapesEverythingFromTheFile) {
    const std::string page = Page({Message([](MessageFields& m) {
        m.folder = "<b>Папка</b>";
        m.sender = "<script>alert(1)</script>";
        m.text = "<script>alert(2)</script> & \"quotes\" 'too'\x01";
    })});
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    Positions(page, {"data-party=\"&lt;script&gt;alert(1)&lt;/script&gt;\"",
                     "&lt;script&gt;alert(2)&lt;/script&gt; &amp; &quot;quotes&quot; &#39;too&#39;",
                     "&lt;b&gt;Папка&lt;/b&gt;"});
}

TEST(ConversationHtml, ShowsTimeFolderKindAndMarks) {
    const std::string page = Page({Message([](MessageFields& m) {
        m.kind = "mms";
        m.read = false;
        m.locked = true;
        m.text = "Первая\nвторая";
    })});
    Positions(page,
              {"<p class=\"text\">Первая\nвторая</p>",
               "<time datetime=\"2008-01-01T00:00:00\">00:00:00 01.1.2008</time> · "
               "Входящие · mms · <span class=\"unread\">не прочитано</span> · заблокировано"});
}

TEST(ConversationHtml, EmptyPageIsStillAPage) {
    const std::string page = Page({});
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(page.ends_with("</html>\n"));
    EXPECT_NE(page.find("Сообщений: 0"), std::string::npos);
}

}  // namespace
}  // namespace varnok::interop
