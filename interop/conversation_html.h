#pragma once
// The messages as conversations on one self-contained HTML page: grouped by the other party,
// each conversation in time order, the one with the newest message first.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/message_parties.h"
#include "platform/scratch_file.h"

namespace varnok::interop {

/// One message of the page, made on any thread.
struct ConversationEntry {
    std::string party;  // the other party in UTF-8: the conversation it belongs to
    std::string html;   // the message's element, everything from the file escaped
};

/// The message as the page shows it: text with its line breaks, date and time, folder, kind,
/// read and locked marks; sent messages and drafts on the right, received ones on the left.
ConversationEntry ConversationMessage(const MessageView& view, const RecordFacts& facts,
                                      const FolderTypes& folderTypes);

/// Collects the messages of the page. Puts every message's element aside in a ScratchFile until
/// the page is written; in memory it holds only the parties and each message's time and place.
class ConversationPage {
  public:
    /// Adds a message stored at `localMs`; messages of the same time keep the order they came in.
    /// Throws FileError when the element cannot be put aside.
    void Add(const ConversationEntry& entry, std::int64_t localMs);
    /// The same for the entry's party and html.
    void Add(std::string_view party, std::string_view html, std::int64_t localMs);

    /// Writes the whole page in UTF-8: no external files, readable with scripts off, on a phone
    /// screen and on paper; a small inline script filters the messages by typed text. The page
    /// goes to `write` piece by piece (its start, each conversation's heading, each message, its
    /// end), so that it is never held whole. Throws FileError when an element cannot be read
    /// back.
    void Write(const std::function<void(std::string_view)>& write) const;

  private:
    struct Message {
        std::int64_t localMs;
        ScratchFile::Piece html;
    };
    struct Conversation {
        std::string party;
        std::vector<Message> messages;
    };
    std::vector<Conversation> conversations_;
    std::unordered_map<std::string, std::size_t> byParty_;  // index into conversations_
    std::size_t count_ = 0;
    ScratchFile htmls_;
};

}  // namespace varnok::interop
