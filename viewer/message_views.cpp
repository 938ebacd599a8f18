/*
 * Turns what a background scan reads of the listed files into a sortable table of messages, a list
 * of conversations and the thread of the chosen one. Refresh starts a scan of the files not read
 * yet, Scanned files each result under the file's index in messages_ and entries_, and Remake
 * builds the views from those two. Conversations and sorts of few rows are made at once; larger
 * ones run on a worker thread over copies, and their results come back to the window's thread.
 * File indexes, list rows and table rows are separate numberings, joined by listRowOfFile_ and
 * tableRowOfFile_.
 */
#include "viewer/message_views.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/matching/russian_text.h"
#include "viewer/text_part.h"
#include "viewer/window_calls.h"
#include "viewer/worker_threads.h"

namespace varnok {

namespace {

/// The views are remade once at least so many messages were read since they were last, or as
/// many as they show already: a read of many files remakes them a few times, not for each batch.
constexpr std::size_t kFewestReadToRemake = 256;

/// How much of a text's first line the sort by text compares.
constexpr std::size_t kTextKeyBytes = 64;

constexpr std::int64_t kDayMs = 86'400'000;

// The day of a stored time, counted from 1970-01-01, earlier days negative.
std::int64_t DayOf(std::int64_t localMs) {
    // Division drops the fraction towards zero, so times before 1970 need a step down: -1 ms
    // divides to 0 with remainder -1 and becomes day -1, while exactly -86'400'000 ms has no
    // remainder and is day -1 already.
    return localMs / kDayMs - (localMs % kDayMs < 0 ? 1 : 0);
}

std::string TwoDigits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

/// The first line of `text`.
std::string_view FirstLine(std::string_view text) {
    // Without a line break find_first_of gives npos, and substr then returns the whole text; a
    // text that begins with a line break gives an empty line.
    return text.substr(0, text.find_first_of("\r\n"));
}

/// Where `text` (UTF-8) holds `folded` (as FoldForSearchUtf8 makes it), compared as a search
/// compares.
std::vector<TextRange> MatchesIn(std::string_view text, const std::string& folded) {
    std::vector<TextRange> matches;
    // An empty search must leave here: it would be found at every place, and the loop below,
    // stepping by its length, would never advance. Folding the whole text first spares texts
    // without a match the slower mapping.
    if (folded.empty() || interop::FoldForSearchUtf8(text).find(folded) == std::string::npos)
        return matches;
    // Folding may change a character's length: the folded text is made a character at a time,
    // with the place in `text` each of its bytes comes from.
    std::string textFolded;
    std::vector<std::size_t> origin;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = CharacterEnd(text, at);
        const std::string character = interop::FoldForSearchUtf8(text.substr(at, end - at));
        textFolded += character;
        // One entry for each folded byte: a character at byte 5 that folds to two bytes adds 5
        // twice, so any folded place leads back to the start of its character.
        origin.insert(origin.end(), character.size(), at);
        at = end;
    }
    origin.push_back(text.size());
    for (std::size_t from = textFolded.find(folded); from != std::string::npos;
         from = textFolded.find(folded, from + folded.size())) {
        // The match's last byte is looked up rather than the one after it, so that the range ends
        // where the last matched character ends in `text`. The next find starts behind the match,
        // so matches never overlap: "aa" in "aaaa" is found at 0 and 2.
        const std::size_t last = from + folded.size() - 1;
        matches.push_back({origin[from], CharacterEnd(text, origin[last])});
    }
    return matches;
}

/// Runs `make` on a worker thread of its own and hands what it makes to `show` with the owner
/// on the owner's thread, unless newer work has started on `channel` by then. Without a thread,
/// both run here, with `owner`. Returns whether a thread took the work.
template <typename Owner, typename Make, typename Show>
bool OnAWorkerThread(const std::shared_ptr<OwnerChannel<Owner>>& channel, Owner& owner, Make make,
                     Show show) {
    // Taken before the thread starts, so that a later StartWork on the same channel, also one made
    // merely to stop the work, leaves this result outdated.
    const unsigned generation = channel->StartWork();
    try {
        // The thread holds the channel and copies of `make` and `show`, but not the owner, which
        // may be gone before it ends. `make` must therefore read only what it carries itself.
        StartWorkerThread([channel, generation, make, show] {
            OwnerChannel<Owner>::Post(
                channel, generation,
                [made = make(), show](Owner& owner) mutable { show(owner, std::move(made)); });
        });
        return true;
    } catch (const std::system_error&) {
        // Here `show` has run before the function returns. Callers set their marks of work under
        // way only when true is returned; set after a false, nothing would clear them.
        show(owner, make());
        return false;
    }
}

}  // namespace

