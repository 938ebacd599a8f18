#include "window/win32/folder_watch.h"

#include <array>
#include <cstddef>
#include <utility>

#include "platform/windows_system.h"

namespace varnok::win32 {

namespace {

// What counts as a change: the session looks at the folder's names after any of these.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                           FILE_NOTIFY_CHANGE_LAST_WRITE;

/// Reads the changes of `folder` until `stop` is signalled or the folder cannot be read any more
/// (it was removed, its drive taken away), posting one message for each batch the system reports
/// and one when the folder can no longer be read, so that the session looks at it. Closes
/// `folder`.
void ReadChanges(HANDLE folder, HANDLE stop, HWND window, UINT message, WPARAM watch) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The changes themselves are not read, only that there were some; a batch too large for the
    // buffer is reported all the same, as an overflow.
    alignas(DWORD) std::array<std::byte, 4096> changes;
    while (overlapped.hEvent) {
        ResetEvent(overlapped.hEvent);
        if (!ReadDirectoryChangesW(folder, changes.data(), static_cast<DWORD>(changes.size()),
                                   FALSE, kChanges, nullptr, &overlapped, nullptr)) {
            PostMessageW(window, message, watch, 0);
            break;
        }
        const std::array<HANDLE, 2> events{overlapped.hEvent, stop};
        DWORD bytes = 0;
        if (WaitForMultipleObjects(2, events.data(), FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIoEx(folder, &overlapped);
            GetOverlappedResult(folder, &overlapped, &bytes, TRUE);
            break;
        }
        const bool read = GetOverlappedResult(folder, &overlapped, &bytes, FALSE);
        PostMessageW(window, message, watch, 0);
        if (!read)
            break;
    }
    if (overlapped.hEvent)
        CloseHandle(overlapped.hEvent);
    CloseHandle(folder);
}

}  // namespace

void FolderWatch::Watch(const std::optional<std::string>& folder) {
    Stop();
    ++watch_;
    if (!folder)
        return;
    // Shared for every use, so that the watch keeps no one from renaming or removing its files.
    const HANDLE handle =
        CreateFileW(NativePath(*folder).c_str(), FILE_LIST_DIRECTORY,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!stop_) {
        CloseHandle(handle);
        return;
    }
    try {
        thread_ = std::thread(ReadChanges, handle, stop_, window_, message_, watch_);
    } catch (...) {
        CloseHandle(handle);
        CloseHandle(std::exchange(stop_, nullptr));
        throw;
    }
    running_ = true;
}

void FolderWatch::Stop() {
    if (!running_)
        return;
    SetEvent(stop_);
    thread_.join();
    CloseHandle(stop_);
    stop_ = nullptr;
    running_ = false;
}

}  // namespace varnok::win32
