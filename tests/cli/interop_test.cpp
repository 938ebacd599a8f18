// varnok-cli's whole-document formats (--format xml|html), its filters and --sort, in-process.

#include <gtest/gtest.h>
#ifdef VARNOK_TEST_PARSES_XML
#include <pugixml.hpp>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run_cli.h"
#include "support/backup_builder.h"
#include "support/character_table.h"
#include "support/environment.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using testing::BackupSpec;
using testing::CliRun;
using testing::MmsPart;
using testing::RunCli;
using testing::Spec;
using testing::Ucs2;

// The stored times are wall-clock readings without a zone. With --timezone +03:00 the XML date is
// this value less three hours, 1199134800000, while readable_date still shows 1 Jan 2008 00:00:00.
constexpr std::uint64_t kNewYear2008 = 1199145600000;  // 2008-01-01 00:00:00
// Whole days keep the messages on midnight, so a date given to --since or --until falls exactly on
// a message's time and shows which bound is inclusive.
constexpr std::uint64_t kDay = 86'400'000;

// Five messages of one phone, given to varnok-cli as files in this order.
struct Phone {
    testing::TempDir dir;
    std::vector<std::string> paths;

    // Sets only the fields that the tests tell apart and leaves the rest at the BackupSpec
    // defaults, on which the expected addresses and filter results also depend. Changing a time,
    // number or folder here changes the expectations of nearly every test below.
    Phone() {
        // The newest message, at 3 January 00:00:00, though first on the command line. That makes
        // time order differ from path order, and an --until of 2008-01-03 drops it.
        Add("inbox.sms", Spec([](BackupSpec& s) {
                s.timeStampMs = kNewYear2008 + 2 * kDay;
                s.text = Ucs2(u"Жду у МЕТРО");
            }));
        Add("sent.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Отправленные");
                s.sender = Ucs2(u"+79007654321");
                // The same number as the draft's recipient, spelled with spaces and hyphens. XML
                // must print this spelling as stored, while --contact and the HTML page must treat
                // both as one party.
                s.recipient = Ucs2(u"+7 900 111-22-33");
                s.timeStampMs = kNewYear2008;
                // Holds markup, an ampersand and both kinds of quote, so that the XML and HTML
                // writers each have to show their escaping.
                s.text = Ucs2(u"<script>alert('hi')</script> & \"bye\"");
            }));
        Add("mine.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Мои");
                s.sender = Ucs2(u"+79007654321");
                // With no recipient, a message counted as sent has no other party to name. The XML
                // test expects the sender, +79007654321, as its address instead.
                s.recipient = {};
                // The same moment as the MMS below. Such ties, here and between the sent message
                // and the draft, show that sorting by time keeps equal times in the order of the
                // arguments.
                s.timeStampMs = kNewYear2008 + kDay;
                // The control character 0x01 cannot occur in an XML 1.0 document, so the writer
                // has to drop it, while tab, carriage return and line feed must survive as
                // character references.
                s.text = Ucs2(u"tab\there\x01, line\r\nbreak");
            }));
        Add("mms.sms", Spec([](BackupSpec& s) {
                s.kind = 3;
                s.timeStampMs = kNewYear2008 + kDay;
                s.readFlag = 0;
                s.text = {};
                // The message has no text of its own. Its shown body is the text of its parts
                // joined without a separator, "Фото" and "Hello" giving "ФотоHello".
                s.parts = {MmsPart::Text(u"Фото"), MmsPart::Packed("Hello")};
            }));
        Add("draft.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Drafts");
                s.recipient = Ucs2(u"+79001112233");
                s.timeStampMs = kNewYear2008;
                s.text = Ucs2(u"черновик");
            }));
    }
    // Appends to paths in call order, which is the argument order and so also the order expected
    // for equal times. The constructor uses it for the five files, and a test may call it later to
    // add a sixth.
    void Add(const std::string& name, const BackupSpec& spec) {
        paths.push_back(dir.Write(name, spec.Build()));
    }
    // Puts the paths after the options. The options come in by value, so the caller's list stays
    // unchanged and the same Phone can serve several runs.
    std::vector<std::string> Arguments(std::vector<std::string> options) const {
        options.insert(options.end(), paths.begin(), paths.end());
        return options;
    }
};

