#pragma once
// Names for the numbers of messages, from an address book (vCard or Google's contacts CSV): a
// card's number names every spelling of it that the contact rule takes for the same contact.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/message_view.h"
#include "interop/contacts/address_cards.h"
#include "interop/matching/contact_identity.h"
#include "interop/matching/message_parties.h"

namespace varnok::interop {

/// The names of an address book's numbers. Safe to ask on many threads at once.
class AddressBook {
  public:
    /// The names of `cards`, each number compared by `contacts`: a number on two cards takes the
    /// first card's name.
    AddressBook(const AddressCards& cards, const ContactIdentity& contacts);

    /// The address book in the file at `path`. Throws FileError naming the path and the reason
    /// when it cannot be read or is no address book.
    static AddressBook Read(const std::string& path, const ContactIdentity& contacts);

    /// The name (UTF-8) of `address` (Windows-1251, as the message view shows it), or "" when no
    /// card has it.
    const std::string& NameOf(std::string_view address) const;

    /// The cards passed over, each naming the card and why.
    const std::vector<std::string>& Notes() const { return notes_; }

  private:
    ContactIdentity contacts_;
    std::unordered_map<std::string, std::string> nameByContact_;
    std::vector<std::string> notes_;
};

/// How every output writes a named party: "Иван Петров (+79167778899)"; the party alone when
/// `name` is empty.
std::string NamedParty(std::string_view name, std::string_view party);

/// The names the outputs give the messages' other parties: none without an address book.
class MessageNames {
  public:
    /// No address book: every output stays as it is without one.
    MessageNames() = default;
    /// The names of `book`, each message's other party told by `folderTypes`.
    MessageNames(std::shared_ptr<const AddressBook> book, FolderTypes folderTypes);

    /// Whether an address book was given, so that the outputs carry a name for every message.
    bool Given() const { return book_ != nullptr; }

    /// The name of a message's other party (OtherParty), "" when no card has it or no address
    /// book was given, and whether the party is the sender (else the recipient; without an
    /// address book, the sender).
    struct PartyName {
        const std::string& name;
        bool ofSender;
    };
    PartyName Of(const MessageView& view) const;

    /// The sender and the recipient as the fields show them, in UTF-8 (ShownAsUtf8), the other
    /// party written with its name (NamedParty) after the field's one space in front.
    struct Fields {
        std::string sender;
        std::string recipient;
    };
    Fields FieldsOf(const MessageView& view) const;

  private:
    std::shared_ptr<const AddressBook> book_;
    FolderTypes folderTypes_;
};

/// The names without an address book, for the outputs' callers that have none.
const MessageNames& WithoutAddressBook();

}  // namespace varnok::interop
