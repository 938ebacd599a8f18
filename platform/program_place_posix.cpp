/*
 * Takes the target of the /proc/self/exe link and cuts off the file name.
 */
#include <unistd.h>

#include <array>

#include "platform/program_place.h"

namespace varnok {

std::optional<std::string> ProgramFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    // readlink cuts a longer target short without an error, so a full buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
        return std::nullopt;
    const std::string program(path.data(), static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

std::vector<std::string> SystemInterfaceLanguages() {
    return {};
}

}  // namespace varnok
