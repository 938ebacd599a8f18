#pragma once
// The folder tree: a tree view of the drives and their folders, each folder listed when it is
// first expanded.

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <string_view>

namespace varnok::win32 {

class FolderTree {
  public:
    /// Takes over `tree`, an empty tree view, and lists the drives at its roots.
    explicit FolderTree(HWND tree);
    HWND Handle() const { return tree_; }

    /// Lists the folders of an item that is expanded for the first time (TVN_ITEMEXPANDINGW).
    void Expanding(const NMTREEVIEWW& change);
    /// The full path of `item`, as the system names it: "C:\Phone\Backup", "C:\" for a drive.
    std::string PathOf(HTREEITEM item) const;
    /// The item of the full path `folder`, with the folders above it expanded, and listed as
    /// needed; null when `folder` does not begin with a drive letter.
    HTREEITEM Reveal(const std::string& folder);

  private:
    HTREEITEM Insert(HTREEITEM parent, const std::wstring& name, HTREEITEM after);
    void List(HTREEITEM item);
    HTREEITEM ChildNamed(HTREEITEM parent, std::wstring_view name) const;
    std::wstring TextOf(HTREEITEM item) const;

    HWND tree_;
};

}  // namespace varnok::win32
