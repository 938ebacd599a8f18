// varnok-cli in the reader's language: its notes, usage errors, help and summaries in Russian or
// English as the environment asks (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, by GNU gettext's rules),
// its machine outputs the same in every language, and a catalogue that translates every text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/help_layout.h"
#include "cli/translation.h"
#include "fixtures.h"
#include "run_cli.h"
#include "support/backup_builder.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace varnok {
namespace {

using namespace std::chrono_literals;

using testing::BackupSpec;
using testing::CliRun;
using testing::RunCli;
using testing::ScopedEnvironmentVariable;

// The environment's language settings; nullopt leaves a variable unset.
struct LanguageSettings {
    // LANGUAGE, a list in order of preference split by colons, as "de:ru"; it counts only while
    // the variables below ask for a locale other than C.
    std::optional<std::string> language;
    // LC_ALL, which outranks the two below: en_US here beats ru_RU in LC_MESSAGES.
    std::optional<std::string> all;
    // LC_MESSAGES, which outranks LANG.
    std::optional<std::string> messages;
    // LANG, asked last.
    std::optional<std::string> lang;
};

// The language that `settings` ask for, chosen as varnok-cli's main() chooses it, from the
// catalogues the build made, until destroyed; English again afterwards.
class ChosenLanguage {
  public:
    // The four variables are members, so they are set before the body runs and ChooseLanguage
    // already sees the whole environment.
    explicit ChosenLanguage(const LanguageSettings& settings)
        : language_("LANGUAGE", settings.language),
          all_("LC_ALL", settings.all),
          messages_("LC_MESSAGES", settings.messages),
          lang_("LANG", settings.lang) {
        cli::ChooseLanguage(VARNOK_LOCALE_DIR);
    }
    // The body runs before the members are destroyed, so the test's four settings still hold here.
    // LC_ALL=C outranks them all, LANGUAGE included, and makes this second choice English.
    ~ChosenLanguage() {
        const ScopedEnvironmentVariable english("LC_ALL", "C");
        cli::ChooseLanguage(VARNOK_LOCALE_DIR);
    }
    // The chosen language belongs to the whole process; a copy's destructor would turn it back to
    // English while the first object still needs it.
    ChosenLanguage(const ChosenLanguage&) = delete;
    ChosenLanguage& operator=(const ChosenLanguage&) = delete;

