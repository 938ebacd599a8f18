// Every row of the character table through each of varnok-cli's formats that carry every
// character, and through the text export, which stays byte for byte what it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "run_cli.h"
#include "support/character_table.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::StoredCharacters;

// What varnok-cli must make of an SMS whose folder name and text are `characters`, the other
// fields those of every default message.
struct Expected {
    std::string text;
    std::string json;
    std::string csv;
    std::string htmlText;
    std::string htmlMeta;
    std::string exportBytes;
};

Expected ExpectedFor(const StoredCharacters& characters, const std::string& path) {
    const std::string& shown = characters.shown;
    return {
        testing::ShownAsText(path, " " + shown +
                                       "\n sms\n +79001234567\n +79007654321\n 00:00:00 "
                                       "01.1.2008\nПрочитано, не заблокировано\n\n" +
                                       shown + "\n"),
        R"({"path":)" + testing::JsonString(path) + R"(,"folder":")" + shown +
            R"(","sender":"+79001234567","recipient":"+79007654321","kind":"sms",)"
            R"("time":"2008-01-01T00:00:00","time_ms":1199145600000,"read":true,"locked":false,)"
            R"("status":"Прочитано, не заблокировано","text":")" +
            shown + R"(","part_sizes":[]})" + "\n",
        // The addresses begin with "+", which a spreadsheet program would take for a formula.
        path + "," + shown +
            ",'+79001234567,'+79007654321,sms,2008-01-01T00:00:00,1199145600000,true,false,"
            "\"Прочитано, не заблокировано\"," +
            shown + ",\r\n",
        "<p class=\"text\">" + shown + "</p>",
        "</time> · " + shown + " · sms",
        " " + characters.exported +
            "\r\n sms\r\n +79001234567\r\n +79007654321\r\n 00:00:00 01.1.2008\r\n"
            "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
            "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE\r\n\r\n" +
            characters.exported + "\r\n",
    };
}

TEST(CliCharacters, EveryFormatCarriesEveryStoredCharacterAndTheExportStaysAsItWas) {
    testing::TempDir dir;
    for (const StoredCharacters& characters : testing::CharacterTable()) {
        SCOPED_TRACE(characters.name);
        const std::string path = dir.Write("m.sms", testing::SmsHolding(characters).Build());
        const Expected expected = ExpectedFor(characters, path);

        const CliRun text = RunCli({"show", path});
        EXPECT_EQ(text.out, expected.text);
        const CliRun json = RunCli({"show", "--format", "json", path});
        EXPECT_EQ(json.out, expected.json);
        const CliRun csv = RunCli({"show", "--format", "csv", path});
        EXPECT_EQ(csv.out.substr(csv.out.find("\r\n") + 2), expected.csv);
        const CliRun html = RunCli({"show", "--format", "html", path});
        EXPECT_NE(html.out.find(expected.htmlText), std::string::npos) << html.out;
        EXPECT_NE(html.out.find(expected.htmlMeta), std::string::npos) << html.out;
        for (const CliRun* run : {&text, &json, &csv, &html}) {
            EXPECT_EQ(run->status, 0);
            EXPECT_EQ(run->err, "");
        }

        const CliRun exported = RunCli({"export", "--overwrite", path});
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(testing::ReadFile(testing::ExportPathOf(path)), expected.exportBytes);
    }
}

}  // namespace
}  // namespace varnok
