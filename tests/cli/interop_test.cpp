// varnok-cli's whole-document formats (--format xml|html), its filters and --sort, in-process.

#include <gtest/gtest.h>
#include <pugixml.hpp>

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
#include "support/temp_dir.h"

namespace varnok {
namespace {

using testing::BackupSpec;
using testing::CliRun;
using testing::MmsPart;
using testing::RunCli;
using testing::Spec;
using testing::Ucs2;

constexpr std::uint64_t kNewYear2008 = 1199145600000;  // 2008-01-01 00:00:00
constexpr std::uint64_t kDay = 86'400'000;

// Five messages of one phone, given to varnok-cli as files in this order.
struct Phone {
    testing::TempDir dir;
    std::vector<std::string> paths;

    Phone() {
        Add("inbox.sms", Spec([](BackupSpec& s) {
                s.timeStampMs = kNewYear2008 + 2 * kDay;
                s.text = Ucs2(u"Жду у МЕТРО");
            }));
        Add("sent.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Отправленные");
                s.sender = Ucs2(u"+79007654321");
                s.recipient = Ucs2(u"+7 900 111-22-33");
                s.timeStampMs = kNewYear2008;
                s.text = Ucs2(u"<script>alert('hi')</script> & \"bye\"");
            }));
        Add("mine.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Мои");
                s.sender = Ucs2(u"+79007654321");
                s.recipient = {};
                s.timeStampMs = kNewYear2008 + kDay;
                s.text = Ucs2(u"tab\there\x01, line\r\nbreak");
            }));
        Add("mms.sms", Spec([](BackupSpec& s) {
                s.kind = 3;
                s.timeStampMs = kNewYear2008 + kDay;
                s.readFlag = 0;
                s.text = {};
                s.parts = {MmsPart::Text(u"Фото"), MmsPart::Packed("Hello")};
            }));
        Add("draft.sms", Spec([](BackupSpec& s) {
                s.folder = Ucs2(u"Drafts");
                s.recipient = Ucs2(u"+79001112233");
                s.timeStampMs = kNewYear2008;
                s.text = Ucs2(u"черновик");
            }));
    }
    void Add(const std::string& name, const BackupSpec& spec) {
        paths.push_back(dir.Write(name, spec.Build()));
    }
    std::vector<std::string> Arguments(std::vector<std::string> options) const {
        options.insert(options.end(), paths.begin(), paths.end());
        return options;
    }
};

std::string Element(const std::string& address, const std::string& date, const char* type,
                    const std::string& body, const char* read, const std::string& readableDate) {
    return "  <sms protocol=\"0\" address=\"" + address + "\" date=\"" + date + "\" type=\"" +
           type + "\" subject=\"null\" body=\"" + body +
           "\" toa=\"null\" sc_toa=\"null\" service_center=\"null\" read=\"" + read +
           "\" status=\"-1\" locked=\"0\" date_sent=\"0\" readable_date=\"" + readableDate +
           "\" contact_name=\"(Unknown)\"/>\n";
}

TEST(CliInterop, ShowXmlWritesOneRestoreDocument) {
    const Phone phone;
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

    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(run.out.c_str()));
    EXPECT_EQ(parsed.child("smses").attribute("count").as_int(), 5);
}

TEST(CliInterop, XmlCarriesEveryStoredCharacterOfTheText) {
    testing::TempDir dir;
    for (const testing::StoredCharacters& characters : testing::CharacterTable()) {
        SCOPED_TRACE(characters.name);
        const std::string path = dir.Write("m.sms", testing::SmsHolding(characters).Build());
        const CliRun run = RunCli({"show", "--format", "xml", "--timezone", "UTC", path});
        EXPECT_EQ(run.status, 0) << run.err;
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(run.out.c_str()));
        EXPECT_EQ(std::string(parsed.child("smses").child("sms").attribute("body").value()),
                  characters.shown);
    }
}