  private:
    ScopedEnvironmentVariable language_;
    ScopedEnvironmentVariable all_;
    ScopedEnvironmentVariable messages_;
    ScopedEnvironmentVariable lang_;
};

// The settings and whether they give Russian. With "de:ru" the missing German catalogue is passed
// over for the Russian one. "en_GB:ru" gives Russian too: English is the language of the texts
// themselves and has no catalogue to stop the search. LC_ALL=C gives English even with
// LANGUAGE=ru.
const struct {
    const char* name;
    LanguageSettings settings;
    bool russian;
} kSettings[] = {
    {"LANG=ru_RU.UTF-8", {{}, {}, {}, "ru_RU.UTF-8"}, true},
    {"LANG=en_US.UTF-8", {{}, {}, {}, "en_US.UTF-8"}, false},
    {"LANG=C", {{}, {}, {}, "C"}, false},
    {"LANG=C.UTF-8", {{}, {}, {}, "C.UTF-8"}, false},
    {"LANGUAGE=ru LANG=en_US.UTF-8", {"ru", {}, {}, "en_US.UTF-8"}, true},
    {"LANGUAGE=ru LC_ALL=C", {"ru", "C", {}, "ru_RU.UTF-8"}, false},
    {"LANGUAGE=de:ru LANG=de_DE.UTF-8", {"de:ru", {}, {}, "de_DE.UTF-8"}, true},
    {"LANGUAGE=en_GB:ru LANG=ru_RU.UTF-8", {"en_GB:ru", {}, {}, "ru_RU.UTF-8"}, true},
    {"LC_ALL=ru_RU.UTF-8 LANG=en_US.UTF-8", {{}, "ru_RU.UTF-8", {}, "en_US.UTF-8"}, true},
    {"LC_ALL=en_US.UTF-8 LC_MESSAGES=ru_RU.UTF-8", {{}, "en_US.UTF-8", "ru_RU.UTF-8", {}}, false},
    {"LC_MESSAGES=ru_RU.UTF-8 LANG=en_US.UTF-8", {{}, {}, "ru_RU.UTF-8", "en_US.UTF-8"}, true},
    {"LC_MESSAGES=ru LANG=en_US.UTF-8", {{}, {}, "ru", "en_US.UTF-8"}, true},
};

// A clock that moves by `step` each time it is read, as the progress line's tests time a run.
cli::Clock Stepping(std::chrono::milliseconds step) {
    // The time point is shared, so copies of the clock go on from one another's time instead of
    // each starting anew.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    // The step is added before the time is returned: with 400 ms the readings are 400, 800, 1200
    // and so on.
    return [now, step] { return *now += step; };
}

class CliLanguages : public ::testing::Test {
  protected:
    testing::TempDir dir_;
};

// Runs all commands under all settings of kSettings and looks for the text of the language
// expected. The twelve settings and twelve commands make 144 runs, so a failure is traced by the
// name of the setting and the arguments.
TEST_F(CliLanguages, SpeakTheLanguageTheEnvironmentAsksFor) {
    std::vector<std::string> files;
    for (const char* name : {"a.sms", "b.sms", "c.sms"})
        files.push_back(dir_.Write(name, BackupSpec{}.Build()));
    // Too small to be a backup: show passes it over with a note, and find refuses it because it is
    // a file.
    const std::string small = dir_.Write("small.sms", testing::TooSmallBackup());
    const auto quoted = [](const std::string& path) { return "\"" + path + "\""; };
    // Each command, the stream it answers on, and what that holds in English and in Russian.
    const struct {
        // Without the program's name, which RunCli puts in front.
        std::vector<std::string> arguments;
        // The progress line and the summaries are expected where this is {false, true}; the other
        // rows leave both streams as no terminals.
        cli::Terminals terminals;
        // Help that was asked for is an answer and goes to standard output; errors, notes,
        // progress and summaries go to standard error.
        bool onOut;
        // A piece of the answer, not the whole of it, so one run's progress line and its summary
        // can be checked by two rows.
        std::string english;
        std::string russian;
    } commands[] = {
        {{"bogus"},
         {},
         false,
         "varnok-cli: unknown command 'bogus'; the commands are find, show, export and help\n"
         "Run 'varnok-cli --help' for more information.\n",
         "varnok-cli: неизвестная команда 'bogus'; команды: find, show, export и help\n"
         "Подробнее: 'varnok-cli --help'.\n"},
        {{"show", "--fromat", "json", files[0]},
         {},
         false,
         "varnok-cli: unknown option '--fromat'; did you mean '--format'?\n"
         "Run 'varnok-cli show --help' for more information.\n",
         "varnok-cli: неизвестный параметр '--fromat'; может быть, '--format'?\n"
         "Подробнее: 'varnok-cli show --help'.\n"},
        {{"show"},
         {},
         false,
         "varnok-cli: PATH is required\nRun 'varnok-cli show --help' for more information.\n",
         "varnok-cli: требуется PATH\nПодробнее: 'varnok-cli show --help'.\n"},
        {{"show", "--timezone", "UTC", files[0]},
         {},
         false,
         "varnok-cli: --timezone is used only by --format xml, the one format that converts "
         "times\n",
         "varnok-cli: --timezone нужен только для --format xml, единственного формата, который "
         "пересчитывает время\n"},
        {{"show", small},
         {},
         false,
         "varnok-cli: skipped " + quoted(small) + ": 100 bytes or less\n",
         "varnok-cli: пропущен " + quoted(small) + ": 100 байт или меньше\n"},
        {{"find", small},
         {},
         false,
         "varnok-cli: cannot search " + quoted(small) + ": not a folder\n",
         "varnok-cli: не удаётся искать в " + quoted(small) + ": это не папка\n"},
        {{"show", "--format", "json", files[0], files[1], files[2]},
         {false, true},
         false,
         "\r2 of 3 files, 2 files/s",
         "\r2 из 3 файлов, 2 файлов/с"},
        {{"show", "--format", "json", files[0], files[1], files[2]},
         {false, true},
         false,
         "varnok-cli: showed 3 messages from 3 files in 2.0 s\n",
         "varnok-cli: показано 3 сообщения из 3 файлов за 2,0 с\n"},
        {{"export", "--overwrite", "--text", "nothing", files[0], files[1], files[2]},
         {false, true},
         false,
         "varnok-cli: exported 0 of 3 files in 2.0 s\n",
         "varnok-cli: экспортировано: 0 из 3 файлов за 2,0 с\n"},
        {{"show", "--help"},
         {},
         true,
         "Decode backup files and print them in UTF-8 on standard output.\n"
         "Usage: varnok-cli show [OPTIONS] PATH...\n",
         "Декодировать файлы резервных копий и вывести их в UTF-8 в стандартный вывод.\n"
         "Вызов: varnok-cli show [ПАРАМЕТРЫ] PATH...\n"},
        {{"help", "export"},
         {},
         true,
         "\nOptions:\n  -h,--help               Print this help message and exit\n",
         "\nПараметры:\n  -h,--help               Показать эту справку и выйти\n"},
        {{"--help"},
         {},
         true,
         "\nCommands:\n  find                    List the backup files",
         "\nКоманды:\n  find                    Перечислить файлы резервных копий"},
    };
    for (const auto& [name, settings, russian] : kSettings) {
        // Lives for one pass of the loop, so English is back before the next settings are applied.
        const ChosenLanguage chosen(settings);
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(name) + " " + ::testing::PrintToString(command.arguments));

            // A new clock for each run keeps the times exact: the "2.0 s" of the summaries is five
            // steps of 400 ms, however long the run really takes.
            const CliRun run = RunCli(command.arguments, command.terminals, Stepping(400ms));

            const std::string& answer = command.onOut ? run.out : run.err;
            EXPECT_NE(answer.find(russian ? command.russian : command.english), std::string::npos)
                << answer;
            // Every help fits a terminal of 80 columns in either language.
            for (std::size_t start = 0; command.onOut && start < run.out.size();) {
                // On a last line without a line break `end` is npos: substr then takes the rest,
                // and `start` becomes npos, which ends the loop.
                const std::size_t end = run.out.find('\n', start);
                // Counted in code points, not bytes: a Cyrillic letter takes two bytes in UTF-8,
                // so a Russian line of 50 letters would measure 100.
                EXPECT_LE(cli::CodePointsOf(run.out.substr(start, end - start)), cli::kHelpColumns);
                start = end == std::string::npos ? end : end + 1;
            }
        }
    }
}

