/*
 * Fills a tree view with drives and folders, listing each folder only when it is first expanded or
 * passed through by Reveal. StartListing marks the item, hands the slow directory search to a
 * worker, and the names come back through the channel to Listed, which adds them to the tree.
 * Reveal does not wait for that: it inserts the folders on its path at once, and Listed later fits
 * the others around them. Each item's lParam holds its state, which keeps a folder from being
 * listed twice.
 */
#include "window/win32/folder_tree.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "platform/windows_system.h"
#include "viewer/worker_threads.h"

namespace varnok::win32 {

namespace {

// An item's lParam: whether its folders have been listed, or are being listed.
constexpr LPARAM kNotListed = 0;
constexpr LPARAM kListed = 1;
constexpr LPARAM kListing = 2;

// Compares ordinally and without regard to case, so a path's "c:" finds the drive shown as "C:".
bool SameName(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

/// The folders in `folder` (a full path), in the user's order of names; none when it cannot be
/// listed.
std::vector<std::wstring> FoldersIn(const std::string& folder) {
    std::wstring pattern = NativePath(folder);
    // A path that already ends in a backslash, as a drive's does, must not get a second one.
    if (!pattern.empty() && pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    // The limit to directories is only a hint that the file system may ignore, so the loop still
    // checks the attributes of each entry.
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchLimitToDirectories,
                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring_view name = entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.emplace_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // Digits sort by value, so "Backup 2" comes before "Backup 10". Listed relies on this order to
    // place the items.
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE | SORT_DIGITSASNUMBERS,
                               a.c_str(), static_cast<int>(a.size()), b.c_str(),
                               static_cast<int>(b.size()), nullptr, nullptr, 0) == CSTR_LESS_THAN;
    });
    return names;
}

}  // namespace

// work_ is taken from channel_, so the class has to declare channel_ first: members are
// initialized in that order.
FolderTree::FolderTree(HWND tree, RunOnWindowThread runOnWindowThread)
    : tree_(tree),
      lister_(FoldersIn),
      channel_(std::make_shared<Channel>(*this, std::move(runOnWindowThread))),
      work_(channel_->StartWork()) {
    std::array<wchar_t, 512> drives{};
    // Returns zero on failure and the size needed when the buffer is too small, so either case
    // leaves the tree without drives.
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(drives.size()), drives.data());
    if (length == 0 || length >= drives.size())
        return;
    // "C:\", "D:\", ... each ending in a null; shown without the backslash.
    for (const wchar_t* drive = drives.data(); *drive; drive += wcslen(drive) + 1)
        Insert(TVI_ROOT, std::wstring(drive, 2), TVI_LAST);
}

// Adds an unlisted item and shows it as expandable. The text is copied first because the structure
// wants a writable pointer.
HTREEITEM FolderTree::Insert(HTREEITEM parent, const std::wstring& name, HTREEITEM after) {
    std::wstring text = name;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = text.data();
    insert.item.lParam = kNotListed;
    // Every folder may have folders in it until it is listed.
    insert.item.cChildren = 1;
    return TreeView_InsertItem(tree_, &insert);
}

FolderTree::~FolderTree() {
    // Closes the channel that workers still running post their names through.
    channel_->Close();
}

void FolderTree::Expanding(const NMTREEVIEWW& change) {
    if (change.action & TVE_EXPAND)
        StartListing(change.itemNew.hItem);
}

// An item that cannot be read counts as listed, so StartListing leaves it alone.
LPARAM FolderTree::StateOf(HTREEITEM item) const {
    TVITEMW request{};
    request.mask = TVIF_PARAM;
    request.hItem = item;
    return TreeView_GetItem(tree_, &request) ? request.lParam : kListed;
}

void FolderTree::StartListing(HTREEITEM item) {
    if (StateOf(item) != kNotListed)
        return;
    TVITEMW listing{};
    listing.mask = TVIF_PARAM;
    listing.hItem = item;
    // Marked before the worker starts, so another expansion or Reveal in the meantime does not
    // start a second listing.
    listing.lParam = kListing;
    TreeView_SetItem(tree_, &listing);
    // The tree never removes an item: the handle still names it when the names come.
    StartWorkerThread(
        [channel = channel_, work = work_, lister = lister_, item, folder = PathOf(item)] {
            Channel::Post(channel, work, [item, names = lister(folder)](FolderTree& tree) {
                tree.Listed(item, names);
            });
        });
}

