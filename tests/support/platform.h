#pragma once
// How the system the tests run on spells the paths it makes, words its errors, and whether its
// permissions bind the tests.

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/native_path.h"
#include "platform/windows_system.h"
#else
#include <unistd.h>
#endif

namespace varnok::testing {

/// What the system puts between a folder and a name in the paths it makes.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

/// `path` as the system spells the paths it makes: on Windows with backslashes, where the tests'
/// temporary folders keep '/'.
inline std::string SystemSpelling(std::string path) {
    std::replace(path.begin(), path.end(), '/', kSeparator);
    return path;
}

/// The system's words for a path that names nothing.
#ifdef _WIN32
inline const std::string kNoSuchFile = WindowsErrorText(ERROR_FILE_NOT_FOUND);
#else
inline const std::string kNoSuchFile = "No such file or directory";
#endif

/// The system's words for a path in a folder that does not exist: on Windows they differ.
#ifdef _WIN32
inline const std::string kNoSuchFolder = WindowsErrorText(ERROR_PATH_NOT_FOUND);
#else
inline const std::string kNoSuchFolder = kNoSuchFile;
#endif

#ifndef _WIN32
/// Whether the tests run as the superuser, whom file permissions do not stop.
inline bool RunsAsRoot() {
    return geteuid() == 0;
}
#endif

}  // namespace varnok::testing