// Russian counts in three forms, by the catalogue's own rule: 1 and 21 but not 11; 2 to 4 and 22
// to 24 but not 12 to 14; the rest.
TEST_F(CliLanguages, CountInTheFormsOfTheLanguage) {
    const ChosenLanguage russian({{}, {}, {}, "ru_RU.UTF-8"});
    const struct {
        // The last two digits decide: 111 ends in 11 and takes the form of 11, while 1001 ends in
        // 01 and takes that of 1. From a thousand on the digits are grouped, in Russian by a
        // no-break space.
        std::size_t count;
        const char* counted;
    } cases[] = {
        {0, "0 файлов"},
        {1, "1 файл"},
        {2, "2 файла"},
        {4, "4 файла"},
        {5, "5 файлов"},
        {11, "11 файлов"},
        {12, "12 файлов"},
        {21, "21 файл"},
        {22, "22 файла"},
        {111, "111 файлов"},
        {1001, "1\u00a0001 файл"},
    };
    // The English singular and plural serve as the key to the catalogue's three forms, and %1 is
    // where the number goes.
    for (const auto& [count, counted] : cases)
        EXPECT_EQ(cli::Counted(count, "%1 file", "%1 files"), counted) << count;
}

// A catalogue cut short or one that is none leaves the texts in English, as no catalogue does;
// the whole one speaks Russian.
TEST_F(CliLanguages, SpeakEnglishWhereTheCatalogueCannotBeRead) {
    // The catalogue the build made, from which the damaged ones are cut.
    const std::string catalogue =
        testing::ReadFile(std::string(VARNOK_LOCALE_DIR) + "/ru/LC_MESSAGES/varnok-cli.mo");
    const auto bytesOf = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const struct {
        const char* name;
        // The file's content. The cut ones begin like the real catalogue, so their start alone
        // does not give them away; the last two are wrong from the first byte.
        std::string bytes;
        const char* said;
    } cases[] = {
        {"whole", catalogue, "не удаётся писать в стандартный вывод"},
        {"cut in half", catalogue.substr(0, catalogue.size() / 2),
         "cannot write to standard output"},
        {"cut after its tables", catalogue.substr(0, 28 + 16 * 8),
         "cannot write to standard output"},
        {"no catalogue", "not a catalogue, only text", "cannot write to standard output"},
        {"empty", "", "cannot write to standard output"},
    };
    // Unset, because a LANGUAGE from the environment of whoever runs the tests would outrank the
    // LC_ALL set below.
    const ScopedEnvironmentVariable language("LANGUAGE", std::nullopt);
    const ScopedEnvironmentVariable all("LC_ALL", "ru_RU.UTF-8");
    for (const auto& [name, bytes, said] : cases) {
        SCOPED_TRACE(name);
        // A new folder for each case, holding that case's catalogue and no other.
        const testing::TempDir locale;
        // The layout gettext uses: language, category, then the program's name. The setting
        // ru_RU.UTF-8 is served by the folder "ru".
        locale.Write("ru/LC_MESSAGES/varnok-cli.mo", bytesOf(bytes));

        cli::ChooseLanguage(Utf8FromPath(locale.Path()));

        // Tr takes the English text as the key and gives that same text back where there is no
        // translation, so a bad catalogue still leaves a usable message.
        EXPECT_STREQ(cli::Tr("cannot write to standard output"), said);
    }
    // The choice outlives the test, so English is chosen again, from the build's folder since the
    // temporary ones are gone. This LC_ALL covers the Russian one until the end of the test.
    const ScopedEnvironmentVariable english("LC_ALL", "C");
    cli::ChooseLanguage(VARNOK_LOCALE_DIR);
}

// The records are for programs: their keys, header, values and the stored words stay as they
// are whatever the reader's language.
TEST_F(CliLanguages, LeaveMachineOutputsAsTheyAreInEveryLanguage) {
    const std::string file = dir_.Write("a.sms", BackupSpec{}.Build());
    const std::vector<std::vector<std::string>> commands = {
        {"show", "--format", "json", file},
        {"show", "--format", "csv", file},
        {"show", "--format", "text", file},
        {"show", "--format", "xml", "--timezone", "UTC", file},
        {"--version"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        // The run to compare with comes before Russian is chosen; on later passes the
        // ChosenLanguage of the pass before has already put English back.
        const CliRun english = RunCli(arguments);
        const ChosenLanguage russian({"ru", {}, {}, "ru_RU.UTF-8"});

        const CliRun run = RunCli(arguments);

        // Status and standard output must agree; standard error is left out, as its notes are for
        // people and may be translated.
        EXPECT_EQ(run.status, english.status);
        EXPECT_EQ(run.out, english.out);
    }
}

}  // namespace
}  // namespace varnok
