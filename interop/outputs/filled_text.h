#pragma once
// Texts made from a pattern whose %1 to %9 stand for what is filled in, so that a translation can
// put them in the order of its language.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace varnok::interop {

/// `pattern` with %1 to %9 replaced by the arguments, in whatever order the pattern puts them; a
/// % not followed by the number of an argument stays as it is.
std::string Filled(std::string_view pattern, std::span<const std::string_view> arguments);

inline std::string Filled(std::string_view pattern,
                          std::initializer_list<std::string_view> arguments) {
    return Filled(pattern, std::span(arguments.begin(), arguments.size()));
}

}  // namespace varnok::interop