// Merges the listed names, already sorted, with what the tree holds. If B was revealed and the
// names are A, B, C, then A goes first, B is found and C goes after B.
void FolderTree::Listed(HTREEITEM parent, const std::vector<std::wstring>& names) {
    // A revealed folder is in the tree already, and the names before it go before it.
    HTREEITEM previous = TVI_FIRST;
    for (const std::wstring& name : names) {
        const HTREEITEM held = ChildNamed(parent, name);
        previous = held ? held : Insert(parent, name, previous);
    }
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = parent;
    item.lParam = kListed;
    // Asks the tree and not the names, so a revealed folder missing from the list still counts.
    // With no children the expand button goes away.
    item.cChildren = TreeView_GetChild(tree_, parent) ? 1 : 0;
    TreeView_SetItem(tree_, &item);
    // Expanded before its folders came, it shows them now.
    if (item.cChildren)
        TreeView_Expand(tree_, parent, TVE_EXPAND);
}

std::wstring FolderTree::TextOf(HTREEITEM item) const {
    std::array<wchar_t, MAX_PATH + 1> text{};
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = text.data();
    request.cchTextMax = static_cast<int>(text.size());
    TreeView_GetItem(tree_, &request);
    return text.data();
}

// Builds the path from the item up to its drive, adding a backslash after each name: "Data\"
// becomes "C:\Data\", and the last one is then dropped. "C:\" has just three characters and stays
// whole.
std::string FolderTree::PathOf(HTREEITEM item) const {
    std::wstring path;
    for (; item; item = TreeView_GetParent(tree_, item))
        path = TextOf(item) + L'\\' + path;
    // The drive alone keeps its backslash.
    if (path.size() > 3)
        path.pop_back();
    return Utf8FromWide(path);
}

HTREEITEM FolderTree::ChildNamed(HTREEITEM parent, std::wstring_view name) const {
    // TVI_ROOT is not a real item, so its children are reached from the tree's first top-level
    // item.
    for (HTREEITEM child = parent == TVI_ROOT ? TreeView_GetRoot(tree_)
                                              : TreeView_GetChild(tree_, parent);
         child; child = TreeView_GetNextSibling(tree_, child)) {
        if (SameName(TextOf(child), name))
            return child;
    }
    return nullptr;
}

// Walks the path one name at a time, making the items that are missing, and returns the last one.
// That folder itself is neither listed nor expanded.
HTREEITEM FolderTree::Reveal(const std::string& folder) {
    std::wstring path = WideFromUtf8(folder);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (path.starts_with(L"\\\\?\\"))
        path.erase(0, 4);
    // Takes only paths that start with a drive letter; a network path such as \\server\share gives
    // null.
    if (path.size() < 2 || path[1] != L':' || !iswalpha(path[0]))
        return nullptr;
    HTREEITEM item = TVI_ROOT;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring name = path.substr(start, end - start);
        start = end + 1;
        // Doubled or trailing backslashes give empty names, which are skipped.
        if (name.empty())
            continue;
        // Starts the listing of the parent; its names may arrive after the folder below is already
        // inserted.
        if (item != TVI_ROOT)
            StartListing(item);
        HTREEITEM child = ChildNamed(item, name);
        // A folder not listed yet, made since its parent was listed, or a drive that came since
        // the start.
        if (!child) {
            child = Insert(item, name, TVI_SORT);
            // A parent listed earlier as empty has lost its expand button, and the new child needs
            // it back.
            TVITEMW parent{};
            parent.mask = TVIF_CHILDREN;
            parent.hItem = item;
            parent.cChildren = 1;
            if (item != TVI_ROOT)
                TreeView_SetItem(tree_, &parent);
        }
        // Comes after the insertion, since an item without children has nothing to expand.
        if (item != TVI_ROOT)
            TreeView_Expand(tree_, item, TVE_EXPAND);
        item = child;
    }
    return item == TVI_ROOT ? nullptr : item;
}

}  // namespace varnok::win32
