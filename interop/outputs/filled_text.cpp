#include "interop/outputs/filled_text.h"

#include <cstddef>

namespace varnok::interop {

std::string Filled(std::string_view pattern, std::span<const std::string_view> arguments) {
    std::string filled;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        const char next = at + 1 < pattern.size() ? pattern[at + 1] : '\0';
        const auto number = static_cast<std::size_t>(next - '1');
        if (pattern[at] == '%' && next >= '1' && next <= '9' && number < arguments.size()) {
            filled += arguments[number];
            ++at;
        } else {
            filled += pattern[at];
        }
    }
    return filled;
}

}  // namespace varnok::interop
