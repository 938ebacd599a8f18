#include "interop/outputs/android_xml.h"

#include <gtest/gtest.h>
#ifdef VARNOK_TEST_PARSES_XML
#include <pugixml.hpp>
#endif

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "message_fixtures.h"
#include "platform/errors.h"

namespace varnok::interop {
namespace {

using testing::DecodedMessage;
using testing::Message;
using testing::MessageFields;

// One message and what must come of it. The exact test uses element; the parsing test uses body,
// address and type, which hold plain values without escapes.
struct XmlCase {
    const char* name;
    DecodedMessage message;
    std::string element;  // exactly as written
    std::string body;     // as an XML parser reads it back
    std::string address;
    // "1" is received, "2" sent and "3" draft.
    const char* type;
};

// Joins its arguments in unchanged, so a caller passes body and address already escaped. The two
// leading spaces and the final line break belong to the element, and the order of the attributes
// matters because the comparison is by bytes.
std::string Element(const std::string& address, const std::string& date, const char* type,
                    const std::string& body, const char* read, const std::string& readableDate) {
    return "  <sms protocol=\"0\" address=\"" + address + "\" date=\"" + date + "\" type=\"" +
           type + "\" subject=\"null\" body=\"" + body +
           "\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"" + read +
           "\" status=\"-1\" locked=\"0\" date_sent=\"0\" readable_date=\"" + readableDate +
           "\" contact_name=\"(Unknown)\"/>\n";
}

// The first case leaves the fixture's fields alone, so its element shows the defaults; the others
// change just the fields they are about. The folder decides the type, and the type decides the
// address: the sender for a received message, the recipient for a sent one or a draft.
std::vector<XmlCase> Cases() {
    // The stored time comes out as the same number because Writer() uses UTC unless told
    // otherwise.
    const std::string newYear = "1199145600000";
    const std::string newYearText = "1 Jan 2008 00:00:00";
    return {
        {"received: the sender", Message([](MessageFields&) {}),
         Element("+79001234567", newYear, "1", "Привет!", "1", newYearText), "Привет!",
         "+79001234567", "1"},
        {"sent: the recipient", Message([](MessageFields& m) { m.folder = "Отправленные"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", newYearText), "Привет!",
         "+79007654321", "2"},
        {"outbox in any case is sent", Message([](MessageFields& m) { m.folder = "OUTBOX"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", newYearText), "Привет!",
         "+79007654321", "2"},
        {"draft by a Russian name in upper case",
         Message([](MessageFields& m) { m.folder = "ЧЕРНОВИКИ"; }),
         Element("+79007654321", newYear, "3", "Привет!", "1", newYearText), "Привет!",
         "+79007654321", "3"},
        {"the user's folder type", Message([](MessageFields& m) { m.folder = "Мои отправленные"; }),
         Element("+79007654321", newYear, "2", "Привет!", "1", newYearText), "Привет!",
         "+79007654321", "2"},
        {"another name is received", Message([](MessageFields& m) { m.folder = "Архив"; }),
         Element("+79001234567", newYear, "1", "Привет!", "1", newYearText), "Привет!",
         "+79001234567", "1"},
        {"sent with no recipient: the sender", Message([](MessageFields& m) {
             // With the preferred address empty the other one is used, but the type still follows
             // the folder and stays "2".
             m.folder = "Sent";
             m.recipient = "";
         }),
         Element("+79001234567", newYear, "2", "Привет!", "1", newYearText), "Привет!",
         "+79001234567", "2"},
        {"received with no sender: the recipient", Message([](MessageFields& m) { m.sender = ""; }),
         Element("+79007654321", newYear, "1", "Привет!", "1", newYearText), "Привет!",
         "+79007654321", "1"},
        {"markup characters, line breaks and a control character", Message([](MessageFields& m) {
             // Three rules meet in this text: markup is escaped, line breaks and the tab become
             // numeric references, and the character 0x01 disappears from both the written and the
             // parsed body.
             m.text = "Ёж <b>&</b> \"кот\" 'пёс'\r\nвторая\tстрока\x01!\nтретья";
             m.sender = "<&>";
         }),
         // '>' needs no escape; tab, CR and LF are references, or a parser would make them spaces.
         Element("&lt;&amp;>", newYear, "1",
                 "Ёж &lt;b>&amp;&lt;/b> &quot;кот&quot; 'пёс'&#13;&#10;вторая&#09;строка!&#10;"
                 "третья",
                 "1", newYearText),
         "Ёж <b>&</b> \"кот\" 'пёс'\r\nвторая\tстрока!\nтретья", "<&>", "1"},
        // What is read as a lock is the high byte of the text's length: a phone would lock every
        // long message.
        {"an MMS is an SMS with its text, unread, and never locked", Message([](MessageFields& m) {
             m.kind = "mms";
             m.text = "ФотоHello, world";
             // Read and locked are both moved from the values other cases show, yet just the first
             // may change the element: read becomes "0" and locked stays "0".
             m.read = false;
             m.locked = true;
             // The date keeps all its digits, while the readable date drops the last 123
             // milliseconds.
             m.timeStampMs = 1234567890123;
         }),
         Element("+79001234567", "1234567890123", "1", "ФотоHello, world", "0",
                 "13 Feb 2009 23:31:30"),
         "ФотоHello, world", "+79001234567", "1"},
        {"the text ends at its first character of code 0",
         Message([](MessageFields& m) { m.text = std::string("shown", 5) + '\0' + "hidden"; }),
         Element("+79001234567", newYear, "1", "shown", "1", newYearText), "shown", "+79001234567",
         "1"},
    };
}

// The rule is spelled in other letter case than the folder "Мои отправленные" in Cases(), so that
// case passes only if names are compared without regard to case. The default zone leaves stored
// times unshifted.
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

#ifdef VARNOK_TEST_PARSES_XML

TEST(AndroidXml, DocumentParsesBackToEveryMessage) {
    const AndroidSmsWriter writer = Writer();
    const std::vector<XmlCase> cases = Cases();
    // The count stands in the root element, so it has to be known before the first message is
    // written.
    std::string document = AndroidSmsWriter::DocumentStart(cases.size());
    for (const XmlCase& test : cases)
        document += writer.Element(test.message.view, test.message.facts);
    document += AndroidSmsWriter::DocumentEnd();

    pugi::xml_document parsed;
    // By default pugixml drops the XML declaration; the extra flag keeps it as the first child,
    // where the encoding is checked below.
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
        // Stops before the index passes the end of the cases if the document holds too many
        // elements; the check after the loop catches too few.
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
        // Comparing the whole list fixes the order of the attributes as well as their names.
        EXPECT_EQ(names, (std::vector<std::string>{"protocol", "address", "date", "type", "subject",
                                                   "body", "toa", "sc_toa", "service_center",
                                                   "read", "status", "locked", "date_sent",
                                                   "readable_date", "contact_name"}));
    }
    EXPECT_EQ(i, cases.size());
}

// Written as pugixml itself writes it: the element parsed and saved again is the same bytes.
TEST(AndroidXml, EachElementIsWhatAnXmlLibraryWritesOfIt) {
    const AndroidSmsWriter writer = Writer();
    for (const XmlCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        const std::string element = writer.Element(test.message.view, test.message.facts);
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(element.c_str()));
        std::ostringstream saved;
        // Raw output has no indentation or line break, so the comparison adds the two spaces and
        // the newline that the writer puts around an element.
        parsed.save(saved, "", pugi::format_raw | pugi::format_no_declaration);
        EXPECT_EQ("  " + saved.str() + "\n", element);
    }
}

#endif

// Text that needs escaping, and characters an attribute cannot carry at all.
struct AttributeCase {
    // Text and read differ exactly where characters are left out; the library test below relies on
    // that to decide whether it can compare its own output.
    const char* name;
    std::string text;
    std::string written;  // between the quotes
    std::string read;     // as a parser reads it back
};

// Escaping works on the text as it stands, so an "&amp;" already in it becomes "&amp;amp;" and
// reads back as "&amp;". U+FFFE and U+FFFF are three-byte sequences starting with EF BF, and the
// last case makes sure that those two bytes alone at the end are not taken for one of them.
std::vector<AttributeCase> AttributeCases() {
    return {
        {"plain Russian text", "Привет", "Привет", "Привет"},
        {"markup", "<b a=\"1\">&amp;</b>", "&lt;b a=&quot;1&quot;>&amp;amp;&lt;/b>",
         "<b a=\"1\">&amp;</b>"},
        {"an apostrophe needs nothing", "it's", "it's", "it's"},
        {"tab, LF and CR as references", "a\tb\nc\r\n", "a&#09;b&#10;c&#13;&#10;", "a\tb\nc\r\n"},
        {"other control characters left out", std::string("a\x01\x08\x0B\x0C\x1F", 6) + '\0' + "b",
         "ab", "ab"},
        {"DEL and C1 controls stay", "a\x7F\xC2\x85z", "a\x7F\xC2\x85z", "a\x7F\xC2\x85z"},
        {"characters beyond U+FFFF stay whole", "\xF0\x9F\x98\x80 中 Ω", "\xF0\x9F\x98\x80 中 Ω",
         "\xF0\x9F\x98\x80 中 Ω"},
        {"U+FFFD stays, U+FFFE and U+FFFF are left out",
         "a\xEF\xBF\xBD\xEF\xBF\xBE"
         "b\xEF\xBF\xBF",
         "a\xEF\xBF\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a cut-off sequence at the end stays", "a\xEF\xBF", "a\xEF\xBF", "a\xEF\xBF"},
    };
}

TEST(AndroidXml, AttributeValuesAreEscapedExactly) {
    for (const AttributeCase& test : AttributeCases()) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(XmlAttributeValue(test.text), test.written);
    }
}

#ifdef VARNOK_TEST_PARSES_XML

// What pugixml writes of the same value, and reads back of ours.
TEST(AndroidXml, AttributeValuesAreWhatAnXmlLibraryWritesAndReads) {
    for (const AttributeCase& test : AttributeCases()) {
        SCOPED_TRACE(test.name);
        // The smallest element that can carry the value, with the quotes the escaping is meant
        // for.
        const std::string ours = "<a v=\"" + XmlAttributeValue(test.text) + "\"/>";
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(ours.c_str()));
        EXPECT_EQ(parsed.child("a").attribute("v").value(), test.read);

        // A value XML can carry whole is written by the library exactly as by us.
        if (test.read == test.text) {
            // The case with a zero character does not get here, since its read value is shorter
            // than its text; c_str() would have cut it at the zero.
            pugi::xml_document document;
            document.append_child("a").append_attribute("v").set_value(test.text.c_str());
            std::ostringstream saved;
            document.save(saved, "", pugi::format_raw | pugi::format_no_declaration);
            EXPECT_EQ(saved.str(), ours);
        }
    }
}

#endif

// A restore file's date is milliseconds since 1970 UTC, shown by the app with a four-digit year:
// a time that converts to a moment outside 1970 to 9999 is refused, the limits themselves taken.
TEST(AndroidXml, RefusesMomentsNoPhoneCanHold) {
    constexpr std::int64_t kLastOf9999 = 253402300799999;  // 9999-12-31 23:59:59.999
    // The stored time is local, so the zone's offset is taken off before the limits apply. At
    // +03:00, three hours after the start of 1970 is exactly 0 in UTC and is written, and one
    // millisecond less is -1 and refused. At -03:00 three hours are added, so the last accepted
    // local time lies three hours before the end of 9999.
    const struct {
        const char* zone;
        std::int64_t localMs;
        bool written;
    } cases[] = {
        {"UTC", 0, true},
        {"UTC", -1, false},
        {"+03:00", 3 * 3'600'000, true},
        {"+03:00", 3 * 3'600'000 - 1, false},
        {"-03:00", 0, true},
        {"UTC", kLastOf9999, true},
        {"UTC", kLastOf9999 + 1, false},
        {"-03:00", kLastOf9999 - 3 * 3'600'000, true},
        {"-03:00", kLastOf9999 - 3 * 3'600'000 + 1, false},
        {"UTC", 0x7FFFFFFFFFFFFFFF, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.zone) + " " + std::to_string(test.localMs));
        const DecodedMessage message =
            Message([&test](MessageFields& m) { m.timeStampMs = test.localMs; });
        const AndroidSmsWriter writer = Writer(test.zone);
        if (test.written) {
            // What is written does not matter here, just whether the moment is accepted.
            EXPECT_NO_THROW(writer.Element(message.view, message.facts));
        } else {
            EXPECT_THROW(writer.Element(message.view, message.facts), Error);
        }
    }
}

TEST(AndroidXml, DateIsTheStoredLocalTimeInTheZone) {
#ifndef VARNOK_ZONE_DATABASE
    // Skipping returns from the test at once, so the named zone below is not looked up in such a
    // build.
    GTEST_SKIP() << "a build without a zone database knows no zone names";
#endif
    const DecodedMessage message = Message([](MessageFields&) {});  // 2008-01-01 00:00:00
    // 1199145600000 less three hours, 10800000 ms, is 1199134800000.
    const std::string element = Writer("Europe/Moscow").Element(message.view, message.facts);
    // Moscow was three hours ahead of UTC that winter; the readable date stays as stored.
    EXPECT_NE(element.find("date=\"1199134800000\""), std::string::npos) << element;
    EXPECT_NE(element.find("readable_date=\"1 Jan 2008 00:00:00\""), std::string::npos);
}

TEST(AndroidXml, ReadableDate) {
    // The day has no leading zero, unlike the hours, minutes and seconds.
    EXPECT_EQ(ReadableDate(0), "1 Jan 1970 00:00:00");
    EXPECT_EQ(ReadableDate(1234567890123), "13 Feb 2009 23:31:30");
    EXPECT_EQ(ReadableDate(1700000000000), "14 Nov 2023 22:13:20");
}

TEST(AndroidXml, FolderTypeRulesMustBeComplete) {
    FolderTypes types;
    // In turn: no "=", an unknown type, an empty type, and a known type followed by more text. The
    // last shows that an empty folder name does not excuse a wrong type.
    for (const char* rule : {"Archive", "Archive=spam", "Archive=", "=sent x"}) {
        SCOPED_TRACE(rule);
        EXPECT_THROW(types.AddRule(rule), Error);
    }
    // The same object goes on being used, so the four refused rules must not stop it from taking
    // good ones.
    types.AddRule("=sent");  // a folder with no name
    EXPECT_EQ(types.TypeOf(""), MessageType::Sent);
    types.AddRule("a=b=draft");  // the last '=' separates the type
    // The folder's name is "a=b", found here in the other case; splitting at the first "=" would
    // have left "b=draft" as the type.
    EXPECT_EQ(types.TypeOf("A=B"), MessageType::Draft);
}

// Folder names keep every stored character, so rules may name any: not only what Windows-1251
// holds, and without mistaking one for a name that code page would show alike.
TEST(AndroidXml, FolderTypeRulesNameFoldersWithAnyCharacter) {
    FolderTypes types;
    types.AddRule("Reçus=sent");
    types.AddRule("Вхідні=draft");
    EXPECT_EQ(types.TypeOf("Reçus"), MessageType::Sent);
    // ç is U+00E7, and the byte 0xE7 is з in Windows-1251. Comparing names after conversion to
    // that code page could confuse the two; here the name matches no rule and falls back to
    // received.
    EXPECT_EQ(types.TypeOf("Reзus"), MessageType::Received);  // ç as Windows-1251 showed it
    // The Ukrainian letter І must also match in either case, not just the letters Russian has.
    EXPECT_EQ(types.TypeOf("ВХІДНІ"), MessageType::Draft);
    EXPECT_EQ(types.TypeOf("Входящие"), MessageType::Received);
}

}  // namespace
}  // namespace varnok::interop
