// Names that must come through varnok-cli unchanged, end to end through the real program: found,
// shown with the path exact, and exported beside the file and into another folder. On Windows
// these are the names that once were lost through the ANSI code page or the 260-character limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "run_program.h"

namespace varnok {
namespace {

using testing::ExportPathOf;
using testing::FoundBeneath;
using testing::JsonString;
using testing::KnownMessage;
using testing::KnownMessages;
using testing::ReadFile;
using testing::SpelledBySystem;

struct Name {
    const char* label;     // the test's name
    std::string relative;  // folders and file beneath the searched folder, joined with '/'
};

// Seven folders of 50 characters: with the temporary folder, a path of about 400 characters,
// well past the 260 that Windows allows without the long form.
std::string LongRelativePath() {
    std::string relative;
    for (char folder = 'a'; folder < 'h'; ++folder)
        relative += std::string(50, folder) + "/";
    return relative + "message.sms";
}

const Name kNames[] = {
    {"Cyrillic", "Папка с SMS/Входящие/сообщение от мамы.sms"},
    {"Spaces", "my  phone/backup 2008/ a  b .sms"},
    {"LongPath", LongRelativePath()},
    {"GreekAndEmoji", "Ελληνικά/μήνυμα 😀.sms"},
};

class CliProcess : public testing::CliProgramTest {};

class Names : public CliProcess, public ::testing::WithParamInterface<Name> {};

TEST_P(Names, AreFoundShownAndExportedUnchanged) {
    const KnownMessage message = KnownMessages()[0];
    const std::string searched = Dir() + "/searched";
    const std::string relative = GetParam().relative;
    // Written by the program's own means, which reach long paths on Windows too.
    const std::string file = searched + "/" + relative;
    CreateFolders(Utf8FromPath(PathFromUtf8(file).parent_path()));
    const testing::Bytes bytes = message.spec.Build();
    WriteFileReplacing(file, std::string(bytes.begin(), bytes.end()));
    const std::string found = FoundBeneath(searched, relative);
    const std::string jsonAfterPath = message.json.substr(message.json.find(",\"folder\""));

    const testing::ProgramRun find = Run({"find", searched});
    EXPECT_EQ(find.status, 0);
    EXPECT_EQ(find.err, "");
    EXPECT_EQ(find.out, found + "\n");

    for (const std::string& argument : {file, searched}) {
        SCOPED_TRACE("show " + argument);
        const std::string shownPath = argument == file ? file : found;
        const testing::ProgramRun show = Run({"show", "--format", "json", argument});
        EXPECT_EQ(show.status, 0);
        EXPECT_EQ(show.err, "");
        EXPECT_EQ(show.out, "{\"path\":" + JsonString(shownPath) + jsonAfterPath);
    }

    const testing::ProgramRun exportBeside = Run({"export", file});
    EXPECT_EQ(exportBeside.status, 0);
    EXPECT_EQ(exportBeside.err, "");
    EXPECT_EQ(ReadFile(ExportPathOf(file)), message.exportBytes);

    const std::string outputDir = Dir() + "/exported";
    const testing::ProgramRun exportInto = Run({"export", "--output-dir", outputDir, searched});
    EXPECT_EQ(exportInto.status, 0);
    EXPECT_EQ(exportInto.err, "");
    EXPECT_EQ(ReadFile(ExportPathOf(outputDir + "/" + relative)), message.exportBytes);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Names, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<Name>& name) {
                             return std::string(name.param.label);
                         });

// On Windows "/x" could be read as an option in the style of that system; it is a path.
TEST_F(CliProcess, AnArgumentStartingWithASlashIsAPath) {
    const testing::ProgramRun show = Run({"show", "/no such folder/a.sms"});

    // On Windows a path from the root is on the current folder's drive, the build folder's; wine
    // puts a path from '/' on the drive that holds the Linux root, where the build folder is too.
    EXPECT_EQ(show.status, 1);
    EXPECT_TRUE(show.err.starts_with("varnok-cli: cannot open \"" +
                                     SpelledBySystem("/no such folder/a.sms") + "\": "))
        << show.err;
}

}  // namespace
}  // namespace varnok
