#include "viewer/file_list.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "viewer/window_calls.h"

namespace varnok {

FileList::FileList(ViewerWindow& window, ListOrder order, InterfaceLanguage language, Hooks hooks)
    : window_(window),
      hooks_(std::move(hooks)),
      order_(order),
      dateConvention_(language == InterfaceLanguage::Russian ? interop::DateConvention::Russian
                                                             : interop::DateConvention::English),
      scan_(
          RunOnWindowThread(window), [this](std::vector<ScannedFile>& batch) { Scanned(batch); },
          [this] { ScanFinished(); }),
      sort_(RunOnWindowThread(window),
            [this](std::vector<std::size_t>& rows) { ListInOrder(std::move(rows)); }) {}

std::optional<std::string> FileList::SelectedPath() const {
    const std::optional<int> row = window_.SelectedListRow();
    if (!row || *row < 0 || static_cast<std::size_t>(*row) >= listed_.size())
        return std::nullopt;
    return listed_[static_cast<std::size_t>(*row)];
}

void FileList::RowsReset() {
    window_.ListReset();
    hooks_.rowsChanged();
}

void FileList::RowsAppended(std::size_t count) {
    window_.RowsAppended(count);
    hooks_.rowsChanged();
}

std::shared_ptr<MessageCache> FileList::ScanCache() {
    if (!scanCache_)
        scanCache_ = std::make_shared<MessageCache>();
    return scanCache_;
}

void FileList::Empty() {
    scan_.Stop();
    sort_.Stop();
    sortWhenScanned_ = false;
    keepRowsUntilScanned_ = false;
    refillFound_.reset();
    listed_.found_ = std::make_shared<std::vector<std::string>>();
    listed_.rows_.clear();
    dates_.clear();
    RowsReset();
}

void FileList::ForgetReadMessages() {
    scanCache_.reset();
}

void FileList::StartRefill() {
    refillFound_ = std::make_shared<std::vector<std::string>>();
}

void FileList::ReadAgain() {
    if (!query_ && order_ != ListOrder::ByDate)
        return;
    std::fill(dates_.begin(), dates_.end(), kDateNotRead);
    Relist(true);
}

void FileList::AdoptRefill() {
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
        RowsReset();
        RestorePlace(0);
        hooks_.rowsRemade();
    }
}

void FileList::Found(std::vector<std::string>& paths) {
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
    RowsAppended(found.size() - first);
    RestorePlace(firstRow);
}

void FileList::SearchFinished() {
    if (refillFound_) {
        AdoptRefill();
        Relist(true);
    } else if (query_ || order_ != ListOrder::AsFound) {
        // The folder's first list in its order.
        StartAtFirstRow();
        Relist();
    } else if (placeToRestore_) {
        RestorePlace(listed_.size());
        placeToRestore_.reset();
    }
}

void FileList::SetSearchText(const std::string& text, bool searchRuns) {
    const std::string trimmed(interop::SearchFieldText(text));
    if (trimmed == searchText_)
        return;
    searchText_ = trimmed;
    query_ = trimmed.empty() ? nullptr
                             : std::make_shared<const interop::SearchFieldQuery>(trimmed, contacts_,
                                                                                 dateConvention_);
    if (!query_)
        window_.ShowMatchCount(std::nullopt);
    if (!searchRuns) {
        Relist();
        return;
    }
    // The search goes on; what it found so far is listed, or waits for it to end to be matched.
    scan_.Stop();
    keepRowsUntilScanned_ = false;
    listed_.rows_.clear();
    if (!query_)
        listed_.rows_ = EveryFoundFile();
    RowsReset();
    ShowMatchCount(false);
    hooks_.workChanged();
}

void FileList::SetOrder(ListOrder order, bool searchRuns) {
    if (order == order_)
        return;
    order_ = order;
    StartAtFirstRow();
    // A search that runs lists its finds as found until it is done.
    if (!searchRuns)
        Relist();
}

FileList::ListPlace FileList::CurrentPlace() const {
    const std::optional<int> top = window_.ListTopRow();
    const bool topListed = top && *top >= 0 && static_cast<std::size_t>(*top) < listed_.size();
    return ListPlace{
        SelectedPath(),
        topListed ? std::optional(listed_[static_cast<std::size_t>(*top)]) : std::nullopt,
        std::nullopt};
}

void FileList::KeepPlace() {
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

void FileList::StartAtFirstRow() {
    if (!placeToRestore_)
        placeToRestore_ = ListPlace{};
    placeToRestore_->top.reset();
    placeToRestore_->topRow.reset();
    placeToRestore_->fromFirstRow = true;
}

void FileList::Relist(bool keepRows) {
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
            RowsReset();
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
        hooks_.workChanged();
    }
}

void FileList::ListInOrder(std::vector<std::size_t> ordered) {
    if (query_) {
        if (!keepRowsUntilScanned_) {
            listed_.rows_.clear();
            RowsReset();
            ShowMatchCount(false);
        }
        StartScan(std::move(ordered), query_);
        return;
    }
    keepRowsUntilScanned_ = false;
    listed_.rows_ = std::move(ordered);
    RowsReset();
    RestorePlace(0);
    placeToRestore_.reset();
    hooks_.rowsRemade();
    hooks_.workChanged();
}

std::vector<std::size_t> FileList::EveryFoundFile() const {
    std::vector<std::size_t> files(listed_.found_->size());
    for (std::size_t file = 0; file < files.size(); ++file)
        files[file] = file;
    return files;
}

bool FileList::EveryDateRead() const {
    return std::find(dates_.begin(), dates_.end(), kDateNotRead) == dates_.end();
}

void FileList::StartScan(std::vector<std::size_t> files,
                         std::shared_ptr<const interop::SearchFieldQuery> query) {
    scanFiles_ = files;
    scanStatus_.assign(scanFiles_.size(), ScanStatus::Pending);
    scanListedUpTo_ = 0;
    Reported(window_, [&] {
        scan_.Start(listed_.found_, std::move(files), ScanCache(), std::move(query), scanThreads_);
    });
    hooks_.workChanged();
}

void FileList::Scanned(std::vector<ScannedFile>& batch) {
    for (const ScannedFile& scanned : batch) {
        dates_[scanFiles_[scanned.position]] = scanned.timeMs.value_or(kNoDate);
        scanStatus_[scanned.position] =
            scanned.matches ? ScanStatus::Matches : ScanStatus::DoesNotMatch;
    }
    if (!query_ || keepRowsUntilScanned_)
        return;
    // Told at once, so that the message of a file found not to match is shown no longer.
    for (const ScannedFile& scanned : batch) {
        if (!scanned.matches)
            hooks_.notMatching((*listed_.found_)[scanFiles_[scanned.position]]);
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
        RowsAppended(listed_.rows_.size() - firstRow);
        RestorePlace(firstRow);
    }
    ShowMatchCount(false);
}

void FileList::ScanFinished() {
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
            RowsReset();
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
        RowsReset();
        RestorePlace(0);
    }
    ShowMatchCount(true);
    placeToRestore_.reset();
    hooks_.rowsRemade();
    hooks_.workChanged();
}

void FileList::ShowMatchCount(bool complete) const {
    if (query_)
        window_.ShowMatchCount(MatchCount{listed_.size(), listed_.found_->size(), complete});
}

void FileList::SelectWhenListed(const std::string& path) {
    placeToRestore_ = ListPlace{path, std::nullopt, std::nullopt};
    RestorePlace(0);
}

void FileList::RestorePlace(std::size_t first) {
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

}  // namespace varnok
