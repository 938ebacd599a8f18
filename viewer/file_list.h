#pragma once
// The list of found files: what the folder search found, in the chosen order, narrowed by the
// search field, read for both on threads of its own, and where the list stands while it is made
// anew. The session tells it what the search finds; it shows its rows through the window.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interop/matching/contact_identity.h"
#include "interop/matching/search_field_query.h"
#include "platform/processors.h"
#include "viewer/interface_language.h"
#include "viewer/list_order.h"
#include "viewer/message_scan.h"
#include "viewer/viewer_window.h"

namespace varnok {

/// The rows of the list: the found files in the chosen order, only those whose message matches
/// the search field while it holds text.
class ListedFiles {
  public:
    std::size_t size() const { return rows_.size(); }
    const std::string& operator[](std::size_t row) const { return (*found_)[rows_[row]]; }
    /// The index of the file of `row` in Files().
    std::size_t FileOf(std::size_t row) const { return rows_[row]; }
    /// Every file found, in the order found; it grows while the folder search runs, and stays as
    /// it is once it is done. A new search or refill gives another list.
    std::shared_ptr<const std::vector<std::string>> Files() const { return found_; }

  private:
    friend class FileList;
    /// Every file found, in the order found. A new search makes a new list, so that the sorts and
    /// scans of the one before may read theirs to their end.
    std::shared_ptr<std::vector<std::string>> found_ = std::make_shared<std::vector<std::string>>();
    /// The index in `found_` of each row.
    std::vector<std::size_t> rows_;
};

/// Makes the rows (ListedFiles) from the found files, the order and the search field, and keeps
/// the selected file and the top row where they stay listed as the rows are made anew. Every
/// call comes on the window's thread.
class FileList {
  public:
    /// What the list tells its owner.
    struct Hooks {
        /// A scan or sort started or ended (Working).
        std::function<void()> workChanged;
        /// The rows were made anew: a file shown before may be listed no more.
        std::function<void()> rowsRemade;
        /// The file `path` was found not to match the search field: it is not listed.
        std::function<void(const std::string& path)> notMatching;
        /// The rows changed: made anew or appended to (the window was told ListReset or
        /// RowsAppended).
        std::function<void()> rowsChanged;
    };

    /// Shows its rows in `window`, which must outlive the list, in `order` until SetOrder. The
    /// search field reads dates as readers of the window's `language` write them.
    FileList(ViewerWindow& window, ListOrder order, InterfaceLanguage language, Hooks hooks);
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    const ListedFiles& Listed() const { return listed_; }
    /// How the list tells contacts apart: the search field and the address book compare numbers
    /// by it.
    const interop::ContactIdentity& Contacts() const { return contacts_; }
    /// Numbers written without their country code are read as numbers of `region` from now on
    /// (the views settle it from the messages read); a search field text typed later compares
    /// by it.
    void SetContactRegion(const std::string& region) {
        contacts_ = interop::ContactIdentity(region);
    }
    ListOrder Order() const { return order_; }
    /// The file selected in the window's list.
    std::optional<std::string> SelectedPath() const;
    /// Whether a scan or a sort for the list runs.
    bool Working() const { return scan_.Running() || sort_.Running(); }

    // What the session tells of the folder search.

    /// Stops every scan and sort, and empties the list.
    void Empty();
    /// Forgets what the scans read of the found files (another folder's, or a folder gone).
    void ForgetReadMessages();
    /// The search that starts now refills the list: the rows stay as they are until it is done.
    void StartRefill();
    /// The search found `paths`.
    void Found(std::vector<std::string>& paths);
    /// The search is done: the list is made in its order, or takes the refill's finds.
    void SearchFinished();
    /// The found files may have been written over in place: what the search field and the order
    /// by date made of them is made anew, from their messages read again where they changed.
    void ReadAgain();
    /// Shows how far the search field narrows the list, while it holds text.
    void ShowMatchCount(bool complete) const;

    // What the user asks, through the session.

    /// The list shows only the found files whose message matches `text`
    /// (interop::SearchFieldQuery); with no text but white space, every found file. While
    /// `searchRuns`, what was found so far is listed, or waits for the search's end to be matched.
    void SetSearchText(const std::string& text, bool searchRuns);
    /// The list, made anew in `order`, starts at its first row, the selected file kept selected;
    /// while `searchRuns`, once the search is done.
    void SetOrder(ListOrder order, bool searchRuns);
    /// Selects `path`, and scrolls it into view, when it is listed, now or as the search lists it.
    void SelectWhenListed(const std::string& path);
    /// The search field's text, with the white space around it taken off.
    const std::string& SearchText() const { return searchText_; }
    /// What the scans read of the found files, shared with other readers of them.
    std::shared_ptr<MessageCache> ScanCache();

