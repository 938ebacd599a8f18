#pragma once
// Where the running program lies and which languages the system's interface is set to: what a
// program needs to find the texts it installs beside itself. The build picks the POSIX or the
// Windows implementation.

#include <optional>
#include <string>
#include <vector>

namespace varnok {

/// The folder of the running program's executable, UTF-8, without a separator at the end;
/// nothing when the system cannot tell.
std::optional<std::string> ProgramFolder();

/// The languages the user set the system's interface to, the preferred first, as locale names
/// ("ru_RU"): on Windows the user's preferred interface languages; elsewhere none, as the
/// environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) says it there.
std::vector<std::string> SystemInterfaceLanguages();

}  // namespace varnok
