#include "platform/config_folder.h"

#include <windows.h>

// After windows.h, which it builds on: the known folders, their lookup and CoTaskMemFree.
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>

#include "platform/native_path.h"

namespace varnok {

std::optional<std::string> PathFromEnvironment(const char* name) {
    // The wide environment, so that a path outside the ANSI code page arrives whole.
    const std::wstring wideName(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = _wgetenv(wideName.c_str());
    if (!value || *value == L'\0')
        return std::nullopt;
    return Utf8FromPath(std::filesystem::path(value));
}

namespace {

std::optional<std::string> KnownFolder(const KNOWNFOLDERID& id) {
    PWSTR folder = nullptr;
    std::optional<std::string> found;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &folder)))
        found = Utf8FromPath(std::filesystem::path(folder));
    CoTaskMemFree(folder);
    return found;
}

}  // namespace

std::optional<std::string> UserHomeFolder() {
    return KnownFolder(FOLDERID_Profile);
}

std::optional<std::string> UserConfigFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

}  // namespace varnok
