#include "viewer/viewer_session.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <system_error>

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
    placeToRestore_.reset();
    window_.WatchFolder(std::nullopt);
    chosenFolder_ = folder && LiesBelowDriveRoot(*folder) ? folder : std::nullopt;
    if (!chosenFolder_)
        return;
    Reported([this] {
        const std::string chosen = *chosenFolder_;
        EnterFolder(chosen);
        // Watched before it is listed, so that no change after the listing goes unseen.
        window_.WatchFolder(chosen);
        Search(chosen, ListingOf(chosen));
    });
}

void ViewerSession::Search(const std::string& folder, Listing names) {
    listedFolder_ = folder;
    listedFolderNames_ = std::move(names);
    scan_.Stop();
    sort_.Stop();
    listed_.found_ = std::make_shared<std::vector<std::string>>();
    scanCache_.reset();
    listed_.rows_.clear();
    dates_.clear();
    window_.ListReset();
    search_.Start(folder);
    if (query_)
        ShowMatchCount(false);
    UpdateBusy();
}

void ViewerSession::ChosenFolderChanged() {
    const unsigned notice = ++changeNotices_;
    window_.RunOnWindowThread(
        [this, alive = std::weak_ptr(alive_), notice] {
            if (!alive.expired() && notice == changeNotices_)
                LookAtChosenFolder();
        },
        kChangeGatheringDelay);
}

void ViewerSession::LookAtChosenFolder() {
    if (!listedFolder_)
        return;
    // The system reports changes of a file's attributes too, and a folder that can no longer
    // be read says nothing of its entries: only a change of names searches again.
    Listing names = ListingOf(*listedFolder_);
    const bool refill = names && names != listedFolderNames_;
    // A file may have been written over in place: its message is read again, and what the
    // search field and the order by date made of it is made anew.
    scanCache_.reset();
    std::fill(dates_.begin(), dates_.end(), kDateNotRead);
    if (refill) {
        placeToRestore_ = CurrentPlace();
        Reported([&] { Search(*listedFolder_, std::move(names)); });
    } else if ((query_ || order_ == ListOrder::ByDate) && !search_.Running()) {
        Relist();
    }
    window_.ChosenFolderLookedAt(refill);
}

void ViewerSession::ListFound(std::vector<std::string>& paths) {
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
    if (query_ || order_ != ListOrder::AsFound) {
        Relist();
        return;
    }
    if (placeToRestore_) {
        RestorePlace(listed_.size());
        placeToRestore_.reset();
    }
    UpdateBusy();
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

void ViewerSession::Relist() {
    scan_.Stop();
    sort_.Stop();
    sortWhenScanned_ = false;
    // A file to select, or to show at the top, that is not listed yet stays so.
    ListPlace place = CurrentPlace();
    if (placeToRestore_ && !place.selected)
        place.selected = placeToRestore_->selected;
    if (placeToRestore_ && !place.top)
        place.top = placeToRestore_->top;
    placeToRestore_ = std::move(place);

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
        if (listed_.rows_.size() != listed_.found_->size()) {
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
    listed_.rows_.clear();
    if (query_) {
        window_.ListReset();
        ShowMatchCount(false);
        StartScan(std::move(ordered), query_);
        return;
    }
    listed_.rows_ = std::move(ordered);
    window_.ListReset();
    RestorePlace(0);
    placeToRestore_.reset();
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
        scanCache_ = std::make_shared<MessageCache>(listed_.found_->size());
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
    if (!query_)
        return;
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
    if (std::exchange(sortWhenScanned_, false)) {
        if (!query_) {
            Relist();
            return;
        }
        placeToRestore_ = CurrentPlace();
        SortByDate(listed_.rows_, dates_);
        window_.ListReset();
        RestorePlace(0);
    }
    if (query_)
        ShowMatchCount(true);
    placeToRestore_.reset();
    UpdateBusy();
}

void ViewerSession::ShowMatchCount(bool complete) {
    window_.ShowMatchCount(MatchCount{listed_.size(), listed_.found_->size(), complete});
}

void ViewerSession::RestorePlace(std::size_t first) {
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
    const FileStamp stamp = StampOf(*path);
    if (path == shownPath_ && shownStamp_ && shownStamp_ == stamp)
        return;
    // Fields left from another file would be taken for this file's message, also by an export.
    std::optional<RecordFacts> decoded;
    try {
        if (const RecordOutcome outcome = reader_.ShowBackupRecord(*path, view_))
            decoded = *outcome;
    } catch (const FileError& error) {
        EmptyFields();
        window_.ReportError({error.Action(), error.Path(), error.Reason()});
        return;
    } catch (const std::exception& error) {
        // The reader's own failures name no file.
        EmptyFields();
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
        if (!search_.Running() && !scan_.Running() && !sort_.Running())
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

void ViewerSession::UpdateBusy() {
    const bool busy = search_.Running() || scan_.Running() || sort_.Running();
    if (busy == busy_)
        return;
    busy_ = busy;
    window_.SetBusy(busy);
}

void ViewerSession::ShowFields() {
    // The window's controls are Unicode: they show the folder and the text with every stored
    // character, where Windows-1251 would show U+0080..U+00FF as Cyrillic letters (é as й).
    window_.ShowMessageFields({std::string(ShownText(view_.FolderUtf8)), ShownAsUtf8(view_.Kind),
                               ShownAsUtf8(view_.Sender), ShownAsUtf8(view_.Recipient),
                               ShownAsUtf8(view_.DateTime), ShownAsUtf8(view_.Status),
                               WithNewlines(std::string(ShownText(view_.TextUtf8))), shownState_});
}

void ViewerSession::EmptyFields() {
    view_ = {};
    shownPath_.reset();
    shownState_.reset();
    ShowFields();
}

ViewerSession::Listing ViewerSession::ListingOf(const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(PathFromUtf8(folder), error);
    std::vector<std::filesystem::path::string_type> names;
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error))
        names.push_back(entries->path().filename().native());
    if (error)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

ViewerSession::FileStamp ViewerSession::StampOf(const std::string& path) {
    std::error_code error;
    const std::filesystem::path file = PathFromUtf8(path);
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error)
        return std::nullopt;
    const auto changed = std::filesystem::last_write_time(file, error);
    if (error)
        return std::nullopt;
    return std::pair(size, changed);
}

}  // namespace varnok
