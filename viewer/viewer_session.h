#pragma once
// The viewer without its window: the search of the chosen folder and its refills, which fill the
// list of found files (viewer/file_list.h), the found file's message, its export, and what is
// remembered between runs. A window (ViewerWindow) shows it and hands the user's actions to it;
// the session itself knows no toolkit.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/contacts/address_book.h"
#include "platform/file_stamp.h"
#include "viewer/file_list.h"
#include "viewer/folder_listing.h"
#include "viewer/folder_search.h"
#include "viewer/interaction.h"
#include "viewer/interface_language.h"
#include "viewer/list_view.h"
#include "viewer/message_export.h"
#include "viewer/message_views.h"
#include "viewer/remembered_state.h"
#include "viewer/text_part.h"
#include "viewer/viewer_window.h"

namespace varnok {

/// How long the session waits after a change notice for more before it looks at the chosen
/// folder: long enough to gather a copy of many files into one refill, short enough to look
/// prompt.
inline constexpr std::chrono::milliseconds kChangeGatheringDelay{200};
/// The longest a look waits while change notices keep coming (a steady copy into the folder),
/// from the first of them: the list follows the copy at least this often.
inline constexpr std::chrono::milliseconds kMaxChangeGatheringWait{1000};

class ViewerSession {
  public:
    /// Serves `window`, which must outlive the session. Reads the state kept from the last run
    /// from `stateFile` (with nullopt nothing is read or kept); a state file that cannot be read,
    /// and one that cannot be written, is reported to `errors`. The search field reads dates as
    /// readers of the window's `language` write them (interop::DateConvention).
    ViewerSession(ViewerWindow& window, std::optional<std::string> stateFile,
                  InterfaceLanguage language, std::ostream& errors = std::cerr);
    /// Stops the search, which ends on its own thread unheard, and clears the busy state.
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    /// What was read from the state file when the session began.
    const RememberedState& Remembered() const { return remembered_; }

    // What the window tells the session.

    /// The user chose `folder` (a full path; nullopt for none) in the window's view of the
    /// folders. A folder below a drive root becomes the current folder, is watched, listed and
    /// searched, from an empty list and empty message fields; its list, once made in the chosen
    /// order, starts at its first row. One that cannot be entered is reported, and the list and
    /// the fields stay as they were.
    void ChooseFolder(const std::optional<std::string>& folder);
    /// The system reported a change in the watched folder. After a burst of these, once
    /// kChangeGatheringDelay has passed without another or kMaxChangeGatheringWait since the
    /// first, the folder is listed on a thread of its own; only a change of its names searches it
    /// again, while the list stays as it is, and then keeps the selected file and the list's
    /// place; the shown message of a file no longer found is taken from the fields. A folder found
    /// gone is reported, and the list and the fields emptied.
    void ChosenFolderChanged();
    /// The selection of the list changed: shows the selected file's message, unless it is the
    /// file shown already, unchanged since. A file that cannot be read empties the fields, and
    /// its failure is reported, once: selected again unchanged, as a list made anew selects it,
    /// it is not reported again until another file has been selected or another folder chosen.
    void ShowSelected();
    /// The user asked for the part of the shown message's text that follows the part shown, when
    /// there is one (MessageFields::moreCharacters).
    void ShowNextTextPart();
    /// The user moved the focus to `control` with Tab or Shift+Tab. Into the list while no row of
    /// it is selected, the first row is selected, so that its message shows and the arrow keys
    /// start from it; a click on the list selects only the row clicked.
    void TabbedTo(Control control);

    /// Opens `path` (from the command line or dropped on the window) as the user would: a folder
    /// is chosen and searched; a file chooses its folder and is selected, and scrolled into view,
    /// once the search lists it; an address book (a name ending in .vcf or .csv) is set as by
    /// SetAddressBook. A path that does not exist or cannot be entered, or an address book that
    /// cannot be read, is reported; then it returns false.
    bool Open(const std::string& path);
    /// Opens `path` when it is given and can be opened, otherwise the folder chosen when the
    /// state was last kept, if it can still be entered, otherwise `home` (the user's home folder);
    /// an address book `path` is set, and the folder opened as without a path.
    void OpenAtStart(const std::optional<std::string>& path,
                     const std::optional<std::string>& home);

