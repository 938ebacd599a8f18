// Address books as other programs write them (tests/interop/address_books), through the reader of
// their cards and into every output that names a message's contact.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "interop/contacts/address_book.h"
#include "interop/contacts/address_cards.h"
#include "interop/matching/contact_identity.h"
#include "interop/outputs/android_xml.h"
#include "interop/outputs/conversation_html.h"
#include "interop/outputs/records.h"
#include "message_fixtures.h"
#include "platform/errors.h"
#include "support/platform.h"
#include "support/temp_dir.h"

namespace varnok::interop {

// How a failed comparison shows a card.
void PrintTo(const AddressCard& card, std::ostream* out) {
    *out << card.name << ":";
    for (const std::string& number : card.numbers)
        *out << " " << number;
}

namespace {

using testing::MessageFields;

// VARNOK_ADDRESS_BOOKS is a macro set by the build, the folder of the sample books.
std::string PathOf(const std::string& name) {
    return std::string(VARNOK_ADDRESS_BOOKS) + "/" + name;
}

// The names of the address book `name` of the table, numbers read by `contacts`.
MessageNames NamesOf(const std::string& name, const ContactIdentity& contacts) {
    return MessageNames(
        std::make_shared<const AddressBook>(AddressBook::Read(PathOf(name), contacts)),
        FolderTypes());
}

// Stream buffer iterators keep whitespace and line ends as they are. A file that does not open
// gives an empty vector, not an error here.
std::vector<std::uint8_t> BytesOf(const std::string& name) {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One sample book with what reading it must give, and a sender to look up in it afterwards.
struct AddressBookCase {
    const char* file;
    std::vector<AddressCard> cards;
    std::vector<std::string> notes;  // the start of each note
    // A received message from `sender` (another spelling of a card's number) is named `name`.
    std::string sender;
    std::string name;
};

// In broken.vcf cards 1 and 5 are read while 2, 3, 4 and 6 leave notes, so a damaged card does not
// stop the reading and still counts in the numbering.
std::vector<AddressBookCase> Cases() {
    return {
        {"google_3.0.vcf",
         {{"Иван Петров", {"+7 900 123-45-67", "8 (900) 765-43-21"}},
          {"Другой Иван", {"+79001234567", "+7 495 111-22-33"}}},
         {},
         "89001234567",  // on both cards: the first card's name
         "Иван Петров"},
        {"apple_4.0.vcf",
         {{"Мария Сидорова", {"+7-900-123-45-67", "+7-900-111-22-33"}}},
         {},
         "+79001234567",
         "Мария Сидорова"},
        {"outlook_2.1.vcf",
         {{"Иван Петров", {"89001234567", "+7 (900) 765-43-21"}}},
         {},
         "+7 900 123 45 67",
         "Иван Петров"},
        {"phone_2.1_windows-1251.vcf",
         {{"Иван Петров", {"+79001234567"}}, {"Мария Сидорова", {"9007654321"}}},
         {},
         "89007654321",  // the card's 9007654321, a number of RU
         "Мария Сидорова"},
        {"broken.vcf",
         {{"Иван Петров", {"+79001234567"}}, {"Мария Сидорова", {"+79007654321"}}},
         {"card 2 (line 6) passed over: FN at line 8: its CHARSET=KOI8-R is none",
          "card 3 (line 11) passed over: FN at line 13: its quoted-printable text is broken at "
          "\"=G1\"",
          "card 4 (line 16) passed over: it has numbers but no name",
          "card 6 (line 25) passed over: the file ends before its END:VCARD"},
         "+79007654321",
         "Мария Сидорова"},
        {"google.csv",
         {{"Иван Петров", {"+7 900 123-45-67", "+7 900 111-22-33"}},
          {"Мария Сидорова", {"8 (900) 765-43-21"}}},
         {"row 3 (line 4) passed over: it has numbers but no name"},
         "+79007654321",
         "Мария Сидорова"},
    };
}

TEST(AddressBook, ReadsEachKindOfAddressBook) {
    for (const AddressBookCase& test : Cases()) {
        SCOPED_TRACE(test.file);
        const AddressCards read = ReadAddressCards(BytesOf(test.file));
        EXPECT_EQ(read.cards, test.cards);
        // Stops the test when the counts differ, since the loop below indexes both lists by the
        // same i.
        ASSERT_EQ(read.notes.size(), test.notes.size()) << ::testing::PrintToString(read.notes);
        for (std::size_t i = 0; i < test.notes.size(); ++i)
            EXPECT_EQ(read.notes[i].substr(0, test.notes[i].size()), test.notes[i]);
    }
}

TEST(AddressBook, NamesEverySpellingOfACardsNumberInEveryOutput) {
    // The region lets national spellings meet international ones: 89007654321 and a card's
    // 9007654321 both stand for +79007654321.
    const ContactIdentity contacts("RU");
    for (const AddressBookCase& test : Cases()) {
        SCOPED_TRACE(test.file);
        const MessageNames names = NamesOf(test.file, contacts);
        MessageFields fields;
        fields.sender = test.sender;
        const testing::DecodedMessage message = fields.Decoded();
        const MessageView& view = message.view;

        // The sender's line gains the name and keeps the number as the message spells it. The
        // recipient stays bare even where a card holds it, as in broken.vcf, because a received
        // message's contact is its sender.
        EXPECT_NE(TextRecord("a.sms", view, names)
                      .find("\n " + test.name + " (" + test.sender + ")\n +79007654321\n"),
                  std::string::npos);
        const std::string json = JsonRecord("a.sms", view, message.facts, names);
        // Comparing from the key to the end also proves that the name is the last member. If the
        // key were absent, substr would throw and fail the test.
        EXPECT_EQ(json.substr(json.find(",\"contact_name\"")),
                  ",\"contact_name\":\"" + test.name + "\"}\n");
        const std::string header = CsvHeader(names);
        // 15 is the length of the expected ending: a comma, the 12 letters and underscore of the
        // column name, CR and LF.
        EXPECT_EQ(header.substr(header.size() - 15), ",contact_name\r\n");
        const std::string csv = CsvRecord("a.sms", view, message.facts, names);
        // The 3 stands for the comma, CR and LF around the name. size() counts UTF-8 bytes, so
        // "Иван Петров" takes 21 and the last 24 bytes are compared.
        EXPECT_EQ(csv.substr(csv.size() - test.name.size() - 3), "," + test.name + "\r\n");
        const AndroidSmsWriter writer(LocalTimeZone::Named("UTC"), FolderTypes(), names);
        EXPECT_NE(writer.Element(view, message.facts).find("contact_name=\"" + test.name + "\""),
                  std::string::npos);
        ConversationPage page;
        page.Add(ConversationMessage(view, message.facts, FolderTypes(), contacts, names),
                 message.facts.TimeStampMs);
        std::string html;
        // The page arrives in pieces, so they are joined before the search; a heading might
        // otherwise be split between two of them.
        page.Write([&html](std::string_view piece) { html += piece; });
        EXPECT_NE(html.find("<h2>" + test.name + " (" + test.sender + ")"), std::string::npos);
    }
}

// Each output has its own way to say that no card matched: null in JSON, an empty last field in
// CSV, "(Unknown)" in the Android XML and an unchanged text record.
TEST(AddressBook, AMessageOfNoCardIsNamedNoneAndWithoutAnAddressBookNothingChanges) {
    const ContactIdentity contacts("RU");
    const MessageNames names = NamesOf("broken.vcf", contacts);
    MessageFields fields;
    fields.sender = "+79009999999";
    const testing::DecodedMessage message = fields.Decoded();
    const std::string json = JsonRecord("a.sms", message.view, message.facts, names);
    EXPECT_EQ(json.substr(json.find(",\"contact_name\"")), ",\"contact_name\":null}\n");
    const std::string csv = CsvRecord("a.sms", message.view, message.facts, names);
    // The comma directly before the line end shows that the last field is there but empty, which
    // keeps the row as wide as its header.
    EXPECT_EQ(csv.substr(csv.size() - 3), ",\r\n");
    EXPECT_EQ(TextRecord("a.sms", message.view, names), TextRecord("a.sms", message.view));
    const AndroidSmsWriter writer(LocalTimeZone::Named("UTC"), FolderTypes(), names);
    EXPECT_NE(writer.Element(message.view, message.facts).find("contact_name=\"(Unknown)\""),
              std::string::npos);
    // Without names the key is left out altogether, unlike the null of a book that has no matching
    // card.
    EXPECT_EQ(JsonRecord("a.sms", message.view, message.facts).find("contact_name"),
              std::string::npos);
    EXPECT_EQ(CsvHeader().find("contact_name"), std::string::npos);
}

// The folder makes the message a sent one, so the contact is now the recipient. The sender
// +79001234567 is on a card of this book too, yet its line must stay without a name.
TEST(AddressBook, NamesTheRecipientOfASentMessage) {
    const ContactIdentity contacts("RU");
    const MessageNames names = NamesOf("broken.vcf", contacts);
    MessageFields fields;
    fields.folder = "Отправленные";
    const testing::DecodedMessage message = fields.Decoded();
    EXPECT_NE(TextRecord("a.sms", message.view, names)
                  .find("\n +79001234567\n Мария Сидорова (+79007654321)\n"),
              std::string::npos);
}

TEST(AddressBook, AFileThatCannotBeReadIsAnErrorNamingItAndWhy) {
    const ContactIdentity contacts("RU");
    const testing::TempDir dir;
    const std::string text = "Just a list of names\nИван\n";
    // The text is neither vCard nor a contacts table, so this file opens well and fails on its
    // content, unlike the two other cases.
    const std::string notBook = dir.Write(
        "names.txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Taken from the path that Write returned, so the expected messages spell the folder just as
    // the reader is given it.
    const std::string folder = notBook.substr(0, notBook.rfind('/'));
    // Three stages of failure: a path that does not exist, a folder in place of a file, and a
    // readable file of the wrong kind.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder + "/missing.vcf",
         "cannot read the address book \"" + folder + "/missing.vcf\": " + testing::kNoSuchFile},
        {folder, "cannot read the address book \"" + folder + "\": Is a directory"},
        {notBook, "cannot read the address book \"" + notBook + "\": it is no address book"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        try {
            AddressBook::Read(test.path, contacts);
            ADD_FAILURE() << "read";
        } catch (const FileError& error) {
            // Just the start is compared, so more detail may follow the reason. The path must
            // match in full, as a caller gets it apart from the message.
            EXPECT_EQ(std::string(error.what()).substr(0, test.message.size()), test.message);
            EXPECT_EQ(error.Path(), test.path);
        }
    }
}

}  // namespace
}  // namespace varnok::interop