// Builds the exact line of one sms element, indentation and attribute order included, because the
// caller compares whole documents byte by byte. Values go in as given, so a body must already be
// escaped: pass "&lt;script>" for a text that begins with "<script>".
std::string Element(const std::string& address, const std::string& date, const char* type,
                    const std::string& body, const char* read, const std::string& readableDate) {
    return "  <sms protocol=\"0\" address=\"" + address + "\" date=\"" + date + "\" type=\"" +
           type + "\" subject=\"null\" body=\"" + body +
           "\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"" + read +
           "\" status=\"-1\" locked=\"0\" date_sent=\"0\" readable_date=\"" + readableDate +
           "\" contact_name=\"(Unknown)\"/>\n";
}

// Compares the whole document as bytes, which fixes the escaping too: "<", "&" and the double
// quote are replaced, but ">" and the apostrophe stay as they are inside a double-quoted
// attribute.
TEST(CliInterop, ShowXmlWritesOneRestoreDocument) {
    const Phone phone;
    // Folder names match regardless of case, and a later --folder-type overrides an earlier one
    // for the same folder. "Drafts=received" followed by "drafts=draft" therefore gives the draft
    // type 3, not 1, and "мои=sent" gives the folder "Мои" type 2.
    const CliRun run = RunCli(phone.Arguments({"show", "--format", "xml", "--timezone", "+03:00",
                                               "--folder-type", "Drafts=received", "--folder-type",
                                               "мои=sent", "--folder-type", "drafts=draft"}));
    // The stored times less three hours.
    const std::string expected =
        "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"5\">\n" +
        Element("+79001234567", "1199307600000", "1", "Жду у МЕТРО", "1", "3 Jan 2008 00:00:00") +
        Element("+7 900 111-22-33", "1199134800000", "2",
                "&lt;script>alert('hi')&lt;/script> &amp; &quot;bye&quot;", "1",
                "1 Jan 2008 00:00:00") +
        Element("+79007654321", "1199221200000", "2", "tab&#09;here, line&#13;&#10;break", "1",
                "2 Jan 2008 00:00:00") +
        Element("+79001112233", "1199221200000", "1", "ФотоHello", "0", "2 Jan 2008 00:00:00") +
        Element("+79001112233", "1199134800000", "3", "черновик", "1", "1 Jan 2008 00:00:00") +
        "</smses>\n";
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");

#ifdef VARNOK_TEST_PARSES_XML
    pugi::xml_document parsed;
    // Fatal on failure, since reading the count from a document that did not parse would only add
    // a misleading second failure.
    ASSERT_TRUE(parsed.load_string(run.out.c_str()));
    EXPECT_EQ(parsed.child("smses").attribute("count").as_int(), 5);
#endif
}

#ifdef VARNOK_TEST_PARSES_XML
// Parsed back, so on Linux only; the writer is the same code on every build.
TEST(CliInterop, XmlCarriesEveryStoredCharacterOfTheText) {
    testing::TempDir dir;
    // Each entry of the table goes through its own run, and the trace names the entry, because the
    // file name m.sms is the same for all of them.
    for (const testing::StoredCharacters& characters : testing::CharacterTable()) {
        SCOPED_TRACE(characters.name);
        const std::string path = dir.Write("m.sms", testing::SmsHolding(characters).Build());
        const CliRun run = RunCli({"show", "--format", "xml", "--timezone", "UTC", path});
        EXPECT_EQ(run.status, 0) << run.err;
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(run.out.c_str()));
        // Compares the attribute after the parser has resolved its references. A tab or line break
        // written literally would be turned into a space by attribute normalization, so this also
        // shows that such characters were written as references.
        EXPECT_EQ(std::string(parsed.child("smses").child("sms").attribute("body").value()),
                  characters.shown);
    }
}
#endif