// A key that does not fit in the rest of the last block starts a new one, so no key spans two
// blocks; a key must not be longer than a block. Bytes once written are not written again, so a
// sort's thread can read earlier keys while later ones are added.
std::size_t MessageViews::TextKeys::Add(std::string_view key) {
    if (blocks_.empty() || used_ + key.size() > kBlockBytes) {
        blocks_.emplace_back(new char[kBlockBytes]);
        used_ = 0;
    }
    std::copy(key.begin(), key.end(), blocks_.back().get() + used_);
    // The block's index and the offset in it make one number, which At takes apart by division and
    // remainder: offset 40 in the third block is 2 * kBlockBytes + 40.
    const std::size_t at = (blocks_.size() - 1) * kBlockBytes + used_;
    used_ += key.size();
    return at;
}

std::string_view MessageViews::TextKeys::At(const Blocks& blocks, std::size_t at,
                                            std::size_t bytes) {
    return {blocks[at / kBlockBytes].get() + at % kBlockBytes, bytes};
}

// Places handed out before mean nothing afterwards, so both callers also drop or blank the
// messages_ that hold them.
void MessageViews::TextKeys::Clear() {
    blocks_.clear();
    used_ = 0;
}

InterfaceText HeaderText(MessageColumn column) {
    switch (column) {
        case MessageColumn::Date:
            return texts::kDateHeader;
        case MessageColumn::Contact:
            return texts::kContactHeader;
        case MessageColumn::Folder:
            return texts::kFolderHeader;
        case MessageColumn::Kind:
            return texts::kKindHeader;
        case MessageColumn::Text:
            break;
    }
    return texts::kTextHeader;
}

// Sorts and conversations have a channel each, since new work on a channel outdates the work
// before it: choosing another sort must not discard conversations still being made.
MessageViews::MessageViews(ViewerWindow& window, FileList& list, ListView view, Hooks hooks)
    : window_(window),
      list_(list),
      hooks_(std::move(hooks)),
      view_(view),
      scan_(
          RunOnWindowThread(window), [this](std::vector<ScannedFile>& batch) { Scanned(batch); },
          [this] { ScanFinished(); }),
      sortChannel_(std::make_shared<SortChannel>(*this, RunOnWindowThread(window))),
      conversationsChannel_(std::make_shared<SortChannel>(*this, RunOnWindowThread(window))) {}

MessageViews::~MessageViews() {
    sortChannel_->Close();
    conversationsChannel_->Close();
}

void MessageViews::SetView(ListView view) {
    if (view == view_)
        return;
    view_ = view;
    window_.ShowView(view);
    // Changes that came while the file list was shown only set stale_; the views are made up for
    // them here, when they are next looked at.
    if (view_ != ListView::Files && stale_)
        Refresh();
}

void MessageViews::FollowFiles() {
    // The found files are compared by pointer, not by content: a list that grows in place counts
    // as the same one, and Refresh then only extends messages_ and entries_.
    if (list_.Listed().Files() == files_)
        return;
    // Another search's files: the cache keeps what was read of them. What the views showed was
    // of the files before, and goes at once.
    scan_.Stop();
    // The numbered parties and labels stay, since they are looked up by their text and serve the
    // next files' messages as well.
    files_ = list_.Listed().Files();
    messages_.clear();
    entries_.clear();
    textKeys_.Clear();
    countryCodes_ = {};
    EmptyViews();
    hooks_.workChanged();
}

void MessageViews::RowsChanged() {
    FollowFiles();
    stale_ = true;
    if (view_ == ListView::Files || refreshPending_)
        return;
    // Made once the list is done with what changed it (it may start a scan of its own just
    // after), and once for many changes in a row.
    refreshPending_ = true;
    // The task may run after this object is gone. It holds only a weak pointer to alive_, so that
    // it can tell this before it touches any member.
    window_.RunOnWindowThread(
        [this, alive = std::weak_ptr<const bool>(alive_)] {
            if (alive.expired())
                return;
            refreshPending_ = false;
            // Asked again when the task runs: the view may have gone back to the file list, or
            // SetView may have refreshed already and cleared stale_.
            if (view_ != ListView::Files && stale_)
                Refresh();
            hooks_.workChanged();
        },
        std::chrono::milliseconds(0));
    hooks_.workChanged();
}

// Scan, sort and conversations are stopped first, so that no late result of theirs is shown over
// the cleared state. The rows on show stay until the next Refresh, so whatever draws them must
// expect null entries and messages without content.
void MessageViews::ReadAgain() {
    scan_.Stop();
    StopTableSort();
    StopConversations();
    std::fill(messages_.begin(), messages_.end(), FileMessage{});
    std::fill(entries_.begin(), entries_.end(), nullptr);
    textKeys_.Clear();
    hooks_.workChanged();
    RowsChanged();
}

