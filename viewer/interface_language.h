#pragma once
// The language the viewer's windows speak: Russian for a Russian user, English for every other
// one. One rule for every window; each asks its system for the user's languages.

#include <string>
#include <vector>

namespace varnok {

enum class InterfaceLanguage { English, Russian };

/// The language for a user whose interface languages are `preferred`, the most wanted first, as
/// language tags ("ru-RU", "en") or locale names ("ru_RU.UTF-8"): Russian when the first of them
/// is Russian, whatever its country; English otherwise, and when there is none.
InterfaceLanguage LanguageFor(const std::vector<std::string>& preferred);

}  // namespace varnok
