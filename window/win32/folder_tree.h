#pragma once
// The folder tree: a tree view of the drives and their folders, each folder listed when it is
// first expanded or revealed. A folder is listed on a thread of its own, as a network folder may
// keep the listing for long, and its folders come into the tree on the window's thread after.

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/owner_channel.h"

namespace varnok::win32 {

class FolderTree {
  public:
    /// The folders in a folder (a full path), in the order the tree shows them; none when it
    /// cannot be listed. Called on the listings' threads.
    using Lister = std::function<std::vector<std::wstring>(const std::string& folder)>;
    using RunOnWindowThread = OwnerChannel<FolderTree>::RunOnOwnerThread;

    /// Takes over `tree`, an empty tree view, and lists the drives at its roots. The listings
    /// hand their folders to the window's thread through `runOnWindowThread`.
    FolderTree(HWND tree, RunOnWindowThread runOnWindowThread);
    /// Listings still running end on their own threads unheard.
    ~FolderTree();
    FolderTree(const FolderTree&) = delete;
    FolderTree& operator=(const FolderTree&) = delete;
    HWND Handle() const { return tree_; }

    /// Starts the listing of an item that is expanded for the first time (TVN_ITEMEXPANDINGW).
    void Expanding(const NMTREEVIEWW& change);
    /// The full path of `item`, as the system names it: "C:\Phone\Backup", "C:\" for a drive.
    std::string PathOf(HTREEITEM item) const;
    /// The item of the full path `folder`, at once, with the folders above it expanded; each of
    /// them not listed yet is listed, and its other folders join it later. Null when `folder`
    /// does not begin with a drive letter.
    HTREEITEM Reveal(const std::string& folder);

    /// Replaces how the folders are listed from now on (a seam for tests).
    void SetLister(Lister lister) { lister_ = std::move(lister); }

  private:
    using Channel = OwnerChannel<FolderTree>;

    HTREEITEM Insert(HTREEITEM parent, const std::wstring& name, HTREEITEM after);
    /// Starts listing `item` unless it has been listed, or its listing runs.
    void StartListing(HTREEITEM item);
    /// Puts the folders `names` of `item`, in their order, among those it holds already.
    void Listed(HTREEITEM item, const std::vector<std::wstring>& names);
    LPARAM StateOf(HTREEITEM item) const;
    HTREEITEM ChildNamed(HTREEITEM parent, std::wstring_view name) const;
    std::wstring TextOf(HTREEITEM item) const;

    HWND tree_;
    Lister lister_;
    std::shared_ptr<Channel> channel_;
    /// The listings' one work, which the channel delivers until the tree goes.
    unsigned work_;
};

}  // namespace varnok::win32