// The chosen contact is kept, so that its thread comes back once its conversation is made again.
void MessageViews::EmptyViews() {
    StopTableSort();
    StopConversations();
    tableRows_.clear();
    tableRowOfFile_.clear();
    selectedFiles_.clear();
    conversations_.clear();
    thread_.clear();
    threadFiles_.clear();
    window_.MessageRowsReset();
    window_.ConversationsReset();
    window_.ThreadReset();
}

void MessageViews::Refresh() {
    stale_ = false;
    FollowFiles();
    const ListedFiles& listed = list_.Listed();
    // Indexed by the file's place among the found files, which may have grown; what was read of
    // the earlier ones stays where it is.
    messages_.resize(files_->size());
    entries_.resize(files_->size());
    // Nothing listed is read yet: the views are made as the scan reads, in other turns of the
    // window's thread than this one, which takes a while for a million files already.
    bool noneRead = false;
    // The found files grow while the search runs, and the list's own scan reads them: they are
    // read once that is done.
    if (!hooks_.listWorking() && !scan_.Running()) {
        // Holds file indexes, not list rows. A file that was read but holds no message has an
        // entry too, so it is not taken as unread again and again.
        std::vector<std::size_t> unread;
        unread.reserve(listed.size());
        for (std::size_t row = 0; row < listed.size(); ++row) {
            if (!entries_[listed.FileOf(row)])
                unread.push_back(listed.FileOf(row));
        }
        noneRead = !unread.empty() && unread.size() == listed.size();
        if (!unread.empty()) {
            // Results name a file by its position in the scan's own list, so a copy is kept before
            // the list is moved away: with files 7, 3, 9 a result at position 1 is of file 3.
            scanFiles_ = unread;
            Reported(window_, [&] {
                scan_.Start(files_, std::move(unread), list_.ScanCache(), nullptr, scanThreads_);
            });
            hooks_.workChanged();
        }
    }
    // Emptied only while a scan runs, whose results will fill the views again; otherwise they are
    // made from what there is.
    if (noneRead && scan_.Running()) {
        EmptyViews();
        return;
    }
    Remake();
}

void MessageViews::Scanned(std::vector<ScannedFile>& batch) {
    for (ScannedFile& scanned : batch) {
        const std::size_t file = scanFiles_[scanned.position];
        FileMessage& message = messages_[file];
        entries_[file] = std::move(scanned.message);
        const MessageCache::Entry& entry = *entries_[file];
        message.holdsMessage = entry.facts.has_value();
        if (!message.holdsMessage)
            continue;
        // The folder decides whether the message was received, and with it which of Sender and
        // Recipient is the other party.
        const interop::MessageType type = folderTypes_.TypeOf(ShownField(entry.FolderUtf8()));
        partyView_.Sender = entry.Sender();
        partyView_.Recipient = entry.Recipient();
        // Both numbers count towards the choice of region, which SettleRegion makes before the
        // views are next remade.
        countryCodes_.Add(partyView_.Sender);
        countryCodes_.Add(partyView_.Recipient);
        const std::string_view party = interop::OtherParty(partyView_, type);
        message.sent = type != interop::MessageType::Received;
        // Each spelling of a party is worked out once and then found by its text. Two spellings
        // with the same key get party numbers of their own, say 0 and 1, but share contact 0, so
        // they fall into one conversation while each is still shown as written.
        auto known = partyOf_.find(std::string(party));
        if (known == partyOf_.end()) {
            std::string key = list_.Contacts().KeyOf(party);
            // The size of contacts_ becomes the number only of a new key; for a known one emplace
            // changes nothing and gives the number it has.
            const auto [index, made] =
                indexOfContact_.emplace(key, static_cast<std::uint32_t>(contacts_.size()));
            if (made)
                contacts_.push_back(std::move(key));
            parties_.push_back(ShownAsUtf8(ShownField(party)));
            known = partyOf_
                        .emplace(party, PartyOf{index->second,
                                                static_cast<std::uint32_t>(parties_.size() - 1)})
                        .first;
        }
        message.contact = known->second.contact;
        message.party = known->second.party;
        message.timeMs = entry.facts->TimeStampMs;
        message.folder = LabelOf(std::string(ShownField(entry.FolderUtf8())));
        message.kind = LabelOf(ShownAsUtf8(ShownField(entry.Kind())));
        // The line is cut before it is folded, and folding may change its length, so the key's
        // length is stored beside its place.
        const std::string textKey = interop::FoldForSearchUtf8(
            FirstLine(ShownText(entry.TextUtf8())).substr(0, kTextKeyBytes));
        message.textKeyAt = static_cast<std::uint32_t>(textKeys_.Add(textKey));
        message.textKeyBytes = static_cast<std::uint16_t>(textKey.size());
    }
    readSinceRemade_ += batch.size();
    // With batches of 256, all listed and sorted at once, the views are remade at 256, 512, 1024
    // and 2048 messages read: the wait grows with the table, which keeps the total work in
    // proportion to the files.
    if (view_ != ListView::Files &&
        readSinceRemade_ >= std::max(kFewestReadToRemake, tableRows_.size())) {
        Remake();
    }
}

