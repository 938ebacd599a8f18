#pragma once
// One table of stored texts, each with what the outputs that carry every character show of it
// (UTF-8) and what the text export writes of it (Windows-1251 and its markers): the tests of the
// reader, of each varnok-cli format and of the viewer all go through it.

#include <string>
#include <vector>

#include "support/backup_builder.h"

namespace varnok::testing {

struct StoredCharacters {
    const char* name;
    std::u16string stored;  // the code units as the backup file holds them
    std::string shown;      // UTF-8: what JSON, CSV, XML, HTML, the text record and the window show
    std::string exported;   // the same text in the text export, Windows-1251, as it always was
};

inline std::vector<StoredCharacters> CharacterTable() {
    using namespace std::string_literals;
    return {
        {"Russian", u"Ёё Жж Яя", "Ёё Жж Яя", "\xA8\xB8 \xC6\xE6 \xDF\xFF"},
        // Outside the Russian alphabet the export has no letter for them.
        {"Ukrainian", u"Її Єє Іі Ґґ", "Її Єє Іі Ґґ", "?? ?? ?? ??"},
        {"Belarusian", u"Ўў", "Ўў", "??"},
        {"numero sign", u"№ 5", "№ 5", "!! 5"},
        {"guillemets", u"«да»", "«да»", "\xAB\xE4\xE0\xBB"},
        {"euro sign", u"5 €", "5 €", "5 !?"},
        {"em dash", u"a — b", "a — b", "a !! b"},
        {"curly quotes", u"“x”", "“x”", "!!x!!"},
        // U+0080..U+00FF pass into the export as their low byte, which Windows-1251 reads as
        // Cyrillic letters: é is й there, and must be é everywhere else.
        {"Latin-1", u"café über Straße ça", "café über Straße ça",
         "caf\xE9 \xFC"
         "ber Stra\xDF"
         "e \xE7"
         "a"},
        {"Greek", u"Ω", "Ω", "!?"},
        {"CJK", u"中文", "中文", "!!!?"},
        {"emoji, a surrogate pair", u"ok \U0001F600", "ok 😀", "ok ?!?!"},
        {"lone high surrogate",
         u"a\xD800"
         "b",
         "a\uFFFDb", "a?!b"},
        {"lone low surrogate", u"\xDE00z", "\uFFFDz", "?!z"},
        {"low surrogate before a high one", u"\xDE00\xD83D", "\uFFFD\uFFFD", "?!?!"},
        // A character of code 0 ends what every output shows, as it ends what the window shows.
        {"U+0000 inside", u"before\0after"s, "before", "before"},
        {"all of them", u"Ёё Її Єє Іі Ґґ Ўў № «» € — “” é ü ß ç Ω 中 \U0001F600",
         "Ёё Її Єє Іі Ґґ Ўў № «» € — “” é ü ß ç Ω 中 😀",
         "\xA8\xB8 ?? ?? ?? ?? ?? !! \xAB\xBB !? !! !!!! \xE9 \xFC \xDF \xE7 !? !! ?!?!"},
    };
}

/// An SMS whose folder name and text are both `characters.stored`.
inline BackupSpec SmsHolding(const StoredCharacters& characters) {
    BackupSpec spec;
    spec.folder = Ucs2(characters.stored);
    spec.text = Ucs2(characters.stored);
    return spec;
}

}  // namespace varnok::testing
