#pragma once
// The list's views of the listed messages: a table of them (ListView::Messages) and their
// conversations with a thread of the chosen one (ListView::Conversations). Both are made of the
// rows of the list of found files (viewer/file_list.h) as the search field and the order make
// them, read on threads of their own through the same cache as the search field's scans.
//
// How a window uses them, through ViewerSession::Views() (a MessageViews):
// - It shows the view View() at the start, and each view the session tells it of
//   (ViewerWindow::ShowView); its switch, its View menu and the keys of kKeyBindings
//   (KeyAction::ShowFilesView...; ViewOfKeyAction) call ViewerSession::SetView.
// - Messages: a table of MessageRowCount() rows and kMessageColumns; it asks for each shown cell,
//   MessageCell(row, column), and HeaderText(column) for the header, and draws nothing of its own
//   making. The session tells it when the rows change (ViewerWindow::MessageRowsReset); a click
//   on a header calls SortMessagesBy(column); SortOfMessages() tells the column and direction to
//   mark. A row chosen calls SelectMessageRow(row); SelectedMessageRow() is the row to show
//   selected after each reset.
// - Conversations: a list of ConversationCount() rows, ConversationAt(index) each, told of
//   changes by ViewerWindow::ConversationsReset; choosing one calls ChooseConversation(index),
//   ChosenConversation() is the one to show chosen. The message area then draws Thread(), told of
//   changes by ViewerWindow::ThreadReset: a day heading or a message (its side, text, time, read
//   mark, the folder and kind where they change, and the byte ranges of its text that the search
//   field's text matches, to highlight). Choosing a message of the thread calls
//   ChooseThreadMessage(item); ChosenThreadItem() is the one to show chosen.
// - The selection stays the list's: choosing a row of the table or a message of the thread
//   selects its file's row in the list of found files (ViewerWindow::SelectListRow, which the
//   window hands on to ViewerSession::ShowSelected as always), so that the message fields, "save
//   as text" and "show in folder" act on it in every view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interop/matching/contact_identity.h"
#include "interop/matching/message_parties.h"
#include "platform/processors.h"
#include "viewer/file_list.h"
#include "viewer/interface_texts.h"
#include "viewer/list_view.h"
#include "viewer/message_scan.h"
#include "viewer/owner_channel.h"
#include "viewer/viewer_window.h"

namespace varnok {

/// The columns of the table of messages, in the order they are shown.
enum class MessageColumn : std::uint8_t {
    Date,     // the stored date and time, as the message fields show it
    Contact,  // the other party: the sender of a received message, the recipient of a sent one
    Folder,   // the phone folder
    Kind,     // SMS or MMS
    Text,     // the first line of the text
};
inline constexpr std::array<MessageColumn, 5> kMessageColumns{
    MessageColumn::Date, MessageColumn::Contact, MessageColumn::Folder, MessageColumn::Kind,
    MessageColumn::Text};

/// The header of `column`.
InterfaceText HeaderText(MessageColumn column);

/// How the table is sorted: by a column, or with none in the list's order.
struct MessageSort {
    std::optional<MessageColumn> column;
    bool reversed = false;

    bool operator==(const MessageSort&) const = default;
};

/// The name the user's address book gives the contact `contact`, if it knows one: `contact` is
/// the contact's key (interop::ContactIdentity::KeyOf), for a whole phone number that number in
/// international form ("+79167778899").
using ContactNames = std::function<std::optional<std::string>(std::string_view contact)>;

/// A conversation of the list: everything exchanged with one other party.
struct ConversationRow {
    std::string contact;  // the name, or the party as its newest message spells it
    std::size_t messages = 0;
    std::string lastDate;  // of its newest message, as the message fields show a date

    bool operator==(const ConversationRow&) const = default;
};

/// Bytes [begin, end) of a text.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;

    bool operator==(const TextRange&) const = default;
};

/// One item of the chosen conversation's thread, oldest first.
struct ThreadItem {
    enum class Kind : std::uint8_t { Day, Message };
    Kind kind = Kind::Message;
    /// For a day, its date ("5.1.2008", as the phone writes days); for a message, its time
    /// ("14:03").
    std::string when;
    /// The message's side: sent (and drafts) on one, received on the other.
    bool sent = false;
    /// The text with "\n" line breaks, or its first part when it is very long (TextPartFrom).
    std::string text;
    MessageState state;
    /// The folder and the kind ("Входящие · sms"), for the first message and each whose folder or
    /// kind differs from the message's before it; empty otherwise.
    std::string note;
    /// Where `text` holds the search field's text, compared as the search compares (without
    /// regard to case, ё as е).
    std::vector<TextRange> matches;
    /// The message's row in the list of found files when the thread was made (a day's: its first
    /// message's).
    std::size_t listRow = 0;

