/*
 * Maps a phone folder's name to a message type, and uses that type to pick which of a message's
 * two addresses is the other party. Names are case-folded both when stored and when looked up, so
 * the two sides must keep using the same folding. A caller adds its rules first, then passes the
 * result of TypeOf to OtherParty.
 */
#include "interop/matching/message_parties.h"

#include "interop/matching/russian_text.h"
#include "platform/errors.h"

namespace varnok::interop {

FolderTypes::FolderTypes() {
    const std::pair<std::string_view, MessageType> builtIn[] = {
        {"Inbox", MessageType::Received}, {"Входящие", MessageType::Received},
        {"Outbox", MessageType::Sent},    {"Sent", MessageType::Sent},
        {"Исходящие", MessageType::Sent}, {"Отправленные", MessageType::Sent},
        {"Drafts", MessageType::Draft},   {"Черновики", MessageType::Draft},
    };
    for (const auto& [name, type] : builtIn)
        types_[FoldCaseUtf8(name)] = type;
}

void FolderTypes::AddRule(std::string_view rule) {
    // The last equals sign splits the rule, so a name may hold one itself: "A=B=sent" gives the
    // name "A=B".
    const std::size_t equals = rule.rfind('=');
    const auto fail = [&rule](const std::string& reason) {
        throw Error("cannot use folder type \"" + std::string(rule) + "\": " + reason);
    };
    // The throw in fail ends the call here; otherwise npos + 1 would wrap to 0 and the whole rule
    // would be taken as the type.
    if (equals == std::string_view::npos)
        fail("write it as NAME=received, NAME=sent or NAME=draft");
    const std::string_view typeName = rule.substr(equals + 1);
    MessageType type = MessageType::Received;
    if (typeName == "received")
        type = MessageType::Received;
    else if (typeName == "sent")
        type = MessageType::Sent;
    else if (typeName == "draft")
        type = MessageType::Draft;
    else
        fail("the type must be received, sent or draft");
    // Assignment, unlike emplace, lets a later rule replace a built-in or earlier one; spaces
    // around the name stay part of it.
    types_[FoldCaseUtf8(rule.substr(0, equals))] = type;
}

MessageType FolderTypes::TypeOf(std::string_view folderName) const {
    const auto found = types_.find(FoldCaseUtf8(folderName));
    return found == types_.end() ? MessageType::Received : found->second;
}

bool OtherPartyIsSender(const MessageView& view, MessageType type) {
    const bool senderFirst = type == MessageType::Received;
    const std::string_view first = ShownField(senderFirst ? view.Sender : view.Recipient);
    // A received message with an empty sender gives false, hence the recipient; if both are empty,
    // OtherParty returns an empty text.
    return first.empty() ? !senderFirst : senderFirst;
}

std::string_view OtherParty(const MessageView& view, MessageType type) {
    return ShownField(OtherPartyIsSender(view, type) ? view.Sender : view.Recipient);
}

}  // namespace varnok::interop
