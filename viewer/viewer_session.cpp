#include "viewer/viewer_session.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "format/ansi_text.h"
#include "format/text_export.h"
#include "platform/current_folder.h"
#include "platform/drive_root.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "viewer/list_order.h"

namespace varnok {

namespace {

/// `text` with each line break a phone stores (CR LF, LF or CR) as one "\n".
std::string WithNewlines(std::string text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            lines += text[i];
            continue;
        }
        lines += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return lines;
}

/// What the session's workers hand their results to: the window's thread, at once.
std::function<void(std::function<void()>)> RunOnWindowThread(ViewerWindow& window) {
    return [&window](std::function<void()> task) {
        window.RunOnWindowThread(std::move(task), std::chrono::milliseconds(0));
    };
}

}  // namespace

std::string Failure::Text() const {
    if (path.empty())
        return action.empty() ? reason : action + ": " + reason;
    return action + " \"" + path + "\": " + reason;
}

ViewerSession::ViewerSession(ViewerWindow& window, std::optional<std::string> stateFile,
                             std::ostream& errors)
    : window_(window),
      errors_(errors),
      stateFile_(std::move(stateFile)),
      remembered_(stateFile_ ? ReadRememberedState(*stateFile_, errors) : RememberedState{}),
      order_(remembered_.order),
      listing_(RunOnWindowThread(window), [this](FolderNames& listing) { FolderListed(listing); }),
      search_(
          RunOnWindowThread(window), [this](std::vector<std::string>& paths) { ListFound(paths); },
          [this] { SearchFinished(); }),
      scan_(
          RunOnWindowThread(window), [this](std::vector<ScannedFile>& batch) { Scanned(batch); },
          [this] { ScanFinished(); }),
      sort_(RunOnWindowThread(window),
            [this](std::vector<std::size_t>& rows) { ListInOrder(std::move(rows)); }) {}

ViewerSession::~ViewerSession() {
    if (busy_)
        window_.SetBusy(false);
}

template <typename Action>
bool ViewerSession::Reported(Action&& action) {
    try {
        std::forward<Action>(action)();
        return true;
    } catch (const FileError& error) {
        window_.ReportError({error.Action(), error.Path(), error.Reason()});
    } catch (const std::exception& error) {
        window_.ReportError({"", "", error.what()});
    }
    return false;
}

void ViewerSession::ChooseFolder(const std::optional<std::string>& folder) {
    // A look planned at the folder chosen before is not taken, and the watch follows the choice,
    // also when the new folder cannot be entered.
    ++changeNotices_;
    firstNotice_.reset();
    lookPending_ = false;
    listing_.Stop();
    placeToRestore_.reset();
    window_.WatchFolder(std::nullopt);
    chosenFolder_ = folder && LiesBelowDriveRoot(*folder) ? folder : std::nullopt;
    window_.ShowTitle(WindowTitle(chosenFolder_));
    if (chosenFolder_) {
        Reported([this] {
            const std::string chosen = *chosenFolder_;
            EnterFolder(chosen);
            // Watched before it is listed, so that no change after the listing goes unseen.
            window_.WatchFolder(chosen);
            Search(chosen);
        });
    }
    UpdateBusy();
}

void ViewerSession::Search(const std::string& folder) {
    // What was read of another folder's files is of no use any more.
    if (folder != listedFolder_)
        scanCache_.reset();
    listedFolder_ = folder;
    listedFolderNames_.reset();
    EmptyList();
    // Listed before it is searched, so that no change after the listing goes unseen; on a thread
    // of its own, as the search is, since a network folder may not answer.
    listingFor_ = ListingFor::Search;
    listing_.Start(folder);
    if (query_)
        ShowMatchCount(false);
    UpdateBusy();
}

void ViewerSession::ChosenFolderChanged() {
    const unsigned notice = ++changeNotices_;
    const std::weak_ptr<const bool> alive = alive_;
    window_.RunOnWindowThread(
        [this, alive, notice] {
            if (!alive.expired() && notice == changeNotices_)
                LookAtChosenFolder();
        },
        kChangeGatheringDelay);
    // Notices that keep coming put the look off only so long.
    if (!firstNotice_) {
        firstNotice_ = notice;
        window_.RunOnWindowThread(
            [this, alive, notice] {
                if (!alive.expired() && firstNotice_ == notice)
                    LookAtChosenFolder();
            },
            kMaxChangeGatheringWait);
    }
}