void MessageViews::ScanFinished() {
    hooks_.workChanged();
    // Rows listed while the scan ran may be unread still.
    if (view_ != ListView::Files) {
        // Besides starting a scan of rows still unread, this shows the last messages, which may
        // have been too few for Scanned to remake the views.
        Refresh();
    } else {
        stale_ = true;
    }
}

std::optional<std::size_t> MessageViews::ListRowOf(std::size_t file) const {
    const ListedFiles& listed = list_.Listed();
    // A file found after the last Remake has an index beyond the end of listRowOfFile_ and no row
    // yet.
    if (file >= listRowOfFile_.size())
        return std::nullopt;
    const FileIndex row = listRowOfFile_[file];
    // The list may have changed since the views were made.
    if (row == kNoRow || row >= listed.size() || listed.FileOf(row) != file)
        return std::nullopt;
    return row;
}

// A contact's key depends on the region, and the region on the country codes read so far, so more
// messages may join or part contacts. Contacts are then numbered anew, while party numbers stay.
void MessageViews::SettleRegion() {
    const std::string region = interop::ChooseRegion(std::nullopt, countryCodes_).region;
    if (region == list_.Contacts().Region())
        return;
    // Must come before the loop below, whose calls of KeyOf are to make the keys for the new
    // region.
    list_.SetContactRegion(region);
    contacts_.clear();
    indexOfContact_.clear();
    std::vector<std::uint32_t> contactOfParty(parties_.size());
    for (auto& [party, of] : partyOf_) {
        std::string key = list_.Contacts().KeyOf(party);
        const auto [index, made] =
            indexOfContact_.emplace(key, static_cast<std::uint32_t>(contacts_.size()));
        if (made)
            contacts_.push_back(std::move(key));
        of.contact = index->second;
        contactOfParty[of.party] = of.contact;
    }
    // Messages reach their new contact through their party, without a key being made for each: if
    // parties 0 and 1 now share a key, messages of both get the same contact.
    for (FileMessage& message : messages_) {
        if (message.holdsMessage)
            message.contact = contactOfParty[message.party];
    }
    if (hooks_.regionChanged)
        hooks_.regionChanged();
}

void MessageViews::Remake() {
    // Comes first, because it may renumber the contacts by which the conversations are gathered.
    SettleRegion();
    readSinceRemade_ = 0;
    const ListedFiles& listed = list_.Listed();
    std::vector<FileIndex> rows;
    rows.reserve(listed.size());
    listRowOfFile_.assign(messages_.size(), kNoRow);
    for (std::size_t row = 0; row < listed.size(); ++row) {
        const auto file = static_cast<FileIndex>(listed.FileOf(row));
        if (file >= entries_.size() || !entries_[file])
            continue;
        listRowOfFile_[file] = static_cast<FileIndex>(row);
        // Files without a message go in as well: the conversations pass over them, and a sorted
        // table puts them last.
        rows.push_back(file);
    }
    // Must come before the sort, which takes `rows` away.
    MakeConversations(rows);
    // In the sort asked for last.
    SortTableRows(std::move(rows), sortingTo_.value_or(sort_));
}

// Gathers the messages by contact, sorts each contact's by time, then puts the conversation with
// the latest message first: times 5 and 2 for one contact and 9 for another give the other first,
// then the files of 2 and 5. It reads only its arguments, so it can run on a worker thread.
template <typename FactOf>
std::vector<MessageViews::Conversation> MessageViews::ConversationsOf(
    const std::vector<FileIndex>& rows, const FactOf& factOf,
    const std::vector<std::string>& contacts) {
    // The conversation of each contact, by its index in contacts, once it has one.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> conversationOf(contacts.size(), kNone);
    std::vector<Conversation> conversations;
    // The time and the file of each message of each conversation, side by side, so that they
    // are sorted by time without reading the messages again.
    std::vector<std::vector<std::pair<std::int64_t, FileIndex>>> timed;
    for (const FileIndex file : rows) {
        const TimedContact fact = factOf(file);
        if (!fact.holdsMessage)
            continue;
        std::size_t& conversation = conversationOf[fact.contact];
        // A conversation is made at its contact's first message, so none is ever empty; the calls
        // of back() below and in ConversationAt rely on that. conversations and timed grow
        // together and share their indexes.
        if (conversation == kNone) {
            conversation = conversations.size();
            conversations.push_back({contacts[fact.contact], {}, 0});
            timed.emplace_back();
        }
        timed[conversation].emplace_back(fact.timeMs, file);
    }
    for (std::size_t index = 0; index < conversations.size(); ++index) {
        auto& messages = timed[index];
        const auto earlier = [](const auto& a, const auto& b) { return a.first < b.first; };
        // Listed as found or by name, a contact's messages are often in order already.
        if (!std::is_sorted(messages.begin(), messages.end(), earlier))
            std::stable_sort(messages.begin(), messages.end(), earlier);
        Conversation& conversation = conversations[index];
        conversation.files.reserve(messages.size());
        for (const auto& [timeMs, file] : messages)
            conversation.files.push_back(file);
        conversation.lastMs = messages.back().first;
        // Gives this contact's pairs back at once instead of holding all of them until the end.
        messages = {};
    }
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const Conversation& a, const Conversation& b) {
                         // Equal times fall back on the contact's key, so that conversations do
                         // not change places from one making to the next.
                         return a.lastMs != b.lastMs ? a.lastMs > b.lastMs : a.contact < b.contact;
                     });
    return conversations;
}