// Three of the five phone messages pass --since and three more files fail in different ways. The
// count must match the elements written, so a message that passes the filter but cannot be
// converted must not be counted.
TEST(CliInterop, XmlCountsOnlyWhatItWritesAndReportsWhatFails) {
    const Phone phone;
    testing::TempDir more;
    // Converting from -01:00 adds an hour to the stored time. For the largest signed 64-bit value
    // that addition would overflow, which is why last.sms passes --since and still cannot be
    // written.
    std::vector<std::string> arguments = phone.Arguments(
        {"show", "--format", "xml", "--timezone", "-01:00", "--since", "2008-01-02"});
    // A time that cannot be moved an hour later, one that cannot be decoded, one too small.
    arguments.push_back(more.Write(
        "last.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x7FFFFFFFFFFFFFFF; }).Build()));
    arguments.push_back(more.Write(
        "broken.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x8000000000000000; }).Build()));
    arguments.push_back(more.Write("small.sms", testing::TooSmallBackup()));

    const CliRun run = RunCli(arguments);

    // One failed file is enough for status 1, yet the document is still complete and holds the
    // messages that could be converted.
    EXPECT_EQ(run.status, 1);
#ifdef VARNOK_TEST_PARSES_XML
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(run.out.c_str()));
    EXPECT_EQ(parsed.child("smses").attribute("count").as_int(), 3);  // inbox, mine, mms
    // Counts the child nodes themselves, so a count attribute that is right beside a wrong number
    // of elements does not pass.
    EXPECT_EQ(std::distance(parsed.child("smses").begin(), parsed.child("smses").end()), 3);
#endif
    EXPECT_NE(run.err.find("cannot convert \"" + more.Path().string() + "/last.sms\""),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("broken.sms"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("skipped"), std::string::npos) << run.err;
}

// The names of the files whose messages `arguments` show as JSON, in output order.
std::vector<std::string> Shown(const Phone& phone, const std::vector<std::string>& options,
                               int expectedStatus = 0) {
    std::vector<std::string> arguments = {"show", "--format", "json"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliRun run = RunCli(phone.Arguments(arguments));
    // Not fatal, so the names are still returned and the caller's comparison shows which messages
    // appeared in a run with an unexpected status.
    EXPECT_EQ(run.status, expectedStatus) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Relies on JSON output having one record per line with the file's path ahead of any other
        // ".sms" followed by a quote. From a path ending in "/inbox.sms" it takes what lies
        // between the last slash and the extension, "inbox".
        const std::size_t end = line.find(".sms\"");
        const std::size_t start = line.rfind('/', end);
        names.push_back(line.substr(start + 1, end - start - 1));
    }
    return names;
}

TEST(CliInterop, FiltersShowOnlyMessagesThatMatchEveryOneGiven) {
    const Phone phone;
    using Names = std::vector<std::string>;
    // --since includes its moment and --until excludes it: "mine" and "mms", at 2 January
    // 00:00:00, appear with the first and not with the second, and a window one second long still
    // finds them. A contact may be part of a number, and 8 in place of +7 matches too. Text
    // ignores case and treats "Ё" as "е". A search without a match still exits with 0.
    const struct {
        std::vector<std::string> options;
        Names names;
    } cases[] = {
        {{}, {"inbox", "sent", "mine", "mms", "draft"}},
        {{"--since", "2008-01-02"}, {"inbox", "mine", "mms"}},
        {{"--until", "2008-01-02"}, {"sent", "draft"}},
        {{"--since", "2008-01-02", "--until", "2008-01-02T00:00:01"}, {"mine", "mms"}},
        {{"--contact", "+7 (900) 111"}, {"sent", "mms", "draft"}},
        {{"--contact", "9007654321"}, {"inbox", "sent", "mine", "mms"}},
        {{"--contact", "8 900 111 22 33"}, {"sent", "mms", "draft"}},
        {{"--contact", "89001112233", "--region", "ru"}, {"sent", "mms", "draft"}},
        // Full-width digits, as some keyboards type them.
        {{"--contact", "\uFF18\uFF19\uFF10\uFF10\uFF11\uFF11\uFF11"}, {"sent", "mms", "draft"}},
        {{"--text", "метро"}, {"inbox"}},
        {{"--text", "SCRIPT"}, {"sent"}},
        {{"--text", "ЧЁРНОВИК"}, {"draft"}},
        {{"--kind", "mms"}, {"mms"}},
        {{"--kind", "sms"}, {"inbox", "sent", "mine", "draft"}},
        {{"--folder", "входящие"}, {"inbox", "mms"}},
        {{"--folder", "входящие", "--kind", "sms"}, {"inbox"}},
        {{"--text", "нет такого"}, {}},
        {{"--sort", "time"}, {"sent", "draft", "mine", "mms", "inbox"}},
        {{"--sort", "time", "--kind", "sms"}, {"sent", "draft", "mine", "inbox"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.options));
        EXPECT_EQ(Shown(phone, test.options), test.names);
    }
}

// The count stands ahead of the messages, so a run can print this only once it knows how many it
// will write. Tests also search for it to check the count and that the start appears once.
std::string XmlStart(std::size_t count) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"" +
           std::to_string(count) + "\">\n";
}

// Each format's output of all the files, in path order and in time order, is what each file
// alone gives, between the format's start and end and with its separator between two messages:
// the records written as they come and those held for --sort time, the document held for its
// count, all share them.
TEST(CliInterop, EveryOrderOfEveryFormatKeepsItsStartEndAndSeparators) {
    const Phone phone;
    // For formats that begin directly with the first message. It takes the count only to have the
    // same signature as XmlStart.
    const auto nothing = [](std::size_t) { return std::string(); };
    const struct {
        std::vector<std::string> options;
        std::function<std::string(std::size_t count)> start;
        std::string separator;
        std::string end;
    } formats[] = {
        {{"--format", "text"}, nothing, "\n", ""},
        {{"--format", "json"}, nothing, "", ""},
        {{"--format", "csv"},
         [](std::size_t) {
             // The byte order mark and the header row belong to the start, so a run over several
             // files must give them once and not once per file.
             return std::string(
                 "\xEF\xBB\xBFpath,folder,sender,recipient,kind,time,time_ms,read,"
                 "locked,status,text,part_sizes\r\n");
         },
         "",
         ""},
        {{"--format", "xml", "--timezone", "UTC"}, XmlStart, "", "</smses>\n"},
    };
    const struct {
        const char* sort;
        // Indexes into phone.paths, and so into alone, which is filled in the same order.
        std::vector<std::size_t> order;  // of phone.paths
    } orders[] = {
        {"path", {0, 1, 2, 3, 4}},
        {"time", {1, 4, 2, 3, 0}},  // sent, draft, mine, mms, inbox: equal times in path order
    };
    for (const auto& format : formats) {
        SCOPED_TRACE(::testing::PrintToString(format.options));
        std::vector<std::string> alone;
        for (const std::string& path : phone.paths) {
            std::vector<std::string> arguments = {"show"};
            arguments.insert(arguments.end(), format.options.begin(), format.options.end());
            arguments.push_back(path);
            const std::string out = RunCli(arguments).out;
            const std::string start = format.start(1);
            // Must be fatal: the lengths subtracted below are unsigned, and with a missing start
            // or end they would cut the wrong piece or wrap around.
            ASSERT_TRUE(out.starts_with(start) && out.ends_with(format.end)) << out;
            alone.push_back(
                out.substr(start.size(), out.size() - start.size() - format.end.size()));
        }
        for (const auto& [sort, order] : orders) {
            SCOPED_TRACE(sort);
            // The start is built for all five messages, while each piece was taken from a run
            // whose start said 1. Only the XML start uses the number.
            std::string expected = format.start(order.size());
            // The separator goes before each message but the first. Text output thus has an empty
            // string ahead of message 0 and a newline ahead of messages 1 to 4, with none after
            // the last.
            for (std::size_t k = 0; k < order.size(); ++k)
                expected += (k ? format.separator : "") + alone[order[k]];
            expected += format.end;
            std::vector<std::string> arguments = {"show", "--sort", sort};
            arguments.insert(arguments.end(), format.options.begin(), format.options.end());

            const CliRun run = RunCli(phone.Arguments(arguments));

            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, expected);
        }
    }
}

TEST(CliInterop, FilteredOutFilesAreHandledButBrokenOnesStillFail) {
    Phone phone;
    // A time that cannot be decoded makes the file fail before a filter can set it aside, so the
    // run gives status 1 although --kind mms still shows its one match.
    phone.Add("broken.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x8000000000000000; }));
    EXPECT_EQ(Shown(phone, {"--kind", "mms"}, 1), std::vector<std::string>{"mms"});
    // Takes the broken file off the argument list only; it stays in the directory. The second run
    // then has five readable files and can end with status 0.
    phone.paths.pop_back();
    const CliRun run = RunCli(
        phone.Arguments({"show", "--format", "xml", "--timezone", "UTC", "--text", "nothing"}));
    EXPECT_EQ(run.status, 0);
    // With nothing left after filtering, the document is still whole, with a count of 0 and its
    // closing tag, and this is not an error.
    EXPECT_NE(run.out.find("<smses count=\"0\">\n</smses>\n"), std::string::npos) << run.out;
}

TEST(CliInterop, ExportWritesOnlyTheMessagesThatMatch) {
    const Phone phone;
    testing::TempDir out;
    // "111" occurs in a number of the sent message, the draft and the MMS. --kind sms then removes
    // the MMS, which leaves two files, each named after its backup with .txt as the extension.
    const CliRun run = RunCli(phone.Arguments(
        {"export", "--output-dir", out.Path().string(), "--contact", "111", "--kind", "sms"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        written.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no specified order, so the names are sorted before
    // they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"draft.txt", "sent.txt"}));
}

TEST(CliInterop, ShowHtmlWritesOnePageOfConversations) {
    const Phone phone;
    const CliRun run =
        RunCli(phone.Arguments({"show", "--format", "html", "--until", "2008-01-03"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(run.out.ends_with("</html>\n"));
    EXPECT_EQ(run.out.find("<script>alert"), std::string::npos);
    EXPECT_EQ(run.out.find("Жду у МЕТРО"), std::string::npos);  // filtered out
    // Newest conversation first; the two whose newest messages share a time in the order they
    // were met: the sent message, to another spelling of the draft's and the MMS's number, came
    // before the one of "Мои".
    const std::size_t mmsParty = run.out.find(
        "<h2>+79001112233 <small>(3)</small></h2>\n"
        "<p class=\"spellings\"><span lang=\"ru\">Также:</span><span lang=\"en\">Also:</span> "
        "<span>+7 900 111-22-33</span></p>");
    const std::size_t mineParty = run.out.find("<h2>+79007654321");
    ASSERT_NE(mineParty, std::string::npos);
    // Also fails when the first heading is missing, because npos is the largest value and cannot
    // be less than a position that was found.
    EXPECT_LT(mmsParty, mineParty);
    // The other spelling must not open a conversation of its own.
    EXPECT_EQ(run.out.find("<h2>+7 900 111-22-33"), std::string::npos);
    // Within a conversation, oldest first.
    EXPECT_LT(run.out.find("&lt;script&gt;", mmsParty), run.out.find("черновик", mmsParty));
    EXPECT_LT(run.out.find("черновик", mmsParty), run.out.find("ФотоHello", mmsParty));
}

// How many times `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Moves on by one character after each hit, so overlapping occurrences count as well: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The messages a document holds: the restore file's elements, the page's message texts.
std::size_t MessagesIn(const std::string& format, const std::string& out) {
    // The space after "<sms" keeps the root element "<smses" from being counted. Any format other
    // than "xml" is counted as an HTML page, so records must be counted in another way.
    return Occurrences(out, format == "xml" ? "<sms " : "class=\"text\"");
}

// Two copies of one phone's backups, as people keep them, give each message once.
TEST(CliInterop, DocumentsLeaveOutDuplicatesUnlessAskedToKeepThem) {
    const Phone phone;
    // A second Phone writes the same five messages into a directory of its own, so the paths
    // differ while the contents match. Ten files thus hold five distinct messages.
    const Phone copy;
    std::vector<std::string> paths = phone.paths;
    paths.insert(paths.end(), copy.paths.begin(), copy.paths.end());
    // Each row must begin with --format and its value, because the checks below read the format
    // from options[1]. Leaving out duplicates is reported on the error stream but does not change
    // the status, which stays 0.
    const struct {
        std::vector<std::string> options;
        std::size_t messages;
        std::string err;
    } cases[] = {
        {{"--format", "xml", "--timezone", "UTC"},
         5,
         "varnok-cli: 5 duplicate messages left out; --keep-duplicates keeps them\n"},
        {{"--format", "xml", "--timezone", "UTC", "--keep-duplicates"}, 10, ""},
        {{"--format", "xml", "--timezone", "UTC", "--sort", "time"},
         5,
         "varnok-cli: 5 duplicate messages left out; --keep-duplicates keeps them\n"},
        {{"--format", "html"},
         5,
         "varnok-cli: 5 duplicate messages left out; --keep-duplicates keeps them\n"},
        {{"--format", "html", "--keep-duplicates"}, 10, ""},
        // The records show every file as it is.
        {{"--format", "json"}, 10, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.options));
        std::vector<std::string> arguments = {"show"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.insert(arguments.end(), paths.begin(), paths.end());

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, test.err);
        if (test.options[1] == "json") {
            // A JSON record ends with the one newline it contains, since line breaks inside a
            // message text are escaped. Ten lines are therefore ten messages.
            EXPECT_EQ(Occurrences(run.out, "\n"), test.messages);
        } else {
            EXPECT_EQ(MessagesIn(test.options[1], run.out), test.messages) << run.out;
        }
        if (test.options[1] == "xml") {
            // The count has to be taken after duplicates are removed: 5 for the two copies, or 10
            // with --keep-duplicates.
            EXPECT_EQ(Occurrences(run.out, XmlStart(test.messages)), 1u) << run.out;
        }
    }
}

// A message differs from another in its kind, its way (received, sent), its time, its contact or
// its text; the folder it was kept in makes no difference.
TEST(CliInterop, DuplicatesAreMessagesAlikeInAllButTheirFolder) {
    // Each change is applied to a default message and compared with an unchanged one. For a
    // received message the contact is the sender, so a different recipient alone still makes a
    // duplicate. Text is compared exactly, unlike --text, which ignores case. The read flag is not
    // compared.
    const struct {
        const char* name;
        void (*change)(BackupSpec&);
        bool duplicate;
    } cases[] = {
        {"the same", [](BackupSpec&) {}, true},
        {"another received folder", [](BackupSpec& s) { s.folder = Ucs2(u"Inbox"); }, true},
        {"read in one backup, unread in the other", [](BackupSpec& s) { s.readFlag = 0; }, true},
        {"an MMS", [](BackupSpec& s) { s.kind = 3; }, false},
        {"sent", [](BackupSpec& s) { s.folder = Ucs2(u"Sent"); }, false},
        {"a millisecond later", [](BackupSpec& s) { s.timeStampMs += 1; }, false},
        {"another sender", [](BackupSpec& s) { s.sender = Ucs2(u"+79001234568"); }, false},
        {"another recipient only", [](BackupSpec& s) { s.recipient = Ucs2(u"+7000"); }, true},
        {"another text", [](BackupSpec& s) { s.text = Ucs2(u"Привет?"); }, false},
        {"text that differs in case", [](BackupSpec& s) { s.text = Ucs2(u"привет!"); }, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TempDir dir;
        BackupSpec other;
        test.change(other);
        const std::string first = dir.Write("a.sms", BackupSpec{}.Build());
        const std::string second = dir.Write("b.sms", other.Build());
        for (const char* format : {"xml", "html"}) {
            SCOPED_TRACE(format);
            std::vector<std::string> arguments = {"show", "--format", format};
            // Only the XML run gets a zone, because the HTML format refuses --timezone with status
            // 2.
            if (std::string(format) == "xml")
                arguments.insert(arguments.end(), {"--timezone", "UTC"});
            arguments.insert(arguments.end(), {first, second});

            const CliRun run = RunCli(arguments);

            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(MessagesIn(format, run.out), test.duplicate ? 1u : 2u);
            // Compares the position rather than mere presence. The notice must directly follow
            // "varnok-cli: ", which is 12 characters long, so it is the first thing on the error
            // stream; without a duplicate it must be absent and find gives npos.
            EXPECT_EQ(run.err.find("1 duplicate message left out"),
                      test.duplicate ? 0u + std::string("varnok-cli: ").size() : std::string::npos)
                << run.err;
        }
    }
}

// What is read as a lock is the high byte of the text's length: set for every text of 128
// characters or more. The restore file never locks; the records show the reading as it is.
TEST(CliInterop, RestoreFileLocksNoMessage) {
    testing::TempDir dir;
    const std::string path = dir.Write(
        "long.sms", Spec([](BackupSpec& s) { s.text = Ucs2(std::u16string(128, u'ж')); }).Build());
    const CliRun xml = RunCli({"show", "--format", "xml", "--timezone", "UTC", path});
    EXPECT_EQ(xml.status, 0) << xml.err;
    EXPECT_EQ(Occurrences(xml.out, "locked=\"0\""), 1u) << xml.out;
    // Reads the same file again as JSON. Seeing "locked" true there shows that the 0 in the XML is
    // the writer's choice and not a flag that was unset in the file.
    const CliRun json = RunCli({"show", "--format", "json", path});
    EXPECT_EQ(Occurrences(json.out, "\"locked\":true"), 1u) << json.out;
}

// Before 1970 or after 9999 once converted from the zone: left out, named, and the run fails.
TEST(CliInterop, RestoreFileLeavesOutTimesNoPhoneCanHold) {
    constexpr std::uint64_t kHour = 3'600'000;
    constexpr std::uint64_t kYear10000 = 253402300800000;  // 10000-01-01 00:00:00
    // The run converts from +03:00, so three hours are taken off and the limits apply to the
    // result. A stored 3 hours becomes 0, the first moment allowed, and 2 hours becomes -1 hour
    // and is refused. At the top, the year 10000 plus 3 hours less one second becomes 9999-12-31
    // 23:59:59 and is still written.
    const struct {
        const char* name;
        std::uint64_t timeStampMs;
        bool written;
    } cases[] = {
        {"the first moment of 1970", 3 * kHour, true},
        {"an hour before 1970", 2 * kHour, false},
        {"the last second of 9999", kYear10000 + 3 * kHour - 1000, true},
        {"the first moment of 10000", kYear10000 + 3 * kHour, false},
        {"far beyond", 0x0FFFFFFFFFFFFFFF, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Phone phone;
        testing::TempDir dir;
        const std::string path = dir.Write(
            "time.sms", Spec([&test](BackupSpec& s) { s.timeStampMs = test.timeStampMs; }).Build());
        // The five phone messages accompany the time under test to show that one refused message
        // does not stop the others: the document has 6 messages or 5, and its count agrees.
        std::vector<std::string> arguments =
            phone.Arguments({"show", "--format", "xml", "--timezone", "+03:00"});
        arguments.push_back(path);

        const CliRun run = RunCli(arguments);

        EXPECT_EQ(run.status, test.written ? 0 : 1);
        EXPECT_EQ(MessagesIn("xml", run.out), test.written ? 6u : 5u);
        EXPECT_EQ(Occurrences(run.out, XmlStart(test.written ? 6 : 5)), 1u) << run.out;
        if (test.written) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_TRUE(run.err.starts_with("varnok-cli: cannot convert \"" + path + "\": "))
                << run.err;
            EXPECT_NE(run.err.find("before 1970 or after 9999"), std::string::npos) << run.err;
        }
    }
}

// An option that the format has no use for is a mistake, not something to pass over.
TEST(CliInterop, RefusesOptionsTheFormatDoesNotUse) {
    const Phone phone;
    // The first and sixth rows name no format, so the default format must refuse these options
    // too. The second member is the option that the error message has to begin with.
    const struct {
        std::vector<std::string> options;
        const char* option;
    } cases[] = {
        {{"--timezone", "UTC"}, "--timezone"},
        {{"--format", "text", "--timezone", "UTC"}, "--timezone"},
        {{"--format", "json", "--timezone", "UTC"}, "--timezone"},
        {{"--format", "csv", "--timezone", "+03:00"}, "--timezone"},
        {{"--format", "html", "--timezone", "UTC"}, "--timezone"},
        {{"--keep-duplicates"}, "--keep-duplicates"},
        {{"--format", "json", "--keep-duplicates"}, "--keep-duplicates"},
        {{"--format", "csv", "--keep-duplicates"}, "--keep-duplicates"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.options));
        std::vector<std::string> arguments = {"show"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());

        const CliRun run = RunCli(phone.Arguments(arguments));

        // Status 2 is for a command line that cannot be used, as opposed to 1 for files that
        // failed. It is decided before any message is printed, so standard output stays empty.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with(std::string("varnok-cli: ") + test.option + " "))
            << run.err;
    }
}

// Files whose senders spell one number three ways, and another number.
struct Spellings {
    testing::TempDir dir;
    std::vector<std::string> paths;

    Spellings() {
        // The first three are one number: with spaces and hyphens, with 8 in place of +7, and
        // plain. The fourth differs in its last digit only, so matching by a shared beginning or
        // by length would be noticed.
        const std::u16string senders[] = {u"+7 916 777-88-99", u"89167778899", u"+79167778899",
                                          u"+79167778898"};
        for (std::size_t i = 0; i < std::size(senders); ++i) {
            paths.push_back(dir.Write("spelling" + std::to_string(i) + ".sms",
                                      Spec([&](BackupSpec& s) {
                                          s.sender = Ucs2(senders[i]);
                                          // A day apart for each file, so no two of them have
                                          // equal times or count as duplicates of each other.
                                          s.timeStampMs = kNewYear2008 + i * kDay;
                                      }).Build()));
        }
    }
};

TEST(CliInterop, ContactMatchesEverySpellingOfTheNumber) {
    const Spellings spellings;
    std::vector<std::string> arguments = {"show", "--format",  "json",           "--region",
                                          "RU",   "--contact", "8 916 777 88 99"};
    arguments.insert(arguments.end(), spellings.paths.begin(), spellings.paths.end());
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    // The file names carry the index, so finding "spelling0" to "spelling2" in the output shows
    // that each spelling matched, and the missing "spelling3" that the neighbouring number did
    // not.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(run.out.find("spelling" + std::to_string(i)), std::string::npos) << i;
    EXPECT_EQ(run.out.find("spelling3"), std::string::npos);
}

// The backup's numbers written with a country code carry +7: 89167778899 is +79167778899 on
// every system, whatever its locale, unless --region says otherwise.
TEST(CliInterop, ShowHtmlAndContactGroupByTheBackupsCountryOnEveryLocale) {
    const Spellings spellings;
    // Two conversations are the number in its three spellings and the neighbouring number. Under
    // --region UA the form with 8 is no longer read as +7, so it stands alone and makes a third.
    // The rows vary the locale to show that it does not matter while the backups contain numbers
    // with a country code.
    const struct {
        const char* locale;
        std::vector<std::string> options;
        std::size_t conversations;
    } cases[] = {
        {"C", {}, 2},  // the three spellings are one
        {"C.UTF-8", {}, 2},
        {"en_US.UTF-8", {}, 2},
        {"en_GB.UTF-8", {}, 2},
        {"de_DE.UTF-8", {}, 2},
        {"ru_RU.UTF-8", {}, 2},
        {"uk_UA.UTF-8", {}, 2},
        {"ru_RU.UTF-8", {"--region", "UA"}, 3},  // 8 916 777-88-99 is no Ukrainian spelling of it
        {"uk_UA.UTF-8", {"--region", "RU"}, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.locale + ::testing::PrintToString(test.options));
        // Set anew in each pass and scoped to it, so both runs below see the same locale.
        const testing::ScopedEnvironmentVariable locale("LC_ALL", test.locale);
        std::vector<std::string> arguments = {"show", "--format", "html"};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        arguments.insert(arguments.end(), spellings.paths.begin(), spellings.paths.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        std::size_t sections = 0;
        for (std::size_t at = run.out.find("<section "); at != std::string::npos;
             at = run.out.find("<section ", at + 1)) {
            ++sections;
        }
        EXPECT_EQ(sections, test.conversations);

        // Asks the same question through another command, with the same region options but a
        // directory in place of the file list. Grouping on the page and matching by contact have
        // to agree.
        std::vector<std::string> contact = {"find", "--contact", "+7 916 777-88-99"};
        contact.insert(contact.end(), test.options.begin(), test.options.end());
        contact.push_back(Utf8FromPath(spellings.dir.Path().generic_u8string()));
        const CliRun found = RunCli(contact);
        EXPECT_EQ(found.status, 0) << found.err;
        // One line is expected per match. With 2 conversations all three spellings match, 5 - 2 =
        // 3; with 3 conversations the form with 8 drops out, 5 - 3 = 2.
        EXPECT_EQ(std::count(found.out.begin(), found.out.end(), '\n'),
                  static_cast<std::ptrdiff_t>(5 - test.conversations))
            << found.out;
    }
}

TEST(CliInterop, VerboseNamesTheCountryOfNumbersWithoutACountryCodeAndWhy) {
    const Spellings spellings;
    const std::string national =
        spellings.dir.Write("national.sms", Spec([](BackupSpec& s) {
                                                s.sender = Ucs2(u"89167778899");
                                                s.recipient = Ucs2(u"89001234567");
                                            }).Build());
    const testing::ScopedEnvironmentVariable locale("LC_ALL", "de_DE.UTF-8");
    // The rows show the order of precedence: --region first, then the country codes in the
    // backups, then the locale. In the first row the German locale is ignored. Its 7 numbers are
    // the three senders written with +7 and the four default recipients; the sender that begins
    // with 8 does not count.
    const struct {
        std::vector<std::string> options;
        std::string note;
    } cases[] = {
        {{"show", "-v"},
         "varnok-cli: numbers without a country code are read as numbers of RU (+7 is the "
         "country code of 7 of the 7 numbers written with one)\n"},
        {{"show", "--verbose", "--region", "ua"},
         "varnok-cli: numbers without a country code are read as numbers of UA (--region)\n"},
        {{"export", "-v", "--output-dir",
          Utf8FromPath(spellings.dir.Path().generic_u8string()) + "/out", national},
         "varnok-cli: numbers without a country code are read as numbers of DE (no number is "
         "written with a country code; the locale's country)\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(::testing::PrintToString(test.options));
        std::vector<std::string> arguments = test.options;
        // The export row names its own file. Adding the other backups would bring in numbers with
        // +7, and the locale would no longer decide.
        if (arguments[0] == "show")
            arguments.insert(arguments.end(), spellings.paths.begin(), spellings.paths.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, test.note);
    }
}

TEST(CliInterop, RefusesValuesItCannotUse) {
    const Phone phone;
    // Covers dates in another notation, an hour of 25, an unknown zone, an offset without two hour
    // digits, and regions that are not two letters, the empty one included. The last row has a
    // value that show accepts, but export does not take --sort.
    const std::vector<std::string> cases[] = {
        {"show", "--since", "01.01.2008"},
        {"show", "--until", "2008-01-01T25:00"},
        {"show", "--kind", "fax"},
        {"show", "--sort", "name"},
        {"show", "--format", "xml", "--timezone", "Europe/Atlantis"},
        {"show", "--format", "xml", "--timezone", "+3:00"},
        {"show", "--format", "html", "--timezone", "Europe/Atlantis"},
        {"show", "--folder-type", "Archive=spam"},
        {"show", "--region", "RUS"},
        {"show", "--format", "html", "--region", "7"},
        {"export", "--region", ""},
        {"export", "--since", "yesterday"},
        {"export", "--sort", "time"},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        const CliRun run = RunCli(phone.Arguments(options));
        // Each of these is refused before anything is shown, with status 2 and a message, although
        // the backup files themselves are readable.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

}  // namespace
}  // namespace varnok