void ViewerSession::LookAtChosenFolder() {
    // This look answers every notice so far.
    ++changeNotices_;
    firstNotice_.reset();
    if (!listedFolder_)
        return;
    // One listing at a time, and no look while a search runs: its finds may hold the change.
    if (listing_.Running() || search_.Running()) {
        lookPending_ = true;
        return;
    }
    lookPending_ = false;
    listingFor_ = ListingFor::Look;
    Reported([this] { listing_.Start(*listedFolder_); });
}

void ViewerSession::FolderListed(FolderNames& listing) {
    if (listingFor_ == ListingFor::Look) {
        LookedAt(listing);
    } else {
        listedFolderNames_ = std::move(listing.names);
        Reported([this] { search_.Start(*listedFolder_); });
    }
    UpdateBusy();
    if (lookPending_)
        LookAtChosenFolder();
}

void ViewerSession::LookedAt(FolderNames& listing) {
    if (listing.gone) {
        ChosenFolderGone(listing.reason);
        return;
    }
    // The system reports changes of a file's attributes too, and a folder that can no longer
    // be read says nothing of its entries: only a change of names searches again.
    const bool refill = listing.names && listing.names != listedFolderNames_;
    if (refill) {
        Refill(std::move(listing.names));
    } else if (query_ || order_ == ListOrder::ByDate) {
        // A file may have been written over in place: what the search field and the order by
        // date made of it is made anew, from its message read again if it changed.
        std::fill(dates_.begin(), dates_.end(), kDateNotRead);
        Relist(true);
    }
    window_.ChosenFolderLookedAt(refill);
}

void ViewerSession::Refill(Listing names) {
    listedFolderNames_ = std::move(names);
    refillFound_ = std::make_shared<std::vector<std::string>>();
    Reported([this] { search_.Start(*listedFolder_); });
    UpdateBusy();
}

void ViewerSession::AdoptRefill() {
    std::shared_ptr<std::vector<std::string>> found = std::move(refillFound_);
    std::unordered_map<std::string_view, std::size_t> where;
    where.reserve(found->size());
    for (std::size_t file = 0; file < found->size(); ++file)
        where.emplace((*found)[file], file);
    // What was read of the files gone is of no use any more.
    if (scanCache_) {
        for (const std::string& path : *listed_.found_) {
            if (!where.contains(path))
                scanCache_->Forget(path);
        }
    }
    std::vector<std::size_t> rows;
    rows.reserve(listed_.size());
    for (std::size_t row = 0; row < listed_.size(); ++row) {
        if (const auto file = where.find(listed_[row]); file != where.end())
            rows.push_back(file->second);
    }
    const bool rowsGone = rows.size() != listed_.size();
    if (rowsGone)
        KeepPlace();
    listed_.found_ = std::move(found);
    listed_.rows_ = std::move(rows);
    dates_.assign(listed_.found_->size(), kDateNotRead);
    if (rowsGone) {
        window_.ListReset();
        RestorePlace(0);
        EmptyFieldsUnlessShownIsListed();
    }
}

void ViewerSession::EmptyList() {
    search_.Stop();
    scan_.Stop();
    sort_.Stop();
    sortWhenScanned_ = false;
    keepRowsUntilScanned_ = false;
    refillFound_.reset();
    listed_.found_ = std::make_shared<std::vector<std::string>>();
    listed_.rows_.clear();
    dates_.clear();
    window_.ListReset();
    // The shown message's file is listed no more; one whose failure was reported is reported
    // again when the user picks it in the next list.
    reportedFailure_.reset();
    if (shownPath_)
        EmptyFields();
}

void ViewerSession::ChosenFolderGone(const std::string& reason) {
    const std::string folder = *listedFolder_;
    ++changeNotices_;
    firstNotice_.reset();
    lookPending_ = false;
    window_.WatchFolder(std::nullopt);
    placeToRestore_.reset();
    listedFolder_.reset();
    listedFolderNames_.reset();
    scanCache_.reset();
    EmptyList();
    if (query_)
        ShowMatchCount(true);
    UpdateBusy();
    window_.ChosenFolderLookedAt(true);
    // Last: the window's answer to the report may take the user's next choice.
    window_.ReportError({"cannot read", folder, reason});
}

