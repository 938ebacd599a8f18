/*
 * Turns entries of the viewer's text table into UTF-16 strings for the native window. Both Text
 * overloads and FailureText take their wording from Utf8Text, a linear search of the Russian table
 * that falls back to the English source. Arguments are filled in and failures worded in UTF-8, and
 * the result is widened once at the end. The language is passed in on each call, not kept here.
 */
#include "window/win32/interface_texts.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "interop/outputs/filled_text.h"
#include "platform/program_place.h"
#include "platform/windows_system.h"
#include "viewer/failure_text.h"
#include "window/win32/russian_texts.h"

namespace varnok::win32 {

namespace {

/// `text` in `language`, UTF-8. An entry the table has no Russian for, which its check at build
/// time keeps from happening, shows its English.
std::string Utf8Text(const InterfaceText& text, InterfaceLanguage language) {
    if (language == InterfaceLanguage::Russian) {
        for (const RussianText& entry : RussianTexts()) {
            // Both must match, as the same English may need different Russian in another context.
            if (std::strcmp(entry.context, text.context) == 0 &&
                std::strcmp(entry.source, text.source) == 0) {
                return entry.russian;
            }
        }
    }
    return text.source;
}

}  // namespace

InterfaceLanguage SystemInterfaceLanguage() {
    if (const std::vector<std::string> preferred = SystemInterfaceLanguages(); !preferred.empty())
        return LanguageFor(preferred);
    std::wstring name(LOCALE_NAME_MAX_LENGTH, L'\0');
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name.data(),
                         static_cast<int>(name.size()), 0) == 0) {
        return InterfaceLanguage::English;
    }
    // The buffer keeps its full length; c_str() ends the name at its terminator, leaving out the
    // zeros after it.
    return LanguageFor({Utf8FromWide(name.c_str())});
}

std::wstring Text(const InterfaceText& text, InterfaceLanguage language) {
    return WideFromUtf8(Utf8Text(text, language));
}

std::wstring Text(const InterfaceText& text, InterfaceLanguage language,
                  std::initializer_list<std::wstring_view> arguments) {
    std::vector<std::string> utf8;
    utf8.reserve(arguments.size());
    for (const std::wstring_view argument : arguments)
        utf8.push_back(Utf8FromWide(argument));
    // Views into the strings of utf8, which must therefore stay unchanged until Filled returns.
    const std::vector<std::string_view> filledIn(utf8.begin(), utf8.end());
    return WideFromUtf8(interop::Filled(Utf8Text(text, language), filledIn));
}

std::wstring FailureText(const Failure& failure, InterfaceLanguage language) {
    return WideFromUtf8(TranslatedFailure(
        failure, [language](const InterfaceText& text) { return Utf8Text(text, language); }));
}

}  // namespace varnok::win32
