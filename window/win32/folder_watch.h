#pragma once
// Watches one folder for changes on a thread of its own and tells the window's thread of each.

#include <windows.h>

#include <optional>
#include <string>
#include <thread>

namespace varnok::win32 {

class FolderWatch {
  public:
    /// Posts `message` to `window` for each change reported in the watched folder, its wParam
    /// the number of the watch it comes from (see Current).
    FolderWatch(HWND window, UINT message) : window_(window), message_(message) {}
    /// Stops the watch; what it posted before is left to Current to turn away.
    ~FolderWatch() { Stop(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    /// Watches `folder` (its entries, not the folders beneath) from now on, instead of any folder
    /// watched before; nothing with nullopt. A folder that cannot be opened is not watched.
    void Watch(const std::optional<std::string>& folder);
    /// Whether a message that carries `watch` comes from the watch that runs now.
    bool Current(WPARAM watch) const { return running_ && watch == watch_; }

  private:
    void Stop();

    const HWND window_;
    const UINT message_;
    /// Signalled to end the thread.
    HANDLE stop_ = nullptr;
    std::thread thread_;
    WPARAM watch_ = 0;
    bool running_ = false;
};

}  // namespace varnok::win32