TEST(CliInterop, XmlCountsOnlyWhatItWritesAndReportsWhatFails) {
    const Phone phone;
    testing::TempDir more;
    std::vector<std::string> arguments = phone.Arguments(
        {"show", "--format", "xml", "--timezone", "-01:00", "--since", "2008-01-02"});
    // A time that cannot be moved an hour later, one that cannot be decoded, one too small.
    arguments.push_back(more.Write(
        "last.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x7FFFFFFFFFFFFFFF; }).Build()));
    arguments.push_back(more.Write(
        "broken.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x8000000000000000; }).Build()));
    arguments.push_back(more.Write("small.sms", testing::TooSmallBackup()));

    const CliRun run = RunCli(arguments);

    EXPECT_EQ(run.status, 1);
    pugi::xml_document parsed;
    ASSERT_TRUE(parsed.load_string(run.out.c_str()));
    EXPECT_EQ(parsed.child("smses").attribute("count").as_int(), 3);  // inbox, mine, mms
    EXPECT_EQ(std::distance(parsed.child("smses").begin(), parsed.child("smses").end()), 3);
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
    EXPECT_EQ(run.status, expectedStatus) << run.err;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t end = line.find(".sms\"");
        const std::size_t start = line.rfind('/', end);
        names.push_back(line.substr(start + 1, end - start - 1));
    }
    return names;
}

TEST(CliInterop, FiltersShowOnlyMessagesThatMatchEveryOneGiven) {
    const Phone phone;
    using Names = std::vector<std::string>;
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
        {{"--text", "метро"}, {"inbox"}},
        {{"--text", "SCRIPT"}, {"sent"}},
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
            ASSERT_TRUE(out.starts_with(start) && out.ends_with(format.end)) << out;
            alone.push_back(
                out.substr(start.size(), out.size() - start.size() - format.end.size()));
        }
        for (const auto& [sort, order] : orders) {
            SCOPED_TRACE(sort);
            std::string expected = format.start(order.size());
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
    phone.Add("broken.sms", Spec([](BackupSpec& s) { s.timeStampMs = 0x8000000000000000; }));
    EXPECT_EQ(Shown(phone, {"--kind", "mms"}, 1), std::vector<std::string>{"mms"});
    phone.paths.pop_back();
    const CliRun run = RunCli(
        phone.Arguments({"show", "--format", "xml", "--timezone", "UTC", "--text", "nothing"}));
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("<smses count=\"0\">\n</smses>\n"), std::string::npos) << run.out;
}

TEST(CliInterop, ExportWritesOnlyTheMessagesThatMatch) {
    const Phone phone;
    testing::TempDir out;
    const CliRun run = RunCli(phone.Arguments(
        {"export", "--output-dir", out.Path().string(), "--contact", "111", "--kind", "sms"}));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        written.push_back(entry.path().filename().string());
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
    // were met.
    const std::size_t mineParty = run.out.find("<h2>+79007654321");
    const std::size_t mmsParty = run.out.find("<h2>+79001112233");
    const std::size_t sentParty = run.out.find("<h2>+7 900 111-22-33");
    ASSERT_NE(sentParty, std::string::npos);
    EXPECT_LT(mineParty, mmsParty);
    EXPECT_LT(mmsParty, sentParty);
    // Within a conversation, oldest first.
    EXPECT_LT(run.out.find("черновик", mmsParty), run.out.find("ФотоHello", mmsParty));
}

TEST(CliInterop, RefusesValuesItCannotUse) {
    const Phone phone;
    const std::vector<std::string> cases[] = {
        {"show", "--since", "01.01.2008"},
        {"show", "--until", "2008-01-01T25:00"},
        {"show", "--kind", "fax"},
        {"show", "--sort", "name"},
        {"show", "--format", "xml", "--timezone", "Europe/Atlantis"},
        {"show", "--format", "xml", "--timezone", "+3:00"},
        {"show", "--format", "html", "--timezone", "Europe/Atlantis"},
        {"show", "--folder-type", "Archive=spam"},
        {"export", "--since", "yesterday"},
        {"export", "--sort", "time"},
    };
    for (const std::vector<std::string>& options : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        const CliRun run = RunCli(phone.Arguments(options));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "");
    }
}

}  // namespace
}  // namespace varnok
