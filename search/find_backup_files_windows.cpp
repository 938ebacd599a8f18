// The backup file search on Windows: drive-letter paths with backslashes, listed with
// FindFirstFileEx. Junctions and directory links carry the directory attribute together with the
// reparse-point attribute; they are followed under the same rule as links elsewhere, telling
// folders apart by volume serial number and file index.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// Reads the folder's identity and, when `final_path` is given, the path it resolves to with all
// links undone. False when the folder cannot be opened.
bool ReadFolderId(const std::string& path, FolderId& id, std::string* final_path) {
    const HANDLE file =
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    bool read = ::GetFileInformationByHandle(file, &information) != 0;
    if (read) {
        id = {information.dwVolumeSerialNumber,
              (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) |
                  information.nFileIndexLow};
    }
    if (read && final_path) {
        final_path->resize(MAX_PATH);
        DWORD length = ::GetFinalPathNameByHandleA(file, final_path->data(),
                                                   static_cast<DWORD>(final_path->size()), 0);
        if (length >= final_path->size()) {
            final_path->resize(length);
            length = ::GetFinalPathNameByHandleA(file, final_path->data(), length, 0);
        }
        read = length != 0 && length < final_path->size();
        final_path->resize(read ? length : 0);
    }
    ::CloseHandle(file);
    return read;
}

bool IsSameOrBeneath(const std::string& path, const std::string& folder) {
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == kSeparator ||
           path[folder.size()] == kSeparator;
}

class Walk {
  public:
    Walk(const std::string& suffix, std::vector<std::string>& list, SearchProgress* progress)
        : suffix_(suffix), list_(list), progress_(progress) {}

    void Run(const std::string& folder) {
        if (folder.empty())
            return;
        path_ = folder;
        if (path_.back() != kSeparator)
            path_ += kSeparator;
        FolderId id;
        std::string final_path;
        if (!ReadFolderId(path_, id, &final_path))
            return;
        roots_.insert(id);
        root_paths_.push_back(final_path);
        Search(path_.size());
    }

  private:
    // Lists the folder whose path, with its separator, is the first `folder_length` characters
    // of path_. Returns false once the search is told to stop.
    bool Search(std::size_t folder_length) {
        path_.resize(folder_length);
        path_ += "*.*";
        WIN32_FIND_DATAA entry;
        const FindHandle find(::FindFirstFileExA(path_.c_str(), FindExInfoBasic, &entry,
                                                 FindExSearchNameMatch, nullptr,
                                                 FIND_FIRST_EX_LARGE_FETCH));
        if (!find.IsOpen())
            return true;
        do {
            if (progress_ && !progress_->OnEntry())
                return false;
            const char* name = entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (IsDotOrDotDot(name))
                    continue;
                path_.resize(folder_length);
                path_.append(name).push_back(kSeparator);
                const bool through_link =
                    (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
                if (ShouldEnter(through_link) && !Search(path_.size()))
                    return false;
            } else {
                const std::size_t length = std::strlen(name);
                if (NameEndsWithSuffix(name, length, suffix_)) {
                    std::string found;
                    found.reserve(folder_length + length);
                    found.append(path_, 0, folder_length).append(name, length);
                    list_.push_back(std::move(found));
                }
            }
        } while (::FindNextFileA(find.Get(), &entry));
        return true;
    }

    // The rule of the other platforms: every folder entered is a root (the searched folder or a
    // followed link's target) or lies beneath one through plain folders, so a link is followed
    // only when its target lies beneath no root, and a plain folder that is a root was entered.
    bool ShouldEnter(bool through_link) {
        FolderId id;
        if (!through_link)
            return roots_.size() == 1 || !ReadFolderId(path_, id, nullptr) || !roots_.contains(id);
        std::string final_path;
        if (!ReadFolderId(path_, id, &final_path) || roots_.contains(id))
            return false;
        for (const std::string& root : root_paths_) {
            if (IsSameOrBeneath(final_path, root))
                return false;
        }
        roots_.insert(id);
        root_paths_.push_back(std::move(final_path));
        return true;
    }

    const std::string& suffix_;
    std::vector<std::string>& list_;
    SearchProgress* progress_;
    FolderIdSet roots_;
    std::vector<std::string> root_paths_;
    std::string path_;
};

}  // namespace

std::size_t FindBackupFiles(const std::string& folder, const std::string& suffix,
                            std::vector<std::string>& list, SearchProgress* progress,
                            UnlistableFolderReport*) {
    Walk(suffix, list, progress).Run(folder);
    return search_detail::RelativePathStart(folder, kSeparator);
}

}  // namespace varnok
