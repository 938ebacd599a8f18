#include "window/win32/file_reveal.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/windows_system.h"

namespace varnok::win32 {

namespace {

/// The system's words for the shell's `result`; those of the Windows error it carries, if any.
std::string ShellErrorText(HRESULT result) {
    return WindowsErrorText(HRESULT_FACILITY(result) == FACILITY_WIN32
                                ? static_cast<unsigned long>(HRESULT_CODE(result))
                                : static_cast<unsigned long>(result));
}

}  // namespace

HRESULT ShowInExplorer(PCIDLIST_ABSOLUTE item) {
    return SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
}

std::optional<std::string> RevealFile(const std::string& filePath, const ShellReveal& reveal) {
    // The shell takes the ordinary form of a path, with backslashes, not the "\\?\" one.
    std::wstring path = WideFromUtf8(filePath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PIDLIST_ABSOLUTE item = nullptr;
    HRESULT result = SHParseDisplayName(path.c_str(), nullptr, &item, 0, nullptr);
    if (SUCCEEDED(result)) {
        result = reveal(item);
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    if (SUCCEEDED(result))
        return std::nullopt;
    return ShellErrorText(result);
}

}  // namespace varnok::win32