void ViewerSession::ListFound(std::vector<std::string>& paths) {
    if (refillFound_) {
        // The list stays as it is until the refill is done.
        refillFound_->insert(refillFound_->end(), std::make_move_iterator(paths.begin()),
                             std::make_move_iterator(paths.end()));
        return;
    }
    std::vector<std::string>& found = *listed_.found_;
    const std::size_t first = found.size();
    found.insert(found.end(), std::make_move_iterator(paths.begin()),
                 std::make_move_iterator(paths.end()));
    dates_.resize(found.size(), kDateNotRead);
    if (query_) {
        // Matched once the search is done, in the list's order.
        ShowMatchCount(false);
        return;
    }
    // In the order found meanwhile; another order is made once the search is done.
    const std::size_t firstRow = listed_.rows_.size();
    for (std::size_t file = first; file < found.size(); ++file)
        listed_.rows_.push_back(file);
    window_.RowsAppended(found.size() - first);
    RestorePlace(firstRow);
}

void ViewerSession::SearchFinished() {
    if (refillFound_) {
        AdoptRefill();
        Relist(true);
    } else if (query_ || order_ != ListOrder::AsFound) {
        // The folder's first list in its order.
        StartAtFirstRow();
        Relist();
    } else {
        if (placeToRestore_) {
            RestorePlace(listed_.size());
            placeToRestore_.reset();
        }
        UpdateBusy();
    }
    if (lookPending_)
        LookAtChosenFolder();
}

void ViewerSession::SetSearchText(const std::string& text) {
    const std::string trimmed(interop::SearchFieldText(text));
    if (trimmed == searchText_)
        return;
    searchText_ = trimmed;
    query_ = trimmed.empty()
                 ? nullptr
                 : std::make_shared<const interop::SearchFieldQuery>(trimmed, contacts_);
    if (!query_)
        window_.ShowMatchCount(std::nullopt);
    if (!search_.Running()) {
        Relist();
        return;
    }
    // The search goes on; what it found so far is listed, or waits for it to end to be matched.
    scan_.Stop();
    keepRowsUntilScanned_ = false;
    listed_.rows_.clear();
    if (!query_)
        listed_.rows_ = EveryFoundFile();
    window_.ListReset();
    if (query_)
        ShowMatchCount(false);
    UpdateBusy();
}

void ViewerSession::SetOrder(ListOrder order) {
    if (order == order_)
        return;
    order_ = order;
    StartAtFirstRow();
    // A search that runs lists its finds as found until it is done.
    if (!search_.Running())
        Relist();
}

ViewerSession::ListPlace ViewerSession::CurrentPlace() const {
    const std::optional<int> top = window_.ListTopRow();
    const bool topListed = top && *top >= 0 && static_cast<std::size_t>(*top) < listed_.size();
    return ListPlace{
        SelectedPath(),
        topListed ? std::optional(listed_[static_cast<std::size_t>(*top)]) : std::nullopt,
        std::nullopt};
}

void ViewerSession::KeepPlace() {
    // A file to select, or to show at the top, that is not listed yet stays so; a list still to
    // start at its first row shows no other at the top.
    ListPlace place = CurrentPlace();
    if (placeToRestore_ && !place.selected)
        place.selected = placeToRestore_->selected;
    if (placeToRestore_ && placeToRestore_->fromFirstRow) {
        place.top.reset();
        place.fromFirstRow = true;
    } else if (placeToRestore_ && !place.top) {
        place.top = placeToRestore_->top;
    }
    placeToRestore_ = std::move(place);
}

void ViewerSession::StartAtFirstRow() {
    if (!placeToRestore_)
        placeToRestore_ = ListPlace{};
    placeToRestore_->top.reset();
    placeToRestore_->topRow.reset();
    placeToRestore_->fromFirstRow = true;
}

