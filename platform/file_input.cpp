/*
 * Forwards the plain read with an empty callback, which the platform's overload skips.
 */
#include "platform/file_input.h"

namespace varnok {

std::size_t ReadFileStart(const std::string& path, std::uint8_t* buffer, std::size_t capacity) {
    return ReadFileStart(path, buffer, capacity, {});
}

}  // namespace varnok