    bool operator==(const ThreadItem&) const = default;
};

/// The table and the conversations of the list's rows. Every call comes on the window's thread.
class MessageViews {
  public:
    /// What the views ask of their owner.
    struct Hooks {
        /// Whether the folder search runs, so that the found files grow, or the list reads or
        /// sorts them: the views read once it is done, so that no file is read twice.
        std::function<bool()> listWorking;
        /// A read started or ended (Working).
        std::function<void()> workChanged;
        /// The region of numbers without a country code changed (FileList::SetContactRegion),
        /// chosen by the country code the messages read carry most often, as varnok-cli chooses
        /// it for a backup; what keyed its numbers before is to be keyed again.
        std::function<void()> regionChanged;
    };

    /// Shows `list`'s rows through `window`, both of which must outlive this, in `view` first.
    MessageViews(ViewerWindow& window, FileList& list, ListView view, Hooks hooks);
    /// A sort that runs ends on its own thread unheard.
    ~MessageViews();
    MessageViews(const MessageViews&) = delete;
    MessageViews& operator=(const MessageViews&) = delete;

    ListView View() const { return view_; }
    /// Shows `view`, and reads what it needs.
    void SetView(ListView view);
    /// Whether the messages of the rows are being read or the table sorted, or the views are to
    /// be made anew.
    bool Working() const {
        return scan_.Running() || refreshPending_ || sortingTo_.has_value() || conversationsComing_;
    }

    // What the session tells of the list.

    /// The list's rows changed, or the search that found them or the list's own work ended.
    void RowsChanged();
    /// The found files may have been written over in place: they are read again.
    void ReadAgain();

    // The table.
    std::size_t MessageRowCount() const { return tableRows_.size(); }
    std::string MessageCell(std::size_t row, MessageColumn column) const;
    /// Sorts by `column`; by the column it is sorted by already (or is being sorted by), the other
    /// way. Stable; messages without a date go last either way. More rows than a window's turn
    /// may take (kMostRowsSortedAtOnce) are sorted on a thread of their own, as the list's orders
    /// are: the table shows its rows as they were until the sort is done, and a newer sort, by a
    /// click or as the rows change, wins over an older one.
    void SortMessagesBy(MessageColumn column);
    /// The sort the table's rows are shown in.
    const MessageSort& SortOfMessages() const { return sort_; }
    void SelectMessageRow(std::size_t row);
    std::optional<std::size_t> SelectedMessageRow() const;
    /// The table's rows selected changed to `rows` (the window's table selects many, with Shift
    /// and Ctrl clicks and Ctrl+A): their messages stay selected through a sort, until the found
    /// files change.
    void SelectMessageRows(const std::vector<std::size_t>& rows);
    /// The listed files of the table's selected rows, in the list's order.
    std::vector<std::string> SelectedMessagePaths() const;

    // The conversations, the newest first.
    std::size_t ConversationCount() const { return conversations_.size(); }
    ConversationRow ConversationAt(std::size_t index) const;
    void ChooseConversation(std::size_t index);
    std::optional<std::size_t> ChosenConversation() const;
    const std::vector<ThreadItem>& Thread() const { return thread_; }
    void ChooseThreadMessage(std::size_t item);
    std::optional<std::size_t> ChosenThreadItem() const;
    /// The listed files of the chosen conversation's messages, oldest first; none while none is
    /// chosen.
    std::vector<std::string> ChosenConversationPaths() const;

    /// Takes the address book's names from now on.
    void SetContactNames(ContactNames names);
    /// Sets how many threads read the messages (a seam for tests).
    void SetScanThreads(unsigned threads) { scanThreads_ = threads; }
    /// The most rows the table is sorted in, and the conversations made of, on the window's
    /// thread, at once: a few milliseconds of it. More are on a thread of their own, and the
    /// views show what they showed until it is done.
    static constexpr std::size_t kMostRowsSortedAtOnce = 16'384;
    /// Sets how many rows are sorted at once, instead of kMostRowsSortedAtOnce (a seam for tests,
    /// which sort a few rows and make their conversations on a thread of their own).
    void SetMostRowsSortedAtOnce(std::size_t rows) { mostRowsSortedAtOnce_ = rows; }

