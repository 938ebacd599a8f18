#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "platform/program_place.h"
#include "platform/windows_system.h"

namespace varnok {

std::optional<std::string> ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a longer path
    }
    const std::string program = Utf8FromWide(path);
    return program.substr(0, program.find_last_of("\\/"));
}

std::vector<std::string> SystemInterfaceLanguages() {
    ULONG count = 0;
    ULONG length = 0;
    std::vector<std::string> languages;
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0)
        return languages;
    std::wstring names(length, L'\0');
    if (!::GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &length))
        return languages;
    // Names one after another, each ended by L'\0', and an empty one after the last; "ru-RU"
    // is spelled "ru_RU" as locale names are.
    for (const wchar_t* name = names.c_str(); *name != L'\0'; name += std::wcslen(name) + 1) {
        std::string language = Utf8FromWide(name);
        std::ranges::replace(language, '-', '_');
        languages.push_back(std::move(language));
    }
    return languages;
}

}  // namespace varnok
