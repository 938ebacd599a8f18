#include "platform/config_folder.h"

#include <cstdlib>
#include <filesystem>

namespace varnok {

std::optional<std::string> PathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> UserHomeFolder() {
    return PathFromEnvironment("HOME");
}

std::optional<std::string> UserConfigFolder() {
    // A relative folder would follow the current folder, which follows the folder viewed.
    std::optional<std::string> chosen = PathFromEnvironment("XDG_CONFIG_HOME");
    if (chosen && chosen->starts_with('/'))
        return chosen;
    // The home folder with its "." and ".." steps and a trailing separator taken out, as Qt's
    // QDir::homePath gives it: the settings stay where the Qt viewer kept them.
    std::string home =
        std::filesystem::path(UserHomeFolder().value_or("/")).lexically_normal().native();
    if (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return (home == "/" ? "" : home) + "/.config";
}

}  // namespace varnok