  private:
    /// A found file's message, once read: a few numbers, its texts kept once for many messages
    /// (parties_, labels_, textKeys_), so that a million of them take tens of megabytes, and a
    /// sort on another thread takes a copy of them.
    struct FileMessage {
        /// The stored time, beside the rest so that making and sorting the views reads no entry.
        std::int64_t timeMs = 0;
        /// What the sort by text compares, in textKeys_: the first line's start, as the search
        /// compares. Four gigabytes of keys, of tens of millions of files, would reach past it:
        /// the files past them would sort by others' keys.
        std::uint32_t textKeyAt = 0;
        /// ContactIdentity's key, as an index into contacts_.
        std::uint32_t contact = 0;
        /// The party as this message spells it, as an index into parties_.
        std::uint32_t party = 0;
        /// The folder and the kind as the table shows them, as indices into labels_.
        std::uint32_t folder = 0;
        std::uint32_t kind = 0;
        std::uint16_t textKeyBytes = 0;
        /// Whether the file holds a message.
        bool holdsMessage = false;
        bool sent = false;
    };
    /// The keys of the sort by text of the messages read, one after another in blocks that never
    /// move, so that a sort on another thread reads the keys it was given while more are added.
    class TextKeys {
      public:
        using Blocks = std::vector<std::shared_ptr<char[]>>;
        /// Keeps `key` (of kTextKeyBytes at most), and returns where.
        std::size_t Add(std::string_view key);
        static std::string_view At(const Blocks& blocks, std::size_t at, std::size_t bytes);
        const Blocks& AllBlocks() const { return blocks_; }
        void Clear();

      private:
        static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
        Blocks blocks_;
        /// The bytes of the last block taken.
        std::size_t used_ = 0;
    };
    /// A found file's index in files_; a folder of four thousand million files is not listed.
    using FileIndex = std::uint32_t;
    /// Where a file has no row.
    static constexpr FileIndex kNoRow = static_cast<FileIndex>(-1);
    /// The texts a sort of the table makes its keys of, beside the messages: taken from the views,
    /// so that a sort reads them on any thread.
    struct SortTexts {
        std::vector<std::string> labels;
        /// The contact each party shows (ContactText), by its index in parties_.
        std::vector<std::string> partyTexts;
        TextKeys::Blocks textKeys;
    };
    /// What a sort by a column reads of a file's message: whether it holds one, and its time, its
    /// contact, its label or where its text's key is; side by side for every file, so that a sort
    /// on another thread takes a copy of a few bytes a file.
    struct SortFact {
        std::int64_t value = 0;
        std::uint16_t keyBytes = 0;
        bool holdsMessage = false;
    };
    /// The table as a sort leaves it: its rows (files), and the row of each file, or kNoRow.
    struct SortedTable {
        std::vector<FileIndex> rows;
        std::vector<FileIndex> rowOfFile;
    };
    /// What a sort by `column` reads of the views' texts.
    SortTexts TextsToSortBy(MessageColumn column) const;
    /// What a sort by `column` reads of each found file's message.
    std::vector<SortFact> FactsToSortBy(MessageColumn column) const;
    /// `rows` in the order `sort` asks for, of `facts` (one for each found file) and `texts`; on
    /// any thread.
    static SortedTable Sorted(const MessageSort& sort, const std::vector<FileIndex>& rows,
                              const std::vector<SortFact>& facts, const SortTexts& texts);
    struct Conversation {
        std::string contact;
        std::vector<FileIndex> files;  // oldest first
        std::int64_t lastMs = 0;
    };
    /// What making the conversations reads of a found file's message.
    struct TimedContact {
        std::int64_t timeMs = 0;
        std::uint32_t contact = 0;
        bool holdsMessage = false;
    };
    /// The conversations of `rows` (files), of `factOf(file)` (a TimedContact) and `contacts`
    /// (contacts_), newest first; on any thread.
    template <typename FactOf>
    static std::vector<Conversation> ConversationsOf(const std::vector<FileIndex>& rows,
                                                     const FactOf& factOf,
                                                     const std::vector<std::string>& contacts);
    /// Makes the conversations of `rows` anew: at once when there are few, otherwise on a thread
    /// of its own; stops a making that runs.
    void MakeConversations(const std::vector<FileIndex>& rows);
    /// Shows `conversations`, and the chosen one's thread.
    void ShowConversations(std::vector<Conversation> conversations);

