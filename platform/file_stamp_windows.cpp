/*
 * Takes a file's identity, size and last write time from one query on one open handle, so all four
 * values describe the same file even if its name is given to another meanwhile.
 */
#include <windows.h>

#include "platform/file_stamp.h"
#include "platform/owned_file.h"
#include "platform/windows_system.h"

namespace varnok {

std::optional<FileStamp> StampOf(const std::string& path) {
    // Opened for no access at all, shared for every use: it keeps no one from writing, renaming
    // or removing the file.
    const OwnedFile file(CreateFileW(NativePath(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.IsOpen() || !GetFileInformationByHandle(file.Get(), &information))
        return std::nullopt;
    const auto joined = [](DWORD high, DWORD low) {
        // Widened before the shift, as shifting a 32-bit DWORD by 32 is undefined; high 1 and low
        // 5 give 4294967301.
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    // Filled by position, so the order must match FileStamp's fields: device, file, size, changed.
    return FileStamp{information.dwVolumeSerialNumber,
                     joined(information.nFileIndexHigh, information.nFileIndexLow),
                     joined(information.nFileSizeHigh, information.nFileSizeLow),
                     static_cast<std::int64_t>(joined(information.ftLastWriteTime.dwHighDateTime,
                                                      information.ftLastWriteTime.dwLowDateTime))};
}

}  // namespace varnok
