#pragma once
// What the Windows implementations of platform/ share, and the Windows-only code beside them (the
// backup file search, tests) uses: the UTF-16 form of paths and texts, and the system's errors.
// Included only where the build is for Windows.

#include <string>
#include <string_view>

namespace varnok {

/// UTF-16 for UTF-8 and back. Text that is not valid UTF-8 or UTF-16 (a name with an unpaired
/// surrogate, which NTFS allows) has its faulty units replaced by U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

/// The form of `path` to hand the wide API: made absolute against the current folder with
/// either separator accepted, then given the "\\?\" prefix ("\\server\share" becomes
/// "\\?\UNC\server\share") so that no length limit applies. A path that already has a "\\?\" or
/// "\\.\" prefix, or that the system resolves to a device ("NUL", "COM1"), is kept as the system
/// resolves it, so that opening it reaches the device and the caller can refuse it. Empty for an
/// empty path.
std::wstring NativePath(const std::string& path);

/// The form of the folder `path` to make the current folder: NativePath(path) without the "\\?\"
/// prefix where the system takes that as it stands, so that the current folder is spelled as
/// usual; with it where the system would change the path (a name that ends in dots or spaces) or
/// it is too long to be taken without.
std::wstring CurrentFolderForm(const std::string& path);

/// Whether a file call that just failed should be made again, after a short wait: when it failed
/// because the file is held for a moment (a sharing violation; with `renaming`, also the access
/// denied that a rename over a file being replaced gives), and it has been tried fewer than
/// twenty times, a millisecond or more apart. Another thread of this program may hold the file that
/// long (varnok-cli works on every core, and a file may be named twice), as may a virus scanner
/// or an indexer. `attempt` counts from 0; GetLastError keeps the failure's code.
bool ShouldRetryHeldFile(int attempt, bool renaming = false);

/// The system's text for a Windows error code, in UTF-8, without the final period and line end.
std::string WindowsErrorText(unsigned long code);

/// A FileError for the Windows error `code`, in the system's words.
[[noreturn]] void ThrowWindowsError(const std::string& action, const std::string& path,
                                    unsigned long code);

/// A FileError for the calling thread's last Windows error (GetLastError).
[[noreturn]] void ThrowLastWindowsError(const std::string& action, const std::string& path);

}  // namespace varnok