    /// Reads the unread messages of the rows, unless the list is working, and remakes the views.
    void Refresh();
    /// Takes the list's found files, when they are others than the messages are of.
    void FollowFiles();
    /// Empties the views while they are not shown, as the rows they were made of may be gone.
    void EmptyViews();
    void Scanned(std::vector<ScannedFile>& batch);
    void ScanFinished();
    /// Remakes the table, the conversations and the thread from the rows read, and tells the
    /// window.
    void Remake();
    /// Reads the numbers without a country code as numbers of the country the messages read
    /// carry most often (interop::ChooseRegion), keying every contact again when that changes.
    void SettleRegion();
    /// Shows the rows `rows` (files, in the list's order or as the table shows them) in `sort`'s
    /// order: at once when there are few, otherwise once a sort on a thread of its own is done;
    /// stops a sort that runs.
    void SortTableRows(std::vector<FileIndex> rows, const MessageSort& sort);
    /// Shows `table` as the table's rows, sorted as `sort` says.
    void ShowTable(SortedTable table, const MessageSort& sort);
    /// Stops the sort of the table that runs; its rows are not shown.
    void StopTableSort();
    /// Stops the making of the conversations that runs; they are not shown.
    void StopConversations();
    void MakeThread();
    /// The list's row of the found file `file` (an index into files_), while it is still where
    /// the views were last made.
    std::optional<std::size_t> ListRowOf(std::size_t file) const;
    /// The found file of the list's selected row.
    std::optional<std::size_t> SelectedFile() const;
    std::string ContactText(const FileMessage& message) const;
    /// The label of `text` in labels_, made when it is new.
    std::uint32_t LabelOf(std::string text);
    /// The listed files of `files` (indices into files_) that are still listed, in `files`' order.
    std::vector<std::string> ListedPathsOf(const std::vector<FileIndex>& files) const;

    ViewerWindow& window_;
    FileList& list_;
    Hooks hooks_;
    ListView view_;
    /// The views are to be remade once they are shown.
    bool stale_ = true;

    /// The found files the messages are of, and the message of each, by its index there.
    std::shared_ptr<const std::vector<std::string>> files_;
    std::vector<FileMessage> messages_;
    /// What the cache keeps of each found file's message (null until read), for the cells and
    /// the thread.
    std::vector<std::shared_ptr<const MessageCache::Entry>> entries_;
    /// The found files the scan reads, and how many were read since the views were last made.
    std::vector<std::size_t> scanFiles_;
    std::size_t readSinceRemade_ = 0;
    unsigned scanThreads_ = FileThreads();
    MessageScan scan_;

    interop::FolderTypes folderTypes_;
    /// The parties of the message Scanned reads, as interop::OtherParty takes them.
    MessageView partyView_;
    /// Each contact met (ContactIdentity's key), and the index there of each contact and of each
    /// spelling of a party met, as reading a number takes a while; so that a message keeps its
    /// contact as a number, and the conversations are made without comparing texts.
    std::vector<std::string> contacts_;
    std::unordered_map<std::string, std::uint32_t> indexOfContact_;
    /// Each party as messages spell it, in UTF-8; the contact and the spelling (indices into
    /// contacts_ and parties_) of each party met as it is stored.
    std::vector<std::string> parties_;
    struct PartyOf {
        std::uint32_t contact = 0;
        std::uint32_t party = 0;
    };
    std::unordered_map<std::string, PartyOf> partyOf_;
    /// The country codes of the numbers of the found files' messages read, senders and
    /// recipients alike.
    interop::CountryCodeTally countryCodes_;
    TextKeys textKeys_;
    /// Each folder and kind as the table shows them, and the index there of each.
    std::vector<std::string> labels_;
    std::unordered_map<std::string, std::uint32_t> indexOfLabel_;
    ContactNames names_;

    /// Gone with the views: what they asked to run later is not run then.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    bool refreshPending_ = false;

    /// The found files of the table's rows (indices into files_); the table's row of each found
    /// file, and its row in the list, as the views were last made (or kNoRow).
    std::vector<FileIndex> tableRows_;
    std::vector<FileIndex> tableRowOfFile_;
    std::vector<FileIndex> listRowOfFile_;
    MessageSort sort_;
    /// The sort that runs on a thread of its own, and the rows it sorts, while one runs.
    std::optional<MessageSort> sortingTo_;
    std::vector<FileIndex> rowsSorting_;
    std::size_t mostRowsSortedAtOnce_ = kMostRowsSortedAtOnce;
    using SortChannel = OwnerChannel<MessageViews>;
    std::shared_ptr<SortChannel> sortChannel_;
    /// The conversations are being made on a thread of their own (ConversationsOf).
    bool conversationsComing_ = false;
    std::shared_ptr<SortChannel> conversationsChannel_;
    /// The found files of the table's selected rows (SelectMessageRows).
    std::vector<FileIndex> selectedFiles_;

    std::vector<Conversation> conversations_;
    std::optional<std::string> chosenContact_;
    std::vector<ThreadItem> thread_;
    /// The found file of each item of thread_.
    std::vector<std::size_t> threadFiles_;
};

}  // namespace varnok
