#pragma once
// The messages as conversations on one self-contained HTML page: grouped by the other party's
// contact, each conversation in time order, the one with the newest message first.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/contact_identity.h"
#include "interop/matching/message_parties.h"
#include "platform/scratch_file.h"

namespace varnok::interop {

/// One message of the page, made on any thread.
struct ConversationEntry {
    std::string contact;  // the other party's contact (ContactIdentity): its conversation
    std::string party;    // the other party in UTF-8, as this message spells it
    std::string numbers;  // the digits the party is dialled with in full, separated by spaces
    std::string marks;    // the folder, kind, read and locked marks, as HTML
    // The message's element, everything from the file escaped, up to where its marks go when
    // they differ from the message's before it; the page closes it.
    std::string html;
};

/// The message as the page shows it: text with its line breaks, date and time, folder, kind,
/// read and locked marks; sent messages and drafts on the right, received ones on the left.
ConversationEntry ConversationMessage(const MessageView& view, const RecordFacts& facts,
                                      const FolderTypes& folderTypes,
                                      const ContactIdentity& contacts);

/// Collects the messages of the page. Puts every message's element aside in a ScratchFile until
/// the page is written; in memory it holds only the conversations' parties, the few different
/// marks, and each message's time, marks and place.
class ConversationPage {
  public:
    /// Adds a message stored at `localMs`; messages of the same time keep the order they came in.
    /// Throws FileError when the element cannot be put aside.
    void Add(const ConversationEntry& entry, std::int64_t localMs);

    /// Writes the whole page in UTF-8: no external files, readable with scripts off, on a phone
    /// screen and on paper. It starts with a list of the conversations (the party, how many
    /// messages, the day of the last one), each linked to the conversation; a conversation is
    /// headed by the spelling of its party met most often (the first met of equals), and its
    /// messages stand under a heading for each day; a message shows its marks where they differ
    /// from the message's before it. A small inline script filters the messages by typed text,
    /// in their texts and their conversation's contact, and says how many it found. The page
    /// goes to `write` piece by piece, so that it is never held whole. Throws FileError when an
    /// element cannot be read back.
    void Write(const std::function<void(std::string_view)>& write) const;

  private:
    struct Message {
        std::int64_t localMs;
        ScratchFile::Piece html;
        std::size_t marks;  // index into marks_
    };
    struct Spelling {
        std::string party;
        std::size_t count;
    };
    struct Conversation {
        std::vector<Spelling> spellings;                          // in the order they were met
        std::unordered_map<std::string, std::size_t> bySpelling;  // index into spellings
        std::string numbers;
        std::vector<Message> messages;
    };
    std::vector<Conversation> conversations_;
    std::unordered_map<std::string, std::size_t> byContact_;  // index into conversations_
    std::vector<std::string> marks_;
    std::unordered_map<std::string, std::size_t> byMarks_;  // index into marks_
    std::size_t count_ = 0;
    ScratchFile htmls_;
};

}  // namespace varnok::interop
