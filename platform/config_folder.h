#pragma once
// Where the user's settings go, the user's home folder, and paths named by the environment. The
// build picks the POSIX or the Windows implementation.

#include <optional>
#include <string>

namespace varnok {

/// The path the environment variable `name` holds, as the program keeps paths (on Windows read
/// as UTF-16 and kept as UTF-8, elsewhere byte for byte); nothing when it is unset or empty.
std::optional<std::string> PathFromEnvironment(const char* name);

/// The user's home folder: on Windows the user's profile folder; elsewhere $HOME. Nothing when
/// the system names none.
std::optional<std::string> UserHomeFolder();

/// The folder in which programs keep the user's settings, each in a folder of its own: on Windows
/// the user's local application data folder; elsewhere $XDG_CONFIG_HOME when it is set to an
/// absolute path, taken as it stands, otherwise (a relative one is passed over, as other programs
/// pass it over) ".config" in the home folder ($HOME, or the root folder when that is unset or
/// empty). Nothing when the system names no such folder.
std::optional<std::string> UserConfigFolder();

}  // namespace varnok
