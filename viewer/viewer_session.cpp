#include "viewer/viewer_session.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

#include "format/ansi_text.h"
#include "format/text_export.h"
#include "platform/current_folder.h"
#include "platform/drive_root.h"
#include "platform/errors.h"
#include "platform/file_output.h"
#include "platform/native_path.h"
#include "viewer/window_calls.h"

namespace varnok {

namespace {

// Whether `path` names an address book by its ending, .vcf or .csv in any case: handed to the
// viewer (dropped on the window, or on the command line), it names the contacts.
bool NamesAddressBook(std::string_view path) {
    const auto endsWith = [path](std::string_view ending) {
        if (path.size() < ending.size())
            return false;
        const std::string_view end = path.substr(path.size() - ending.size());
        return std::equal(end.begin(), end.end(), ending.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    };
    return endsWith(".vcf") || endsWith(".csv");
}

}  // namespace

std::string Failure::Text() const {
    if (path.empty())
        return action.empty() ? reason : action + ": " + reason;
    return action + " \"" + path + "\": " + reason;
}

ViewerSession::ViewerSession(ViewerWindow& window, std::optional<std::string> stateFile,
                             InterfaceLanguage language, std::ostream& errors)
    : window_(window),
      errors_(errors),
      stateFile_(std::move(stateFile)),
      remembered_(stateFile_ ? ReadRememberedState(*stateFile_, errors) : RememberedState{}),
      listing_(RunOnWindowThread(window), [this](FolderNames& listing) { FolderListed(listing); }),
      search_(
          RunOnWindowThread(window),
          [this](std::vector<std::string>& paths) { list_.Found(paths); },
          [this] { SearchFinished(); }),
      list_(window, remembered_.order, language,
            {[this] { UpdateBusy(); }, [this] { EmptyFieldsUnlessShownIsListed(); },
             [this](const std::string& path) {
                 if (shownPath_ == path)
                     EmptyFields();
             },
             [this] { views_.RowsChanged(); }}),
      views_(window, list_, remembered_.view,
             {[this] { return search_.Running() || list_.Working(); }, [this] { UpdateBusy(); },
              [this] { AddressBookRegionChanged(); }}),
      export_(RunOnWindowThread(window)) {
    // Read where the last session left it; one gone since is reported once, and not kept.
    if (remembered_.addressBook)
        SetAddressBook(remembered_.addressBook);
}

void ViewerSession::RowsSelected(std::vector<std::size_t> rows) {
    std::sort(rows.begin(), rows.end());
    selectedRows_ = std::move(rows);
}

std::vector<std::string> ViewerSession::ExportPaths() const {
    const ListedFiles& listed = Listed();
    std::vector<std::string> paths;
    switch (View()) {
        case ListView::Files:
            if (selectedRows_.size() > 1) {
                for (const std::size_t row : selectedRows_) {
                    if (row < listed.size())
                        paths.push_back(listed[row]);
                }
            }
            break;
        case ListView::Messages:
            paths = views_.SelectedMessagePaths();
            if (paths.size() < 2)
                paths.clear();
            break;
        case ListView::Conversations:
            paths = views_.ChosenConversationPaths();
            break;
    }
    if (paths.empty()) {
        paths.reserve(listed.size());
        for (std::size_t row = 0; row < listed.size(); ++row)
            paths.push_back(listed[row]);
    }
    return paths;
}

void ViewerSession::Export(ExportRequest request, MessageExport::Listener listener) {
    if (!ExportOffered())
        return;
    ExportSources sources{.paths = ExportPaths(),
                          .searchedFolder = listedFolder_.value_or(""),
                          .contacts = list_.Contacts(),
                          .names = names_};
    export_.Start(std::move(sources), std::move(request), std::move(listener));
}

ViewerSession::~ViewerSession() {
    if (busy_)
        window_.SetBusy(false);
}

void ViewerSession::ChooseFolder(const std::optional<std::string>& folder) {
    // A look planned at the folder chosen before is not taken, and the watch follows the choice,
    // also when the new folder cannot be entered.
    ++changeNotices_;
    firstNotice_.reset();
    lookPending_ = false;
    listing_.Stop();
    list_.ForgetPlace();
    window_.WatchFolder(std::nullopt);
    chosenFolder_ = folder && LiesBelowDriveRoot(*folder) ? folder : std::nullopt;
    window_.ShowTitle(WindowTitle(chosenFolder_));
    if (chosenFolder_) {
        Reported(window_, [this] {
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
        list_.ForgetReadMessages();
    listedFolder_ = folder;
    listedFolderNames_.reset();
    EmptyList();
    // Listed before it is searched, so that no change after the listing goes unseen; on a thread
    // of its own, as the search is, since a network folder may not answer.
    listingFor_ = ListingFor::Search;
    listing_.Start(folder);
    list_.ShowMatchCount(false);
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
    Reported(window_, [this] { listing_.Start(*listedFolder_); });
}

void ViewerSession::FolderListed(FolderNames& listing) {
    if (listingFor_ == ListingFor::Look) {
        LookedAt(listing);
    } else {
        listedFolderNames_ = std::move(listing.names);
        Reported(window_, [this] { search_.Start(*listedFolder_); });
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
    } else {
        // A file may have been written over in place.
        list_.ReadAgain();
        views_.ReadAgain();
    }
    window_.ChosenFolderLookedAt(refill);
}

void ViewerSession::Refill(Listing names) {
    listedFolderNames_ = std::move(names);
    list_.StartRefill();
    Reported(window_, [this] { search_.Start(*listedFolder_); });
    UpdateBusy();
}

void ViewerSession::EmptyList() {
    search_.Stop();
    list_.Empty();
    selectedRows_.clear();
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
    list_.ForgetPlace();
    listedFolder_.reset();
    listedFolderNames_.reset();
    list_.ForgetReadMessages();
    EmptyList();
    list_.ShowMatchCount(true);
    UpdateBusy();
    window_.ChosenFolderLookedAt(true);
    // Last: the window's answer to the report may take the user's next choice.
    window_.ReportError({"cannot read", folder, reason});
}

void ViewerSession::SearchFinished() {
    list_.SearchFinished();
    // The found files are all there now, to be read.
    views_.RowsChanged();
    UpdateBusy();
    if (lookPending_)
        LookAtChosenFolder();
}

void ViewerSession::SetSearchText(const std::string& text) {
    list_.SetSearchText(text, search_.Running());
}

void ViewerSession::SetOrder(ListOrder order) {
    list_.SetOrder(order, search_.Running());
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
    if (NamesAddressBook(path))
        return SetAddressBook(path);
    return Reported(window_, [&] { OpenPath(path); });
}

void ViewerSession::OpenAtStart(const std::optional<std::string>& path,
                                const std::optional<std::string>& home) {
    // An address book names the contacts of the folder the session starts at.
    if (path && Open(*path) && !NamesAddressBook(*path))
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
        // The folder may have been chosen and searched already.
        list_.SelectWhenListed(full);
        if (!Busy())
            list_.ForgetPlace();
    }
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
    Reported(window_,
             [this] { WriteFileReplacing(TextExportPath(*shownPath_), ComposeTextExport(view_)); });
}

std::optional<std::string> ViewerSession::FileToReveal() const {
    std::optional<std::string> path = SelectedPath();
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(PathFromUtf8(*path), error))
        return std::nullopt;
    return path;
}

void ViewerSession::AddressBookRegionChanged() {
    if (!addressBook_)
        return;
    // Read again, so that its numbers are keyed as the views key theirs; after the views are
    // made, which setting the book makes again.
    window_.RunOnWindowThread(
        [this, alive = std::weak_ptr<const bool>(alive_)] {
            if (!alive.expired() && addressBook_)
                SetAddressBook(addressBook_);
        },
        std::chrono::milliseconds(0));
}

bool ViewerSession::SetAddressBook(const std::optional<std::string>& path) {
    bool set = true;
    if (!path) {
        addressBook_.reset();
        names_ = {};
        views_.SetContactNames({});
    } else {
        set = Reported(window_, [this, &path] {
            // Made absolute now: the current folder follows the folder viewed.
            std::string full;
            std::string reason;
            if (!MakeAbsolute(*path, full, reason, DotSteps::Resolved))
                throw FileError("cannot read the address book", *path, reason);
            auto book = std::make_shared<const interop::AddressBook>(
                interop::AddressBook::Read(full, list_.Contacts()));
            for (const std::string& note : book->Notes())
                errors_ << "varnok: \"" << full << "\": " << note << '\n';
            // The views name each contact by its key, which the book's numbers are keyed by too.
            views_.SetContactNames([book](std::string_view contact) -> std::optional<std::string> {
                const std::string& name = book->NameOf(contact);
                return name.empty() ? std::nullopt : std::optional(name);
            });
            names_ = interop::MessageNames(std::move(book), interop::FolderTypes());
            addressBook_ = full;
        });
    }
    if (shownPath_)
        ShowFields(shownTextPart_.begin);
    return set;
}

void ViewerSession::KeepState(bool tallTreeLayout,
                              const std::optional<WindowPlacement>& placement) const {
    if (!stateFile_)
        return;
    try {
        WriteRememberedState(*stateFile_, {chosenFolder_, tallTreeLayout, list_.Order(), placement,
                                           views_.View(), addressBook_});
    } catch (const std::exception& error) {
        // Closing goes on: losing the remembered folder must not keep the window open.
        errors_ << "varnok: the chosen folder and layout were not kept: " << error.what() << '\n';
    }
}

bool ViewerSession::Busy() const {
    // A look at the folder is no search: it shows nothing while it runs.
    return (listing_.Running() && listingFor_ == ListingFor::Search) || search_.Running() ||
           list_.Working() || views_.Working();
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
    const std::string text = WithNewlines(ShownText(view_.TextUtf8));
    shownTextPart_ = TextPartFrom(text, textFrom);
    interop::MessageNames::Fields parties = names_.FieldsOf(view_);
    MessageFields fields{
        std::string(ShownText(view_.FolderUtf8)),
        ShownAsUtf8(view_.Kind),
        std::move(parties.sender),
        std::move(parties.recipient),
        ShownAsUtf8(view_.DateTime),
        ShownAsUtf8(view_.Status),
        text.substr(shownTextPart_.begin, shownTextPart_.end - shownTextPart_.begin),
        shownState_,
        shownTextPart_.moreCharacters};
    window_.ShowMessageFields(fields);
}

void ViewerSession::TabbedTo(Control control) {
    if (control == Control::FoundList && Listed().size() > 0 && !SelectedPath())
        window_.SelectListRow(0);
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
    const ListedFiles& listed = list_.Listed();
    for (std::size_t row = 0; row < listed.size(); ++row) {
        if (listed[row] == *shownPath_)
            return;
    }
    EmptyFields();
}

}  // namespace varnok
