// The backup file search on Windows: drive-letter and UNC paths, listed with FindFirstFileExW
// through the "\\?\" form, so that names in any script and folders deeper than 260 characters
// are searched like any other. Found paths are reported in UTF-8, beginning with the folder as
// given. Junctions and directory links carry the directory attribute together with the
// reparse-point attribute; they are followed under the same rule as links elsewhere, telling
// folders apart by volume serial number and file index. The searching thread reads every folder
// itself, handing out each find as it meets it.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/native_path.h"
#include "platform/owned_file.h"
#include "platform/windows_system.h"
#include "search/find_backup_files.h"
#include "search/search_names.h"

namespace varnok {
namespace {

using search_detail::FolderId;
using search_detail::FolderIdSet;
using search_detail::IsDotOrDotDot;
using search_detail::NameEndsWithSuffix;

constexpr char kSeparator = '\\';

class FindHandle {
  public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(FindHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (IsOpen())
            ::FindClose(handle_);
    }
    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

enum class FolderLookup { Read, Missing, Failed };

// Reads the identity of the folder at `native` and, when `final_path` is given, the path it
// resolves to with all links undone.
FolderLookup ReadFolderId(const std::wstring& native, FolderId& id, std::wstring* final_path) {
    const OwnedFile file(
        ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsOpen()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? FolderLookup::Missing
                   : FolderLookup::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    bool read = ::GetFileInformationByHandle(file.Get(), &information) != 0;
    if (read) {
        id = {information.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                  information.nFileIndexLow};
    }
    if (read && final_path) {
        final_path->resize(MAX_PATH);
        DWORD length = ::GetFinalPathNameByHandleW(file.Get(), final_path->data(),
                                                   static_cast<DWORD>(final_path->size()), 0);
        if (length >= final_path->size()) {
            final_path->resize(length);
            length = ::GetFinalPathNameByHandleW(file.Get(), final_path->data(), length, 0);
        }
        read = length != 0 && length < final_path->size();
        final_path->resize(read ? length : 0);
    }
    return read ? FolderLookup::Read : FolderLookup::Failed;
}

bool IsSameOrBeneath(const std::wstring& path, const std::wstring& folder) {
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

class Walk {
  public:
    Walk(const std::string& suffix, FoundFileReceiver& found, SearchProgress* progress,
         UnlistableFolderReport* unlistable, FolderListingHook* hook)
        : suffix_(suffix),
          found_(found),
          progress_(progress),
          unlistable_(unlistable),
          hook_(hook) {}

    // Searches `folder`; returns where the part beneath it begins in each path found.
    std::size_t Run(const std::string& folder) {
        if (folder.empty()) {
            Report(folder, ERROR_PATH_NOT_FOUND);
            return 0;
        }
        path_ = JoinPath(folder, "");
        const std::size_t beneath_at = FoundPathsBeneathAt(folder);
        native_ = NativePath(folder);
        if (native_.back() != L'\\')
            native_ += L'\\';
        FolderId id;
        std::wstring final_path;
        if (ReadFolderId(native_, id, &final_path) != FolderLookup::Read) {
            Report(FolderPath(), ::GetLastError());
            return beneath_at;
        }
        roots_.insert(id);
        root_paths_.push_back(final_path);

        // A loop over a stack of open listings rather than recursion, so that no depth of tree
        // (paths reach 32,767 characters) exhausts the thread's stack.
        bool have_entry = Open();
        while (!levels_.empty()) {
            const Level& level = levels_.back();
            if (!have_entry && !::FindNextFileW(level.find.Get(), &entry_)) {
                // A listing that fails part way, say because its folder was removed, ends there.
                if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES) {
                    path_.resize(level.path_length);
                    Report(FolderPath(), error);
                }
                levels_.pop_back();
                continue;
            }
            have_entry = false;
            if (progress_ && !progress_->OnEntry())
                return beneath_at;
            const wchar_t* name = entry_.cFileName;
            if (IsDotOrDotDot(name))
                continue;
            name_ = Utf8FromWide(name);
            if (!(entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                ListIfMatching(level.path_length);
                continue;
            }
            path_.resize(level.path_length);
            path_.append(name_).push_back(kSeparator);
            native_.resize(level.native_length);
            native_.append(name).push_back(L'\\');
            switch (ShouldEnter((entry_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
                case Decision::Enter:
                    have_entry = Open();
                    break;
                case Decision::ListByName:
                    ListIfMatching(level.path_length);
                    break;
                case Decision::Pass:
                    break;
            }
        }
        return beneath_at;
    }

  private:
    // One folder being listed: its listing and the lengths of its path, with the separator, in
    // path_ and native_.
    struct Level {
        FindHandle find;
        std::size_t path_length;
        std::size_t native_length;
    };

    // Starts listing the folder at path_ and native_, whose first entry then is in entry_. False
    // when the folder cannot be listed: it contributes nothing.
    bool Open() {
        const std::size_t native_length = native_.size();
        native_ += L'*';
        HANDLE opened = INVALID_HANDLE_VALUE;
        DWORD error = ERROR_SUCCESS;
        const auto read = [&] {
            opened = ::FindFirstFileExW(native_.c_str(), FindExInfoBasic, &entry_,
                                        FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
            if (opened == INVALID_HANDLE_VALUE)
                error = ::GetLastError();
        };
        if (hook_)
            hook_->AroundListing(FolderPath(), read);
        else
            read();
        FindHandle find(opened);
        native_.resize(native_length);
        if (!find.IsOpen()) {
            Report(FolderPath(), error);
            return false;
        }
        levels_.push_back({std::move(find), path_.size(), native_length});
        return true;
    }

    // The folder at path_, spelled as the paths found beneath it, without its last separator.
    std::string FolderPath() const { return path_.substr(0, path_.size() - 1); }

    void Report(const std::string& folder, DWORD error) const {
        if (unlistable_)
            unlistable_->OnUnlistableFolder(folder, WindowsErrorText(error));
    }

    void ListIfMatching(std::size_t folder_length) {
        if (!NameEndsWithSuffix(name_.data(), name_.size(), suffix_))
            return;
        std::string found;
        found.reserve(folder_length + name_.size());
        found.append(path_, 0, folder_length).append(name_);
        found_.OnFound(std::move(found));
    }

    enum class Decision { Enter, ListByName, Pass };

    // The rule of the other platforms: every folder entered is a root (the searched folder or a
    // followed link's target) or lies beneath one through plain folders, so a link is followed
    // only when its target lies beneath no root, and a plain folder that is a root was entered.
    // A link to a folder above the searched one is not followed either: it would search
    // everything beside the searched folder. A link whose target is missing is no folder, so it
    // is listed by its own name, as elsewhere.
    Decision ShouldEnter(bool through_link) {
        FolderId id;
        if (!through_link) {
            const bool entered = roots_.size() > 1 &&
                                 ReadFolderId(native_, id, nullptr) == FolderLookup::Read &&
                                 roots_.contains(id);
            return entered ? Decision::Pass : Decision::Enter;
        }
        std::wstring final_path;
        const FolderLookup lookup = ReadFolderId(native_, id, &final_path);
        if (lookup == FolderLookup::Missing)
            return Decision::ListByName;
        if (lookup == FolderLookup::Failed || roots_.contains(id) ||
            IsSameOrBeneath(root_paths_.front(), final_path)) {
            return Decision::Pass;
        }
        for (const std::wstring& root : root_paths_) {
            if (IsSameOrBeneath(final_path, root))
                return Decision::Pass;
        }
        roots_.insert(id);
        root_paths_.push_back(std::move(final_path));
        return Decision::Enter;
    }

    const std::string& suffix_;
    FoundFileReceiver& found_;
    SearchProgress* progress_;
    UnlistableFolderReport* unlistable_;
    FolderListingHook* hook_;
    FolderIdSet roots_;
    std::vector<std::wstring> root_paths_;  // the searched folder's first
    std::string path_;                      // UTF-8, beginning with the folder as given
    std::wstring native_;                   // the same path in the form the wide API takes
    std::string name_;                      // the entry's name in UTF-8
    std::vector<Level> levels_;             // the deepest last
    WIN32_FIND_DATAW entry_;                // the entry being looked at
};

}  // namespace

std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            FoundFileReceiver& found, SearchProgress* progress,
                            UnlistableFolderReport* unlistable, const SearchSettings& settings) {
    return Walk(suffix, found, progress, unlistable, settings.listingHook).Run(folder);
}

}  // namespace varnok
