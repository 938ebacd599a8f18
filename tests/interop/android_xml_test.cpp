#include "interop/android_xml.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "message_fixtures.h"
#include "platform/errors.h"

namespace varnok::interop {
namespace {

using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

struct XmlCase {
    const char* name;
    DecodedMessage message;
    std::string element;  // exactly as written
    std::string body;     // as an XML parser reads it back
    std::string address;
    const char* type;
};

std::string Element(const std::string& address, const std::string& date, const char* type,
                    const std::string& body, const char* read, const char* locked,
                    const std::string& readableDate) {
    return "  <sms protocol=\"0\" address=\"" + address + "\" date=\"" + date + "\" type=\"" +
           type + "\" subject=\"null\" body=\"" + body +
           "\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"" + read +
           "\" status=\"-1\" locked=\"" + locked + "\" date_sent=\"0\" readable_date=\"" +
           readableDate + "\" contact_name=\"(Unknown)\"/>\n";
}

std::vector<XmlCase> Cases() {
    const std::string newYear = "1199145600000";
    const std::string newYearText = "1 Jan 2008 00:00:00";
    return {
        {"received: the sender", Message([](MessageFields&) {}),
         Element("+79001234567", newYear, "1", "Привет!", "1", "0", newYearText), "Привет!",
         "+79001234567", "1"},
        {"sent: the recipient", Message([](MessageFields& m) { m.folder = "Отправленные"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", "0", newYearText), "Привет!",
         "+79007654321", "2"},
        {"outbox in any case is sent", Message([](MessageFields& m) { m.folder = "OUTBOX"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", "0", newYearText), "Привет!",
         "+79007654321", "2"},
        {"draft by a Russian name in upper case",
         Message([](MessageFields& m) { m.folder = "ЧЕРНОВИКИ"; }),
         Element("+79007654321", newYear, "3", "Привет!", "1", "0", newYearText), "Привет!",
         "+79007654321", "3"},
        {"the user's folder type", Message([](MessageFields& m) { m.folder = "Мои отправленные"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", "0", newYearText), "Привет!",
         "+79007654321", "2"},
        {"another name is received", Message([](MessageFields& m) { m.folder = "Архив"; }),
         Element("+79001234567", newYear, "1", "Привет!", "1", "0", newYearText), "Привет!",
         "+79001234567", "1"},
        {"sent with no recipient: the sender", Message([](MessageFields& m) {
             m.folder = "Sent";
             m.recipient = "";
         }),
         Element("+79001234567", newYear, "2", "Привет!", "1", "0", newYearText), "Привет!",
         "+79001234567", "2"},
        {"received with no sender: the recipient", Message([](MessageFields& m) { m.sender = ""; }),
         Element("+79007654321", newYear, "1", "Привет!", "1", "0", newYearText), "Привет!",
         "+79007654321", "1"},
        {"markup characters, line breaks and a control character", Message([](MessageFields& m) {
             m.text = "Ёж <b>&</b> \"кот\" 'пёс'\r\nвторая\tстрока\x01!\nтретья";
             m.sender = "<&>";
         }),
         // '>' needs no escape; tab, CR and LF are references, or a parser would make them spaces.
         Element("&lt;&amp;>", newYear, "1",
                 "Ёж &lt;b>&amp;&lt;/b> &quot;кот&quot; 'пёс'&#13;&#10;вторая&#09;строка!&#10;"
                 "третья",
                 "1", "0", newYearText),
         "Ёж <b>&</b> \"кот\" 'пёс'\r\nвторая\tстрока!\nтретья", "<&>", "1"},
        {"an MMS is an SMS with its text, unread and locked", Message([](MessageFields& m) {
             m.kind = "mms";
             m.text = "ФотоHello, world";
             m.read = false;
             m.locked = true;
             m.timeStampMs = 1234567890123;
         }),
         Element("+79001234567", "1234567890123", "1", "ФотоHello, world", "0", "1",
                 "13 Feb 2009 23:31:30"),
         "ФотоHello, world", "+79001234567", "1"},
        {"the text ends at its first character of code 0",
         Message([](MessageFields& m) { m.text = std::string("shown", 5) + '\0' + "hidden"; }),
         Element("+79001234567", newYear, "1", "shown", "1", "0", newYearText), "shown",
         "+79001234567", "1"},
    };
}

AndroidSmsWriter Writer(const char* zone = "UTC") {
    FolderTypes types;
    types.AddRule("мои ОТПРАВЛЕННЫЕ=sent");
    return AndroidSmsWriter(LocalTimeZone::Named(zone), types);
}

TEST(AndroidXml, WritesEachMessageExactly) {
    const AndroidSmsWriter writer = Writer();
    for (const XmlCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(writer.Element(test.message.view, test.message.facts), test.element);
    }
}

TEST(AndroidXml, DocumentParsesBackToEveryMessage) {
    const AndroidSmsWriter writer = Writer();
    const std::vector<XmlCase> cases = Cases();
    std::string document = AndroidSmsWriter::DocumentStart(cases.size());
    for (const XmlCase& test : cases)
        document += writer.Element(test.message.view, test.message.facts);
    document += AndroidSmsWriter::DocumentEnd();

    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_string(document.c_str(), pugi::parse_default | pugi::parse_declaration);
    ASSERT_TRUE(result) << result.description();
    const pugi::xml_node decl = parsed.first_child();
    EXPECT_EQ(decl.type(), pugi::node_declaration);
    EXPECT_STREQ(decl.attribute("encoding").value(), "UTF-8");
    const pugi::xml_node root = parsed.child("smses");
    EXPECT_EQ(root.attribute("count").as_ullong(), cases.size());
    std::size_t i = 0;
    for (const pugi::xml_node sms : root.children()) {
        ASSERT_LT(i, cases.size());
        const XmlCase& test = cases[i++];
        SCOPED_TRACE(test.name);
        EXPECT_STREQ(sms.name(), "sms");
        EXPECT_EQ(sms.attribute("body").value(), test.body);
        EXPECT_EQ(sms.attribute("address").value(), test.address);
        EXPECT_STREQ(sms.attribute("type").value(), test.type);
        std::vector<std::string> names;
        for (const pugi::xml_attribute attribute : sms.attributes())
            names.push_back(attribute.name());
        EXPECT_EQ(names, (std::vector<std::string>{"protocol", "address", "date", "type", "subject",
                                                   "body", "toa", "sc_toa", "service_center",
                                                   "read", "status", "locked", "date_sent",
                                                   "readable_date", "contact_name"}));
    }
    EXPECT_EQ(i, cases.size());
}

TEST(AndroidXml, DateIsTheStoredLocalTimeInTheZone) {
    const DecodedMessage message = Message([](MessageFields&) {});  // 2008-01-01 00:00:00
    const std::string element = Writer("Europe/Moscow").Element(message.view, message.facts);
    // Moscow was three hours ahead of UTC that winter; the readable date stays as stored.
    EXPECT_NE(element.find("date=\"1199134800000\""), std::string::npos) << element;
    EXPECT_NE(element.find("readable_date=\"1 Jan 2008 00:00:00\""), std::string::npos);
}

TEST(AndroidXml, ReadableDate) {
    EXPECT_EQ(ReadableDate(0), "1 Jan 1970 00:00:00");
    EXPECT_EQ(ReadableDate(1234567890123), "13 Feb 2009 23:31:30");
    EXPECT_EQ(ReadableDate(1700000000000), "14 Nov 2023 22:13:20");
}

TEST(AndroidXml, FolderTypeRulesMustBeComplete) {
    FolderTypes types;
    for (const char* rule : {"Archive", "Archive=spam", "Archive=", "=sent x"}) {
        SCOPED_TRACE(rule);
        EXPECT_THROW(types.AddRule(rule), Error);
    }
    types.AddRule("=sent");  // a folder with no name
    EXPECT_EQ(types.TypeOf(""), MessageType::Sent);
    types.AddRule("a=b=draft");  // the last '=' separates the type
    EXPECT_EQ(types.TypeOf("A=B"), MessageType::Draft);
}

}  // namespace
}  // namespace varnok::interop