    /// The user typed `text` in the search field: the list shows only the found files whose
    /// message matches it (interop::SearchFieldQuery), read on threads of their own, and grows
    /// as they are read; typing again stops that. With no text but white space, the list shows
    /// every found file again. The shown message is taken from the fields once its file is found
    /// not to match.
    void SetSearchText(const std::string& text);
    /// The user chose the list's order: the list, made anew, starts at its first row, the selected
    /// file kept selected. Remembered by KeepState.
    void SetOrder(ListOrder order);
    ListOrder Order() const { return list_.Order(); }

    /// The user chose the address book `path` (vCard or Google's contacts CSV; nullopt for
    /// none): from now on the message fields show the other party with its name ("Иван Петров
    /// (+79167778899)", interop::NamedParty), the shown message at once. Numbers are compared by
    /// the locale's contact rule. A book that cannot be read is reported, and the one before
    /// stays, and then it returns false; the cards it passes over are noted on the error stream.
    /// Remembered, by its full path, by KeepState, and read again as the next session begins.
    bool SetAddressBook(const std::optional<std::string>& path);
    /// The address book's path, when one is set.
    const std::optional<std::string>& AddressBookPath() const { return addressBook_; }
    /// The names of the address book, for every view that shows contacts; none without one.
    const interop::MessageNames& Names() const { return names_; }

    /// The found files the list shows.
    const ListedFiles& Listed() const { return list_.Listed(); }

    /// The view the list is shown in; at the first start Files, later the one last shown.
    ListView View() const { return views_.View(); }
    /// The user chose `view` (the window's switch, its View menu, or a key of kKeyBindings): the
    /// window is told to show it (ViewerWindow::ShowView), and its rows are read. Remembered by
    /// KeepState.
    void SetView(ListView view) { views_.SetView(view); }
    /// The table of messages and the conversations (viewer/message_views.h tells how a window
    /// shows them).
    MessageViews& Views() { return views_; }
    const MessageViews& Views() const { return views_; }
    /// The chosen folder, when it is below a drive root.
    const std::optional<std::string>& ChosenFolder() const { return chosenFolder_; }
    /// The file selected in the list.
    std::optional<std::string> SelectedPath() const { return list_.SelectedPath(); }
    /// Whether the list's menu opens when the user asks for it (a right click on the list, or from
    /// the keyboard): while a file is selected. It acts on that file, wherever the click was.
    bool ListMenuOffered() const { return SelectedPath().has_value(); }
    /// Whether "save as text" is offered: for the selected file when its message is shown.
    bool SaveAsTextOffered() const;
    /// Writes the shown message as text beside its backup file, when that is the selected file.
    /// A file changed since it was shown is read again first, and shown as it is now; a file
    /// gone since is saved as it was shown. A failure is reported.
    void SaveAsText();
    /// The file "show in folder" reveals: the selected file, while it is a regular file.
    std::optional<std::string> FileToReveal() const;

    /// The rows selected in the list changed to `rows` (the window's list selects many, with
    /// Shift and Ctrl clicks and Ctrl+A; none once ListReset has made its rows anew); the message
    /// shown stays the focused row's (ShowSelected).
    void RowsSelected(std::vector<std::size_t> rows);
    /// The rows selected, in the list's order.
    const std::vector<std::size_t>& SelectedRows() const { return selectedRows_; }
    /// Whether "Export…" is offered: while the list shows a file and no export runs.
    bool ExportOffered() const { return Listed().size() > 0 && !export_.Running(); }
    /// The table's rows selected changed to `rows` (MessageViews::SelectMessageRows).
    void MessageRowsSelected(const std::vector<std::size_t>& rows) {
        views_.SelectMessageRows(rows);
    }
    /// The files an export takes, in the list's order: in Files, the selected rows when more
    /// than one is selected; in Messages, the table's selected rows when more than one is
    /// selected; in Conversations, the chosen conversation's messages (oldest first); otherwise
    /// every listed file (the search's result).
    std::vector<std::string> ExportPaths() const;
    /// Exports the files of ExportPaths as `request` says, on a thread of its own, telling
    /// `listener` on the window's thread how it goes. Nothing while ExportOffered is not.
    void Export(ExportRequest request, MessageExport::Listener listener);
    /// Stops the export that runs; it ends with a summary that says so.
    void CancelExport() { export_.Cancel(); }

    /// Keeps the chosen folder, the list's order and view, `tallTreeLayout` and the window's
    /// `placement` for the next run. A failure is reported to the error stream only: it must not
    /// keep the window from closing.
    void KeepState(bool tallTreeLayout, const std::optional<WindowPlacement>& placement) const;

