#include "viewer/interface_language.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace varnok {

InterfaceLanguage LanguageFor(const std::vector<std::string>& preferred) {
    if (preferred.empty())
        return InterfaceLanguage::English;
    // The language comes first, before its script, country, encoding or variant.
    const std::string_view first = preferred.front();
    std::string language(first.substr(0, first.find_first_of("-_.@")));
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char letter) { return static_cast<char>(std::tolower(letter)); });
    return language == "ru" ? InterfaceLanguage::Russian : InterfaceLanguage::English;
}

}  // namespace varnok
