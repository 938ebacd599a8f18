#include "window/win32/interface_texts.h"

#include <windows.h>

#include <cstring>
#include <vector>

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
            if (std::strcmp(entry.context, text.context) == 0 &&
                std::strcmp(entry.source, text.source) == 0) {
                return entry.russian;
            }
        }
    }
    return text.source;
}

/// The languages of a multi-string: names one after another, each ended by L'\0', and an empty
/// one after the last.
std::vector<std::string> LanguageNames(const wchar_t* names) {
    std::vector<std::string> languages;
    for (const wchar_t* name = names; *name != L'\0'; name += std::wcslen(name) + 1)
        languages.push_back(Utf8FromWide(name));
    return languages;
}

}  // namespace

InterfaceLanguage SystemInterfaceLanguage() {
    ULONG count = 0;
    ULONG length = 0;
    if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) && length > 0) {
        std::wstring names(length, L'\0');
        if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &length))
            return LanguageFor(LanguageNames(names.c_str()));
    }
    std::wstring name(LOCALE_NAME_MAX_LENGTH, L'\0');
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name.data(),
                         static_cast<int>(name.size()), 0) == 0) {
        return InterfaceLanguage::English;
    }
    return LanguageFor({Utf8FromWide(name.c_str())});
}

std::wstring Text(const InterfaceText& text, InterfaceLanguage language) {
    return WideFromUtf8(Utf8Text(text, language));
}

std::wstring Text(const InterfaceText& text, InterfaceLanguage language,
                  std::initializer_list<std::wstring_view> arguments) {
    const std::wstring pattern = Text(text, language);
    std::wstring filled;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const wchar_t next = at + 1 < pattern.size() ? pattern[at + 1] : L'\0';
        const auto number = static_cast<std::size_t>(next - L'1');
        if (pattern[at] == L'%' && next >= L'1' && next <= L'9' && number < arguments.size()) {
            filled += *(arguments.begin() + number);
            ++at;
        } else {
            filled += pattern[at];
        }
    }
    return filled;
}

std::wstring FailureText(const Failure& failure, InterfaceLanguage language) {
    return WideFromUtf8(TranslatedFailure(
        failure, [language](const InterfaceText& text) { return Utf8Text(text, language); }));
}

}  // namespace varnok::win32
