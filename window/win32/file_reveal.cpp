#include "window/win32/file_reveal.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/windows_system.h"

namespace varnok::win32 {

void RevealFile(const std::string& filePath) {
    // The shell takes the ordinary form of a path, with backslashes, not the "\\?\" one.
    std::wstring path = WideFromUtf8(filePath);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

}  // namespace varnok::win32