void MessageViews::MakeConversations(const std::vector<FileIndex>& rows) {
    StopConversations();
    const auto factOf = [this](FileIndex file) {
        const FileMessage& message = messages_[file];
        return TimedContact{message.timeMs, message.contact, message.holdsMessage};
    };
    if (rows.size() <= mostRowsSortedAtOnce_) {
        ShowConversations(ConversationsOf(rows, factOf, contacts_));
        return;
    }
    // What the making reads is copied for every found file at once, which takes a few
    // milliseconds for a million.
    struct Work {
        std::vector<FileIndex> rows;
        std::vector<TimedContact> facts;
        std::vector<std::string> contacts;
        TimedContact operator()(FileIndex file) const { return facts[file]; }
    };
    // The worker must not read messages_ itself, which Scanned goes on changing on the window's
    // thread.
    std::vector<TimedContact> facts(messages_.size());
    for (std::size_t file = 0; file < messages_.size(); ++file)
        facts[file] = factOf(static_cast<FileIndex>(file));
    auto work = std::make_shared<const Work>(Work{rows, std::move(facts), contacts_});
    const bool onAWorker = OnAWorkerThread(
        conversationsChannel_, *this,
        [work] { return ConversationsOf(work->rows, *work, work->contacts); },
        [](MessageViews& owner, std::vector<Conversation> conversations) {
            owner.conversationsComing_ = false;
            owner.ShowConversations(std::move(conversations));
            owner.hooks_.workChanged();
        });
    // The result is shown on this same thread, so it cannot arrive before the mark is set.
    if (onAWorker) {
        conversationsComing_ = true;
        hooks_.workChanged();
    }
}

void MessageViews::ShowConversations(std::vector<Conversation> conversations) {
    conversations_ = std::move(conversations);
    window_.ConversationsReset();
    // The chosen conversation may have moved or gained messages, so its thread is made again too.
    MakeThread();
}

// Takes only what the column needs, and takes it here on the window's thread, as names_ is asked
// for the contacts' names and the members may change while a worker sorts.
MessageViews::SortTexts MessageViews::TextsToSortBy(MessageColumn column) const {
    SortTexts texts;
    switch (column) {
        case MessageColumn::Date:
            break;
        case MessageColumn::Contact:
            // Each party's contact, once, however many messages it has.
            texts.partyTexts.resize(parties_.size());
            for (const auto& [spelling, of] : partyOf_) {
                FileMessage message;
                message.contact = of.contact;
                message.party = of.party;
                texts.partyTexts[of.party] = ContactText(message);
            }
            break;
        case MessageColumn::Folder:
        case MessageColumn::Kind:
            texts.labels = labels_;
            break;
        case MessageColumn::Text:
            texts.textKeys = textKeys_.AllBlocks();
            break;
    }
    return texts;
}

// What `value` means depends on the column: a time, an index into the party texts or labels, or a
// text key's place. There is a fact for each found file, listed or not, so that a file's index
// finds it directly.
std::vector<MessageViews::SortFact> MessageViews::FactsToSortBy(MessageColumn column) const {
    std::vector<SortFact> facts(messages_.size());
    for (std::size_t file = 0; file < messages_.size(); ++file) {
        const FileMessage& message = messages_[file];
        SortFact& fact = facts[file];
        fact.holdsMessage = message.holdsMessage;
        switch (column) {
            case MessageColumn::Date:
                fact.value = message.timeMs;
                break;
            case MessageColumn::Contact:
                fact.value = message.party;
                break;
            case MessageColumn::Folder:
                fact.value = message.folder;
                break;
            case MessageColumn::Kind:
                fact.value = message.kind;
                break;
            case MessageColumn::Text:
                fact.value = static_cast<std::int64_t>(message.textKeyAt);
                fact.keyBytes = message.textKeyBytes;
                break;
        }
    }
    return facts;
}

