#pragma once
// Who a message was exchanged with, and whether it was received, sent or left as a draft: both
// decided by the phone folder it was kept in.

#include <string>
#include <string_view>
#include <unordered_map>

#include "format/message_view.h"

namespace varnok::interop {

/// The values of the Android restore file's `type`.
enum class MessageType { Received = 1, Sent = 2, Draft = 3 };

/// The type of each phone folder name, compared without regard to case (FoldCaseUtf8). Built in:
/// Inbox, Входящие: received; Outbox, Sent, Исходящие, Отправленные: sent; Drafts, Черновики:
/// draft. Any other name: received.
class FolderTypes {
  public:
    FolderTypes();

    /// Adds or replaces a name's type from "NAME=received", "NAME=sent" or "NAME=draft"
    /// (NAME in UTF-8). Throws Error naming `rule` when it is none of these.
    void AddRule(std::string_view rule);

    /// The type of a message kept in the folder `folderName` (UTF-8, every stored character kept).
    MessageType TypeOf(std::string_view folderName) const;

  private:
    std::unordered_map<std::string, MessageType> types_;  // by the name (UTF-8) in lower case
};

/// The other party, as the message view shows it (Windows-1251): the sender of a received
/// message, the recipient of a sent one or a draft; when that is empty, the other of the two.
std::string_view OtherParty(const MessageView& view, MessageType type);

/// Whether OtherParty is the sender (else the recipient).
bool OtherPartyIsSender(const MessageView& view, MessageType type);

}  // namespace varnok::interop
