#pragma once
// What the viewer's session asks of the window that shows it. The session holds what the viewer
// does; a window, of whatever toolkit, shows it and hands the user's actions on to the session.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/list_view.h"

namespace varnok {

/// Whether a message was read and whether it is locked.
struct MessageState {
    bool read = false;
    bool locked = false;

    bool operator==(const MessageState&) const = default;
};

/// The message fields of the shown message, as UTF-8 text. The text's line breaks are "\n",
/// however the phone stored them.
struct MessageFields {
    std::string folder;
    std::string kind;
    std::string sender;
    std::string recipient;
    std::string dateTime;
    std::string status;
    /// The message text, or its part that the window shows now (see viewer/text_part.h).
    std::string text;
    /// What `status` says in the phone's Russian words, for a window that speaks another
    /// language; nothing when no message is shown.
    std::optional<MessageState> state;
    /// How many characters of the message text follow `text`; while any do, the window offers
    /// the next part (texts::kMoreTextNote), which ViewerSession::ShowNextTextPart shows.
    std::size_t moreCharacters = 0;

    bool operator==(const MessageFields&) const = default;
};

/// A failure as the window reports it: what could not be done, to which file, and why, each part
/// in the core's English words so that the window can put them in its user's language.
struct Failure {
    std::string action;  // "cannot open", "cannot read", "cannot show", ...
    std::string path;    // empty when no file is concerned
    std::string reason;  // the system's words, or the core's such as "time stamp out of range: …"

    /// The whole report in English: `cannot open "/a/1.sms": No such file or directory`.
    std::string Text() const;

    bool operator==(const Failure&) const = default;
};

/// How far the search field narrows the list.
struct MatchCount {
    std::size_t matching = 0;  // the rows listed
    std::size_t total = 0;     // the files found
    bool complete = false;     // every found file has been looked at

    bool operator==(const MatchCount&) const = default;
};

/// A window as the session sees it. Every call comes on the window's thread, but for
/// RunOnWindowThread without a delay, which the search's threads make too.
class ViewerWindow {
  public:
    virtual ~ViewerWindow() = default;

    /// Runs `task` on the window's thread once its turn comes, `delay` after this call at the
    /// earliest. A task still waiting when the window goes is dropped.
    virtual void RunOnWindowThread(std::function<void()> task, std::chrono::milliseconds delay) = 0;

    // The list of found files shows ViewerSession::Listed(), row by row from 0; the session tells
    // the window when that changes, without copying the paths.
    /// The session's list changed as a whole (emptied, reordered or narrowed): every row may
    /// show another file, and none is selected.
    virtual void ListReset() = 0;
    /// `count` rows were appended to the session's list.
    virtual void RowsAppended(std::size_t count) = 0;
    /// Selects `row` alone and scrolls it into view. The window tells the session of the new
    /// selection (ViewerSession::ShowSelected) as it does when the user selects a row.
    virtual void SelectListRow(int row) = 0;
    virtual void ScrollListRowToTop(int row) = 0;
    /// The row shown at the top of the list, if the list shows any.
    virtual std::optional<int> ListTopRow() const = 0;
    virtual std::optional<int> SelectedListRow() const = 0;

    /// Makes `folder` the chosen one in the window's view of the folders, and shows it there. When
    /// the choice changes, the window tells the session (ViewerSession::ChooseFolder) as it does
    /// when the user chooses.
    virtual void ChooseFolderInView(const std::string& folder) = 0;
    /// Watches `folder` from now on, instead of any folder watched before; nothing with nullopt.
    /// The window tells the session of each change the system reports in it
    /// (ViewerSession::ChosenFolderChanged).
    virtual void WatchFolder(const std::optional<std::string>& folder) = 0;
    /// The chosen folder was looked at after the system had reported a change in it; `refilled`
    /// tells whether an entry had come, gone or been renamed, so that it is searched again, or
    /// the folder itself was gone, so that the list was emptied.
    virtual void ChosenFolderLookedAt(bool refilled) = 0;
    /// Shows `title` (WindowTitle) as the window's title; the session tells it each time the
    /// user or a path opened chooses a folder.
    virtual void ShowTitle(const std::string& title) = 0;

    virtual void ShowMessageFields(const MessageFields& fields) = 0;
    /// Shows that a search runs (the busy cursor), or that none does any more.
    virtual void SetBusy(bool busy) = 0;
    /// Shows how far the search field narrows the list; nullopt when it is empty.
    virtual void ShowMatchCount(const std::optional<MatchCount>& count) = 0;
    /// Tells the user of a failure.
    virtual void ReportError(const Failure& failure) = 0;

    // The list's views (viewer/message_views.h); a window that shows the list of files alone
    // passes over these.
    /// Shows the list in `view`.
    virtual void ShowView(ListView /*view*/) {}
    /// The table of messages changed as a whole: its rows, their order, or what they show.
    virtual void MessageRowsReset() {}
    /// The list of conversations changed as a whole.
    virtual void ConversationsReset() {}
    /// The chosen conversation's thread changed as a whole (or none is chosen any more).
    virtual void ThreadReset() {}
};

}  // namespace varnok
