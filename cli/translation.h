#pragma once
// varnok-cli's texts in the reader's language, the one place every text of its own is looked up.
// The texts are written in English in the sources; xgettext collects what Tr, TrIn, TrPlural and
// TrLater mark into the template, po/ru.po translates it, and msgfmt compiles that at build time
// into LOCALE/ru/LC_MESSAGES/varnok-cli.mo, LOCALE being share/locale beside the program's bin
// folder (locale beside the program on Windows). The catalogue is read by our own reader on every
// system, by GNU gettext's rules, so that a language is taken whether or not the system has its
// locale installed, and Windows, where no libintl is built, looks up the same way.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "interop/outputs/filled_text.h"

namespace varnok::cli {

/// The catalogue's name: LOCALE/LANGUAGE/LC_MESSAGES/varnok-cli.mo.
constexpr char kTextDomain[] = "varnok-cli";

/// The languages the environment asks for, the first preferred, as GNU gettext reads them: the
/// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty; when it is C
/// or POSIX, English, whatever else is set; otherwise the languages of LANGUAGE (separated by
/// ':') when it is set and not empty, else the locale. Without any of them, the system's
/// interface languages (on Windows; none elsewhere, which is C).
std::vector<std::string> LanguagesAskedFor();

/// The catalogue files a language is looked for in, in order: "ru_RU.UTF-8@x" in
/// LOCALE/ru_RU/LC_MESSAGES and then LOCALE/ru/LC_MESSAGES.
std::vector<std::string> CatalogueCandidates(const std::string& localeFolder,
                                             const std::string& language);

/// Reads the catalogue of the first language asked for that has one in `localeFolder`; from then
/// on Tr and TrPlural answer in it. Without one, or when it cannot be read, English.
void ChooseLanguage(const std::string& localeFolder);

/// The folder of the installed catalogues, as found from the program's own folder; empty when
/// the system cannot tell where the program is.
std::string InstalledLocaleFolder();

/// `english` in the chosen language; `english` itself when the catalogue has no translation.
const char* Tr(const char* english);

/// `english` as it is said in `context` ("thousands separator") in the chosen language: for a
/// text too short to tell its sense alone.
const char* TrIn(const char* context, const char* english);

/// The form of `one` or `many` for `count` in the chosen language (Russian has three).
const char* TrPlural(const char* one, const char* many, std::size_t count);

/// Marks a text of a table for the catalogue; Tr translates it where it is used.
constexpr const char* TrLater(const char* english) {
    return english;
}

/// A translated pattern with its %1 to %9 filled in, in whatever order the translation puts them.
using interop::Filled;

}  // namespace varnok::cli