void ViewerSession::Relist(bool keepRows) {
    scan_.Stop();
    sort_.Stop();
    sortWhenScanned_ = false;
    keepRowsUntilScanned_ = keepRows;
    KeepPlace();

    if (order_ == ListOrder::AsFound) {
        ListInOrder(EveryFoundFile());
    } else if (order_ == ListOrder::ByDate && !EveryDateRead()) {
        // Listed as found until every date is read, then sorted.
        sortWhenScanned_ = true;
        if (query_) {
            ListInOrder(EveryFoundFile());
            return;
        }
        // A list of every file stays as it is meanwhile.
        if (!keepRows && listed_.rows_.size() != listed_.found_->size()) {
            listed_.rows_ = EveryFoundFile();
            window_.ListReset();
            RestorePlace(0);
        }
        std::vector<std::size_t> unread;
        for (std::size_t file = 0; file < dates_.size(); ++file) {
            if (dates_[file] == kDateNotRead)
                unread.push_back(file);
        }
        StartScan(std::move(unread), nullptr);
    } else {
        // The list stays as it is until the sort is done.
        sort_.Start(order_, listed_.found_, dates_);
        UpdateBusy();
    }
}

void ViewerSession::ListInOrder(std::vector<std::size_t> ordered) {
    if (query_) {
        if (!keepRowsUntilScanned_) {
            listed_.rows_.clear();
            window_.ListReset();
            ShowMatchCount(false);
        }
        StartScan(std::move(ordered), query_);
        return;
    }
    keepRowsUntilScanned_ = false;
    listed_.rows_ = std::move(ordered);
    window_.ListReset();
    RestorePlace(0);
    placeToRestore_.reset();
    EmptyFieldsUnlessShownIsListed();
    UpdateBusy();
}

std::vector<std::size_t> ViewerSession::EveryFoundFile() const {
    std::vector<std::size_t> files(listed_.found_->size());
    for (std::size_t file = 0; file < files.size(); ++file)
        files[file] = file;
    return files;
}

bool ViewerSession::EveryDateRead() const {
    return std::find(dates_.begin(), dates_.end(), kDateNotRead) == dates_.end();
}

void ViewerSession::StartScan(std::vector<std::size_t> files,
                              std::shared_ptr<const interop::SearchFieldQuery> query) {
    scanFiles_ = files;
    scanStatus_.assign(scanFiles_.size(), ScanStatus::Pending);
    scanListedUpTo_ = 0;
    if (!scanCache_)
        scanCache_ = std::make_shared<MessageCache>();
    Reported([&] {
        scan_.Start(listed_.found_, std::move(files), scanCache_, std::move(query), scanThreads_);
    });
    UpdateBusy();
}

void ViewerSession::Scanned(std::vector<ScannedFile>& batch) {
    for (const ScannedFile& scanned : batch) {
        dates_[scanFiles_[scanned.position]] = scanned.timeMs.value_or(kNoDate);
        scanStatus_[scanned.position] =
            scanned.matches ? ScanStatus::Matches : ScanStatus::DoesNotMatch;
    }
    if (!query_ || keepRowsUntilScanned_)
        return;
    // The shown file leaves the list once it is found not to match.
    if (shownPath_ && std::any_of(batch.begin(), batch.end(), [this](const ScannedFile& scanned) {
            return !scanned.matches &&
                   (*listed_.found_)[scanFiles_[scanned.position]] == *shownPath_;
        })) {
        EmptyFields();
    }
    // The rows keep the list's order: a file is listed once every file before it is read.
    const std::size_t firstRow = listed_.rows_.size();
    for (; scanListedUpTo_ < scanStatus_.size() &&
           scanStatus_[scanListedUpTo_] != ScanStatus::Pending;
         ++scanListedUpTo_) {
        if (scanStatus_[scanListedUpTo_] == ScanStatus::Matches)
            listed_.rows_.push_back(scanFiles_[scanListedUpTo_]);
    }
    if (listed_.rows_.size() > firstRow) {
        window_.RowsAppended(listed_.rows_.size() - firstRow);
        RestorePlace(firstRow);
    }
    ShowMatchCount(false);
}