MessageViews::SortedTable MessageViews::Sorted(const MessageSort& sort,
                                               const std::vector<FileIndex>& rows,
                                               const std::vector<SortFact>& facts,
                                               const SortTexts& texts) {
    const MessageColumn column = *sort.column;
    // Texts compare as the search compares them (without regard to case, ё as е). A message's
    // text has its key from its read; the key of a text that many rows share (a contact, a
    // folder, a kind) is made once, by the index of the text.
    const std::vector<std::string>& shared =
        column == MessageColumn::Contact ? texts.partyTexts : texts.labels;
    // Sized once and never grown, since the rows hold views into these strings, which a
    // reallocation could leave dangling.
    std::vector<std::optional<std::string>> sharedKeys(shared.size());
    // What a comparison reads, side by side, so that it chases no pointer but the key's.
    struct Row {
        FileIndex file;
        bool hasMessage;
        std::int64_t timeMs;
        std::string_view key;
    };
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const FileIndex file : rows) {
        const SortFact& fact = facts[file];
        Row row{file, fact.holdsMessage, 0, {}};
        const auto index = static_cast<std::size_t>(fact.value);
        if (fact.holdsMessage && column == MessageColumn::Date) {
            row.timeMs = fact.value;
        } else if (fact.holdsMessage && column == MessageColumn::Text) {
            row.key = TextKeys::At(texts.textKeys, index, fact.keyBytes);
        } else if (fact.holdsMessage) {
            std::optional<std::string>& key = sharedKeys[index];
            if (!key)
                key = interop::FoldForSearchUtf8(shared[index]);
            row.key = *key;
        }
        sorted.push_back(row);
    }
    const bool reversed = sort.reversed;
    // Rows that compare equal keep the order they came in, so sorting a table by date and then by
    // contact leaves each contact's messages by date. Reversing swaps the comparison rather than
    // the result, which keeps that order and leaves files without a message last both ways.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
        // What holds no message has no date, nor anything else to sort by: last.
        if (!a.hasMessage || !b.hasMessage)
            return a.hasMessage && !b.hasMessage;
        if (column == MessageColumn::Date)
            return reversed ? a.timeMs > b.timeMs : a.timeMs < b.timeMs;
        return reversed ? a.key > b.key : a.key < b.key;
    });
    // The second list inverts the first: if files 7, 4, 1 are in rows 0, 1, 2, then rowOfFile[4]
    // is 1, and a file not in the table has kNoRow.
    SortedTable table{std::vector<FileIndex>(sorted.size()),
                      std::vector<FileIndex>(facts.size(), kNoRow)};
    for (std::size_t place = 0; place < sorted.size(); ++place) {
        table.rows[place] = sorted[place].file;
        table.rowOfFile[sorted[place].file] = static_cast<FileIndex>(place);
    }
    return table;
}

// `sort` must not refer to sortingTo_ itself, which StopTableSort resets; the callers pass a copy.
// Without a column the rows stay in the order given.
void MessageViews::SortTableRows(std::vector<FileIndex> rows, const MessageSort& sort) {
    StopTableSort();
    if (!sort.column) {
        SortedTable table{std::move(rows), std::vector<FileIndex>(messages_.size(), kNoRow)};
        for (std::size_t row = 0; row < table.rows.size(); ++row)
            table.rowOfFile[table.rows[row]] = static_cast<FileIndex>(row);
        ShowTable(std::move(table), sort);
        return;
    }
    // What the sort reads is taken in a few milliseconds for a million rows; the keys are made
    // on the sort's thread.
    struct Work {
        MessageSort sort;
        std::vector<FileIndex> rows;
        std::vector<SortFact> facts;
        SortTexts texts;
    };
    std::vector<SortFact> facts = FactsToSortBy(*sort.column);
    SortTexts texts = TextsToSortBy(*sort.column);
    if (rows.size() <= mostRowsSortedAtOnce_) {
        ShowTable(Sorted(sort, rows, facts, texts), sort);
        return;
    }
    auto work = std::make_shared<const Work>(Work{sort, rows, std::move(facts), std::move(texts)});
    const bool onAWorker = OnAWorkerThread(
        sortChannel_, *this,
        [work] { return Sorted(work->sort, work->rows, work->facts, work->texts); },
        [sort](MessageViews& owner, SortedTable table) {
            owner.sortingTo_.reset();
            owner.rowsSorting_.clear();
            owner.ShowTable(std::move(table), sort);
            owner.hooks_.workChanged();
        });
    if (onAWorker) {
        // Kept until the sort is done, so that SortMessagesBy can start another one from these
        // rows and not from the older ones on show.
        rowsSorting_ = std::move(rows);
        sortingTo_ = sort;
        hooks_.workChanged();
    }
}

void MessageViews::ShowTable(SortedTable table, const MessageSort& sort) {
    tableRows_ = std::move(table.rows);
    tableRowOfFile_ = std::move(table.rowOfFile);
    // Set together with the rows, so that sort_ tells the order on show while sortingTo_ tells the
    // one still to come.
    sort_ = sort;
    window_.MessageRowsReset();
}

