#pragma once
// The name a mistyped one most likely meant, for the suggestions of varnok-cli's usage errors.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::cli {

/// The edits that turn `a` into `b`, each the insertion, removal or replacement of a byte or the
/// swap of two bytes side by side ("fromat" is one swap from "format"), no byte edited twice.
std::size_t EditsBetween(std::string_view a, std::string_view b);

/// The first of `names` fewest edits away from `typed`, when it is close enough to be what was
/// meant: at most two edits, and fewer than half the letters of `typed`. Leading dashes count as
/// no letters, so that "--kidn" is measured as "kidn".
std::optional<std::string> NearestName(std::string_view typed,
                                       const std::vector<std::string>& names);

}  // namespace varnok::cli