    /// Forgets the place the list was to be restored to, and the file to select.
    void ForgetPlace() { placeToRestore_.reset(); }

    /// Tells `read` of each file the scans started from now on read from the disk, on the scans'
    /// threads (a seam for tests, which count the reads).
    void SetScanReadObserver(std::function<void(const std::string& path)> read) {
        scan_.SetReadObserver(std::move(read));
    }
    /// Sets how many threads read the found files for the search field and the order by date
    /// (a seam for tests, which take one so that the results come in the list's order).
    void SetScanThreads(unsigned threads) { scanThreads_ = threads; }

  private:
    /// Where the list stood before it was refilled, or the file to select once it is listed.
    struct ListPlace {
        std::optional<std::string> selected;
        std::optional<std::string> top;
        std::optional<int> topRow;  // the row of `top`, once it is listed
        /// The list is made anew in another order or for another folder: it starts at its first
        /// row, with no `top`, and the selected file is scrolled into view from there.
        bool fromFirstRow = false;
    };

    /// Tells the window and the owner that the rows were made anew, or `count` rows appended.
    void RowsReset();
    void RowsAppended(std::size_t count);
    /// Takes the refill's finds as the found files, the rows of files still found kept.
    void AdoptRefill();
    /// Makes the list anew from the found files, the order and the search field, keeping the
    /// selected file and the top row where they stay listed; sorts and reads what that needs.
    /// With `keepRows`, the rows stay as they are until the new ones are all known.
    void Relist(bool keepRows = false);
    /// Keeps the place of the list as it stands, or as it was to be restored, to restore it.
    void KeepPlace();
    /// The list, when it is next made anew, starts at its first row; the selected file stays so.
    void StartAtFirstRow();
    /// Lists `ordered` (every found file, in the list's order), or the files of it that match the
    /// search field as they are read.
    void ListInOrder(std::vector<std::size_t> ordered);
    std::vector<std::size_t> EveryFoundFile() const;
    bool EveryDateRead() const;
    void StartScan(std::vector<std::size_t> files,
                   std::shared_ptr<const interop::SearchFieldQuery> query);
    void Scanned(std::vector<ScannedFile>& batch);
    void ScanFinished();
    ListPlace CurrentPlace() const;
    /// Selects and scrolls to the rows `placeToRestore_` asks for among rows `first` onwards.
    void RestorePlace(std::size_t first);

    ViewerWindow& window_;
    Hooks hooks_;
    ListedFiles listed_;
    /// What the search that refills the list has found so far, while one runs.
    std::shared_ptr<std::vector<std::string>> refillFound_;
    /// The date of each found file (kDateNotRead until a scan has read it).
    std::vector<std::int64_t> dates_;
    ListOrder order_;
    /// The search field's text with the white space around it taken off, and what it matches.
    std::string searchText_;
    std::shared_ptr<const interop::SearchFieldQuery> query_;
    // The locale's region until the views have read the backup's numbers.
    interop::ContactIdentity contacts_{interop::ChooseRegion(std::nullopt, {}).region};
    interop::DateConvention dateConvention_;

    /// The files the scan that runs reads (indices into the found files) in the list's order,
    /// what it learned of each so far, and how far the list has been filled from them.
    enum class ScanStatus : std::uint8_t { Pending, Matches, DoesNotMatch };
    std::vector<std::size_t> scanFiles_;
    /// What the scans read of the found files, for the next scans; made by the first scan.
    std::shared_ptr<MessageCache> scanCache_;
    std::vector<ScanStatus> scanStatus_;
    std::size_t scanListedUpTo_ = 0;
    /// The list waits for the scan's dates to be sorted by date.
    bool sortWhenScanned_ = false;
    /// The rows stay as they are until the scan is done, then show what it matched.
    bool keepRowsUntilScanned_ = false;
    /// A scan opens and decodes many files, as varnok-cli's pools do.
    unsigned scanThreads_ = FileThreads();
    std::optional<ListPlace> placeToRestore_;

    MessageScan scan_;
    BackgroundSort sort_;
};

}  // namespace varnok