void MessageViews::StopConversations() {
    if (!conversationsComing_)
        return;
    // Started only to outdate the work that runs: nothing waits for its thread, and its result is
    // dropped when it comes.
    conversationsChannel_->StartWork();
    conversationsComing_ = false;
    hooks_.workChanged();
}

void MessageViews::StopTableSort() {
    if (!sortingTo_)
        return;
    sortChannel_->StartWork();
    sortingTo_.reset();
    rowsSorting_.clear();
    hooks_.workChanged();
}

// Folders and kinds share one numbering. A text met before gives its earlier number; a new one
// gets the next, which is its index in labels_.
std::uint32_t MessageViews::LabelOf(std::string text) {
    const auto [label, made] =
        indexOfLabel_.emplace(std::move(text), static_cast<std::uint32_t>(labels_.size()));
    if (made)
        labels_.push_back(label->first);
    return label->second;
}

std::string MessageViews::ContactText(const FileMessage& message) const {
    if (names_) {
        if (std::optional<std::string> name = names_(contacts_[message.contact]))
            return *name;
    }
    return parties_[message.party];
}

std::string MessageViews::MessageCell(std::size_t row, MessageColumn column) const {
    if (row >= tableRows_.size())
        return {};
    const std::size_t file = tableRows_[row];
    const FileMessage& message = messages_[file];
    // The rows shown until a sort is done may have been read again since.
    if (!message.holdsMessage || !entries_[file])
        return {};
    const MessageCache::Entry& entry = *entries_[file];
    switch (column) {
        case MessageColumn::Date:
            return ShownAsUtf8(ShownField(entry.DateTime()));
        case MessageColumn::Contact:
            return ContactText(message);
        case MessageColumn::Folder:
            return labels_[message.folder];
        case MessageColumn::Kind:
            return labels_[message.kind];
        case MessageColumn::Text:
            break;
    }
    return std::string(FirstLine(ShownText(entry.TextUtf8())));
}

void MessageViews::SortMessagesBy(MessageColumn column) {
    const MessageSort latest = sortingTo_.value_or(sort_);
    // The rows of a sort that runs are newer than those shown.
    std::vector<FileIndex> rows = sortingTo_ ? rowsSorting_ : tableRows_;
    // Compared with the sort asked for last, even one still running: choosing Date twice in quick
    // succession gives it reversed, a third time forward again, and another column starts forward.
    SortTableRows(std::move(rows), {column, latest.column == column && !latest.reversed});
}

void MessageViews::SelectMessageRow(std::size_t row) {
    if (row >= tableRows_.size())
        return;
    // The selection lives in the file list, so a table row is turned into its file and that into
    // its list row; a file no longer listed selects nothing.
    if (const std::optional<std::size_t> listRow = ListRowOf(tableRows_[row]))
        window_.SelectListRow(static_cast<int>(*listRow));
}

std::optional<std::size_t> MessageViews::SelectedFile() const {
    const std::optional<int> selected = window_.SelectedListRow();
    const ListedFiles& listed = list_.Listed();
    if (!selected || *selected < 0 || static_cast<std::size_t>(*selected) >= listed.size())
        return std::nullopt;
    return listed.FileOf(static_cast<std::size_t>(*selected));
}

// Kept as files rather than rows, so that the selection still means the same messages after the
// table is sorted anew.
void MessageViews::SelectMessageRows(const std::vector<std::size_t>& rows) {
    selectedFiles_.clear();
    for (const std::size_t row : rows) {
        if (row < tableRows_.size())
            selectedFiles_.push_back(tableRows_[row]);
    }
}

std::vector<std::string> MessageViews::ListedPathsOf(const std::vector<FileIndex>& files) const {
    std::vector<std::string> paths;
    paths.reserve(files.size());
    const ListedFiles& listed = list_.Listed();
    for (const std::size_t file : files) {
        if (const std::optional<std::size_t> row = ListRowOf(file))
            paths.push_back(listed[*row]);
    }
    return paths;
}

std::vector<std::string> MessageViews::SelectedMessagePaths() const {
    std::vector<FileIndex> files = selectedFiles_;
    // Must come before the sort: its comparison reads listRowOfFile_ without a check, and only
    // files that ListRowOf accepts are sure to have a row there. The paths then follow the file
    // list's order, not the table's.
    std::erase_if(files, [this](FileIndex file) { return !ListRowOf(file); });
    std::sort(files.begin(), files.end(),
              [this](FileIndex a, FileIndex b) { return listRowOfFile_[a] < listRowOfFile_[b]; });
    return ListedPathsOf(files);
}

std::vector<std::string> MessageViews::ChosenConversationPaths() const {
    const std::optional<std::size_t> chosen = ChosenConversation();
    return chosen ? ListedPathsOf(conversations_[*chosen].files) : std::vector<std::string>{};
}

