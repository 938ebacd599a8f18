// The language the windows speak, and a failure's report put in it: the rules both windows take.

#include "viewer/interface_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/failure_text.h"
#include "viewer/interface_texts.h"

namespace {

using varnok::InterfaceLanguage;

// Only the first preferred language counts, so Ukrainian before Russian gives English. Of that
// entry only the part before "-" or "_" is compared, without regard to case and as a whole:
// "RU-ru" is Russian, while "rue-UA" merely begins with the same letters. An empty list or an
// empty name falls back to English.
TEST(InterfaceLanguage, RussianWhenTheUsersFirstLanguageIsRussian) {
    const struct {
        std::vector<std::string> preferred;
        InterfaceLanguage language;
    } cases[] = {
        {{"ru-RU"}, InterfaceLanguage::Russian},
        {{"ru"}, InterfaceLanguage::Russian},
        {{"ru-UA", "uk-UA"}, InterfaceLanguage::Russian},
        {{"ru_RU.UTF-8"}, InterfaceLanguage::Russian},
        {{"RU-ru"}, InterfaceLanguage::Russian},
        {{"uk-UA", "ru-RU"}, InterfaceLanguage::English},
        {{"en-US"}, InterfaceLanguage::English},
        {{"de-DE"}, InterfaceLanguage::English},
        {{"rue-UA"}, InterfaceLanguage::English},  // Rusyn
        {{"C"}, InterfaceLanguage::English},
        {{""}, InterfaceLanguage::English},
        {{}, InterfaceLanguage::English},
    };
    for (const auto& [preferred, language] : cases) {
        // An empty list has no front() to name the case by.
        EXPECT_EQ(varnok::LanguageFor(preferred), language)
            << (preferred.empty() ? "(none)" : preferred.front());
    }
}

/// Marks each entry that the rule translates.
std::string Marked(const varnok::InterfaceText& text) {
    // The brackets show which pieces were looked up as interface texts; what stands outside them
    // was passed through or put together by the code under test.
    return std::string("[") + text.source + "]";
}

// A failure is action, file and reason. The action is looked up, or only given a capital if
// unknown; the file is quoted, or left out if empty. "time stamp out of range: 8000000000000000"
// is split, so its text is translated and its number kept. "File exists" is translated when it
// stands alone but not before ": /b".
TEST(FailureText, PutsTheActionAndTheCoresOwnReasonsInTheWindowsLanguage) {
    const struct {
        varnok::Failure failure;
        std::string text;
    } cases[] = {
        {{"cannot open", "C:\\a\\1.sms", "Access is denied"},
         "[Cannot open] \"C:\\a\\1.sms\": Access is denied"},
        {{"cannot create folder", "/a/b", "File exists"},
         "[Cannot create the folder] \"/a/b\": [File exists]"},
        {{"cannot show", "/a/1.sms", "time stamp out of range: 8000000000000000"},
         "[Cannot show] \"/a/1.sms\": [time stamp out of range]: 8000000000000000"},
        {{"cannot show", "", "not a hexadecimal number: 1x"},
         "[Cannot show]: [not a hexadecimal number]: 1x"},
        // Only a reason of the core's own, whole or before its detail.
        {{"cannot read", "/a", "time stamp out of range, or not"},
         "[Cannot read] \"/a\": time stamp out of range, or not"},
        {{"cannot read", "/a", "File exists: /b"}, "[Cannot read] \"/a\": File exists: /b"},
        {{"cannot frobnicate", "C:\\a", "why"}, "Cannot frobnicate \"C:\\a\": why"},
        {{"", "", "bad allocation"}, "bad allocation"},
    };
    for (const auto& [failure, text] : cases)
        EXPECT_EQ(varnok::TranslatedFailure(failure, Marked), text) << failure.Text();
}

// The folder is the file's parent, and for "/0091.sms" it is "/", not an empty name. An empty
// reason leaves no colon at the end.
TEST(FailureText, AFolderNoFileManagerShowedIsNamedWithWhyInTheWindowsLanguage) {
    const struct {
        std::string file;
        std::string reason;
        std::string text;
    } cases[] = {
        {"/home/me/Phone/0091.sms",
         "The name org.freedesktop.FileManager1 was not provided by any .service files",
         "[Cannot show the folder] \"/home/me/Phone\": [no file manager answered]: The name "
         "org.freedesktop.FileManager1 was not provided by any .service files"},
        {"/0091.sms", "", "[Cannot show the folder] \"/\": [no file manager answered]"},
    };
    for (const auto& [file, reason, text] : cases) {
        // FolderNotShown makes the failure and TranslatedFailure words it, so this checks that the
        // texts of the one are known to the other.
        EXPECT_EQ(varnok::TranslatedFailure(varnok::FolderNotShown(file, reason), Marked), text)
            << file;
    }
}

}  // namespace