void ViewerSession::ScanFinished() {
    const bool rowsKept = std::exchange(keepRowsUntilScanned_, false) && query_;
    if (rowsKept) {
        // The rows shown until now give way to what the scan matched.
        KeepPlace();
        listed_.rows_.clear();
        for (std::size_t position = 0; position < scanStatus_.size(); ++position) {
            if (scanStatus_[position] == ScanStatus::Matches)
                listed_.rows_.push_back(scanFiles_[position]);
        }
        if (!sortWhenScanned_) {
            window_.ListReset();
            RestorePlace(0);
        }
    }
    if (std::exchange(sortWhenScanned_, false)) {
        if (!query_) {
            Relist();
            return;
        }
        if (!rowsKept)
            KeepPlace();
        SortByDate(listed_.rows_, dates_);
        window_.ListReset();
        RestorePlace(0);
    }
    if (query_)
        ShowMatchCount(true);
    placeToRestore_.reset();
    EmptyFieldsUnlessShownIsListed();
    UpdateBusy();
}

void ViewerSession::ShowMatchCount(bool complete) {
    window_.ShowMatchCount(MatchCount{listed_.size(), listed_.found_->size(), complete});
}

void ViewerSession::RestorePlace(std::size_t first) {
    // First, so that the selected file is then scrolled into view from there.
    if (placeToRestore_ && placeToRestore_->fromFirstRow && first == 0 && listed_.size() > 0)
        window_.ScrollListRowToTop(0);
    for (std::size_t row = first; placeToRestore_ && row < listed_.size(); ++row) {
        ListPlace& place = *placeToRestore_;
        if (place.top && listed_[row] == *place.top) {
            place.topRow = static_cast<int>(row);
            place.top.reset();
        }
        // A file the user picked meanwhile stays picked.
        if (place.selected && listed_[row] == *place.selected && !window_.SelectedListRow()) {
            place.selected.reset();
            // The window shows the file's message before this returns, which may take the user's
            // answer to an error, and with it the searches' next turns.
            window_.SelectListRow(static_cast<int>(row));
        }
    }
    // The list may not reach far enough yet for the first row to be at the top.
    if (placeToRestore_ && placeToRestore_->topRow)
        window_.ScrollListRowToTop(*placeToRestore_->topRow);
}

void ViewerSession::ShowSelected() {
    const std::optional<std::string> path = SelectedPath();
    if (!path)
        return;
    // Selected again after a refill: the message shown is this file's, unless it changed. Taken
    // before the read, so that a change during the read shows at the next selection.
    const std::optional<FileStamp> stamp = StampOf(*path);
    if (path == shownPath_ && shownStamp_ && shownStamp_ == stamp)
        return;
    // Selected again as the list is made anew: its failure was reported already.
    if (reportedFailure_ && reportedFailure_->path == *path && reportedFailure_->stamp == stamp)
        return;
    reportedFailure_.reset();
    // Fields left from another file would be taken for this file's message, also by an export.
    std::optional<RecordFacts> decoded;
    try {
        if (const RecordOutcome outcome = reader_.ShowBackupRecord(*path, view_))
            decoded = *outcome;
    } catch (const FileError& error) {
        EmptyFields();
        reportedFailure_ = ReadFailure{*path, stamp};
        window_.ReportError({error.Action(), error.Path(), error.Reason()});
        return;
    } catch (const std::exception& error) {
        // The reader's own failures name no file.
        EmptyFields();
        reportedFailure_ = ReadFailure{*path, stamp};
        window_.ReportError({"cannot show", *path, error.what()});
        return;
    }
    if (!decoded) {
        EmptyFields();
        return;
    }
    shownPath_ = path;
    shownStamp_ = stamp;
    shownState_ = MessageState{decoded->Read, decoded->Locked};
    ShowFields();
}

bool ViewerSession::Open(const std::string& path) {
    return Reported([&] { OpenPath(path); });
}

void ViewerSession::OpenAtStart(const std::optional<std::string>& path,
                                const std::optional<std::string>& home) {
    if (path && Open(*path))
        return;
    // A folder gone or closed since the last run is passed over without a word.
    for (const std::optional<std::string>& start : {remembered_.folder, home}) {
        try {
            if (start) {
                OpenPath(*start);
                return;
            }
        } catch (const Error&) {
        }
    }
}