std::optional<std::size_t> MessageViews::SelectedMessageRow() const {
    const std::optional<std::size_t> file = SelectedFile();
    // A file found since the table was made may lie beyond the end of tableRowOfFile_.
    if (!file || *file >= tableRowOfFile_.size() || tableRowOfFile_[*file] == kNoRow)
        return std::nullopt;
    return tableRowOfFile_[*file];
}

ConversationRow MessageViews::ConversationAt(std::size_t index) const {
    const Conversation& conversation = conversations_.at(index);
    // The files are in order of time, so the last is the newest; its party's spelling stands for
    // the contact when there is no name.
    const std::size_t newest = conversation.files.back();
    // The conversations shown until new ones are made may have been read again since.
    return {ContactText(messages_[newest]), conversation.files.size(),
            entries_[newest] ? ShownAsUtf8(ShownField(entries_[newest]->DateTime())) : ""};
}

void MessageViews::ChooseConversation(std::size_t index) {
    if (index >= conversations_.size())
        return;
    // The contact's key is remembered instead of the index, which changes as conversations are
    // remade.
    chosenContact_ = conversations_[index].contact;
    MakeThread();
}

std::optional<std::size_t> MessageViews::ChosenConversation() const {
    for (std::size_t index = 0; chosenContact_ && index < conversations_.size(); ++index) {
        if (conversations_[index].contact == *chosenContact_)
            return index;
    }
    return std::nullopt;
}

void MessageViews::MakeThread() {
    thread_.clear();
    threadFiles_.clear();
    if (const std::optional<std::size_t> chosen = ChosenConversation()) {
        const std::string wanted = interop::FoldForSearchUtf8(list_.SearchText());
        std::optional<std::int64_t> lastDay;
        std::string lastNote;
        for (const FileIndex file : conversations_[*chosen].files) {
            // The conversations shown until new ones are made may have been read again since.
            if (!entries_[file] || !messages_[file].holdsMessage)
                continue;
            const FileMessage& message = messages_[file];
            const MessageCache::Entry& entry = *entries_[file];
            const RecordFacts& facts = *entry.facts;
            const std::size_t listRow = listRowOfFile_[file];
            const CivilDateTime moment = CivilFromUnixMilliseconds(facts.TimeStampMs);
            // lastDay is empty at first and so differs from every day, which gives the first
            // message a heading as well.
            if (const std::int64_t day = DayOf(facts.TimeStampMs); day != lastDay) {
                lastDay = day;
                ThreadItem heading;
                heading.kind = ThreadItem::Kind::Day;
                heading.when = std::to_string(moment.day) + "." + std::to_string(moment.month) +
                               "." + std::to_string(moment.year);
                heading.listRow = listRow;
                thread_.push_back(std::move(heading));
                // A heading gets a file too, so that thread_ and threadFiles_ keep the same
                // indexes.
                threadFiles_.push_back(file);
            }
            ThreadItem item;
            item.when = TwoDigits(moment.hour) + ":" + TwoDigits(moment.minute);
            item.sent = message.sent;
            const std::string text = WithNewlines(ShownText(entry.TextUtf8()));
            // Only the text's first part is shown, and matches are marked in that part alone, so
            // that their ranges fit item.text.
            item.text = text.substr(0, TextPartFrom(text, 0).end);
            item.state = {facts.Read, facts.Locked};
            const std::string note = labels_[message.folder] + " \u00b7 " + labels_[message.kind];
            // Shown only where folder or kind differs from the message before: notes A, A, B
            // appear at the first and third message. A new day does not repeat it.
            if (note != lastNote)
                item.note = lastNote = note;
            item.matches = MatchesIn(item.text, wanted);
            item.listRow = listRow;
            thread_.push_back(std::move(item));
            threadFiles_.push_back(file);
        }
    }
    window_.ThreadReset();
}

void MessageViews::ChooseThreadMessage(std::size_t item) {
    if (item >= thread_.size() || thread_[item].kind != ThreadItem::Kind::Message)
        return;
    if (const std::optional<std::size_t> listRow = ListRowOf(threadFiles_[item]))
        window_.SelectListRow(static_cast<int>(*listRow));
}

std::optional<std::size_t> MessageViews::ChosenThreadItem() const {
    const std::optional<std::size_t> file = SelectedFile();
    for (std::size_t item = 0; file && item < thread_.size(); ++item) {
        // Headings carry a file as well, so the kind is checked, or the day above a message would
        // be taken for the message.
        if (thread_[item].kind == ThreadItem::Kind::Message && threadFiles_[item] == *file)
            return item;
    }
    return std::nullopt;
}

void MessageViews::SetContactNames(ContactNames names) {
    names_ = std::move(names);
    if (view_ != ListView::Files) {
        // Names enter the sort by contact as well as the texts shown, so the table is sorted again
        // rather than just redrawn.
        Remake();
    } else {
        stale_ = true;
    }
}

}  // namespace varnok