    /// Tells `observe` on the export's thread each time an export has done another message (a
    /// seam for tests, MessageExport::SetProgressObserver).
    void SetExportObserver(std::function<void(std::size_t done)> observe) {
        export_.SetProgressObserver(std::move(observe));
    }
    /// Replaces the file system walk of the searches started from now on (a seam for tests).
    void SetFinder(FolderSearch::Finder finder) { search_.SetFinder(std::move(finder)); }
    /// Replaces how the chosen folder's names are listed from now on (a seam for tests).
    void SetLister(FolderListing::Lister lister) { listing_.SetLister(std::move(lister)); }
    /// Tells `read` of each file the scans started from now on read from the disk, on the scans'
    /// threads (a seam for tests, which count the reads).
    void SetScanReadObserver(std::function<void(const std::string& path)> read) {
        list_.SetScanReadObserver(std::move(read));
    }
    /// Sets how many threads read the found files for the search field and the order by date
    /// (a seam for tests, which take one so that the results come in the list's order).
    void SetScanThreads(unsigned threads) {
        list_.SetScanThreads(threads);
        views_.SetScanThreads(threads);
    }

  private:
    /// A file whose message could not be shown, and its stamp then.
    struct ReadFailure {
        std::string path;
        std::optional<FileStamp> stamp;
    };
    /// The names in a folder, or nothing when it cannot be listed.
    using Listing = std::optional<std::vector<std::filesystem::path::string_type>>;

    void OpenPath(const std::string& path);
    /// Empties the list and lists `folder`, then searches it.
    void Search(const std::string& folder);
    void LookAtChosenFolder();
    void FolderListed(FolderNames& listing);
    void LookedAt(FolderNames& listing);
    /// Searches the listed folder again, now that its names are `names`; the list stays as it is
    /// until the search is done.
    void Refill(Listing names);
    /// Stops every search, scan and sort, and empties the list and the fields.
    void EmptyList();
    void ChosenFolderGone(const std::string& reason);
    void SearchFinished();
    bool Busy() const;
    void UpdateBusy();
    /// Shows the fields of `view_`, and its text's part that begins at byte `textFrom`.
    void ShowFields(std::size_t textFrom = 0);
    void EmptyFields();
    /// Empties the fields when the file they show is not listed.
    void EmptyFieldsUnlessShownIsListed();
    /// The views read numbers without a country code as another region's now.
    void AddressBookRegionChanged();

    ViewerWindow& window_;
    std::ostream& errors_;
    const std::optional<std::string> stateFile_;
    const RememberedState remembered_;

    /// The chosen folder, when it is below a drive root.
    std::optional<std::string> chosenFolder_;
    /// The folder the list shows the search of, and its names when that search began.
    std::optional<std::string> listedFolder_;
    Listing listedFolderNames_;
    /// Counts the change notices; a look waits for the notice it was planned for to be the last.
    unsigned changeNotices_ = 0;
    /// The first notice since the last look, which a look follows within kMaxChangeGatheringWait.
    std::optional<unsigned> firstNotice_;
    /// What the listing that runs is for: the names a search begins with, or a look.
    enum class ListingFor : std::uint8_t { Search, Look };
    ListingFor listingFor_ = ListingFor::Search;
    /// A look was due while a search or a listing ran; it is made once they are done.
    bool lookPending_ = false;
    bool busy_ = false;

    BackupReader reader_;
    /// What the message fields show; it outlives a read, as a later read may keep some fields.
    MessageView view_;
    /// The backup file whose message the fields show, if they show one, and its state.
    std::optional<std::string> shownPath_;
    std::optional<MessageState> shownState_;
    std::optional<FileStamp> shownStamp_;
    /// Where the part of the text shown ends, and how many characters follow it.
    TextPart shownTextPart_;
    /// The address book set, and its names.
    std::optional<std::string> addressBook_;
    interop::MessageNames names_;
    /// The file selected last, when its failure was reported: a list made anew selects it again,
    /// which reports nothing more while the file stays as it was.
    std::optional<ReadFailure> reportedFailure_;

    /// Gone with the session: what it asked to run later is not run then.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    FolderListing listing_;
    FolderSearch search_;
    /// The found files and the rows made of them.
    FileList list_;
    /// The list's views of the rows' messages.
    MessageViews views_;
    /// The rows selected in the list, in its order.
    std::vector<std::size_t> selectedRows_;
    MessageExport export_;
};

}  // namespace varnok