void ViewerSession::OpenPath(const std::string& path) {
    std::string full;
    std::string reason;
    if (!MakeAbsolute(path, full, reason, DotSteps::Resolved))
        throw FileError("cannot open", path, reason);
    const PathKind kind = KindOfPath(full, reason);
    if (kind == PathKind::Unreachable)
        throw FileError("cannot open", full, reason);
    const bool isFolder = kind == PathKind::Folder;
    const std::string folder = isFolder ? full : FolderOf(full);
    EnterFolder(folder);

    window_.ChooseFolderInView(folder);
    if (!isFolder) {
        placeToRestore_ = ListPlace{full, std::nullopt, std::nullopt};
        // The folder may have been chosen and searched already.
        RestorePlace(0);
        if (!Busy())
            placeToRestore_.reset();
    }
}

std::optional<std::string> ViewerSession::SelectedPath() const {
    const std::optional<int> row = window_.SelectedListRow();
    if (!row || *row < 0 || static_cast<std::size_t>(*row) >= listed_.size())
        return std::nullopt;
    return listed_[static_cast<std::size_t>(*row)];
}

bool ViewerSession::SaveAsTextOffered() const {
    const std::optional<std::string> path = SelectedPath();
    return path && path == shownPath_;
}

void ViewerSession::SaveAsText() {
    // The list may have been refilled while the menu was open.
    if (!SaveAsTextOffered())
        return;
    // The file may have been written over since it was shown: what it holds now is saved, and
    // shown; one that can no longer be read then is reported, and nothing is saved. A file gone
    // since is saved as it was shown.
    if (const std::optional<FileStamp> stamp = StampOf(*shownPath_);
        stamp && stamp != shownStamp_) {
        ShowSelected();
        if (!SaveAsTextOffered())
            return;
    }
    Reported([this] { WriteFileReplacing(TextExportPath(*shownPath_), ComposeTextExport(view_)); });
}

std::optional<std::string> ViewerSession::FileToReveal() const {
    std::optional<std::string> path = SelectedPath();
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(PathFromUtf8(*path), error))
        return std::nullopt;
    return path;
}

void ViewerSession::KeepState(bool tallTreeLayout,
                              const std::optional<WindowPlacement>& placement) const {
    if (!stateFile_)
        return;
    try {
        WriteRememberedState(*stateFile_, {chosenFolder_, tallTreeLayout, order_, placement});
    } catch (const std::exception& error) {
        // Closing goes on: losing the remembered folder must not keep the window open.
        errors_ << "varnok: the chosen folder and layout were not kept: " << error.what() << '\n';
    }
}

bool ViewerSession::Busy() const {
    // A look at the folder is no search: it shows nothing while it runs.
    return (listing_.Running() && listingFor_ == ListingFor::Search) || search_.Running() ||
           scan_.Running() || sort_.Running();
}

void ViewerSession::UpdateBusy() {
    const bool busy = Busy();
    if (busy == busy_)
        return;
    busy_ = busy;
    window_.SetBusy(busy);
}

void ViewerSession::ShowFields(std::size_t textFrom) {
    // The window's controls are Unicode: they show the folder and the text with every stored
    // character, where Windows-1251 would show U+0080..U+00FF as Cyrillic letters (é as й).
    const std::string text = WithNewlines(std::string(ShownText(view_.TextUtf8)));
    shownTextPart_ = TextPartFrom(text, textFrom);
    MessageFields fields{
        std::string(ShownText(view_.FolderUtf8)),
        ShownAsUtf8(view_.Kind),
        ShownAsUtf8(view_.Sender),
        ShownAsUtf8(view_.Recipient),
        ShownAsUtf8(view_.DateTime),
        ShownAsUtf8(view_.Status),
        text.substr(shownTextPart_.begin, shownTextPart_.end - shownTextPart_.begin),
        shownState_,
        shownTextPart_.moreCharacters};
    window_.ShowMessageFields(fields);
}

void ViewerSession::ShowNextTextPart() {
    if (shownTextPart_.moreCharacters > 0)
        ShowFields(shownTextPart_.end);
}

void ViewerSession::EmptyFields() {
    view_ = {};
    shownPath_.reset();
    shownState_.reset();
    ShowFields();
}

void ViewerSession::EmptyFieldsUnlessShownIsListed() {
    if (!shownPath_)
        return;
    for (std::size_t row = 0; row < listed_.size(); ++row) {
        if (listed_[row] == *shownPath_)
            return;
    }
    EmptyFields();
}

}  // namespace varnok
