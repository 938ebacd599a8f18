#include "window/file_reveal.h"

#include <objbase.h>
#include <shlobj.h>
#include <QDir>
#include <QString>

#include "window/path_text.h"

namespace varnok {

void RevealInFileManager(QObject*, const std::string& filePath) {
    // Explorer's own command line would need the path quoted: a comma in it opens another folder.
    const std::wstring native = QDir::toNativeSeparators(PathToQt(filePath)).toStdWString();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(native.c_str())) {
        SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
        ILFree(item);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}

}  // namespace varnok
