/*
 * Turns an address book file into a map from contact key to name, then uses it to name the other
 * party of a message. Read loads the file and the constructor fills the map; MessageNames shares
 * the finished book, picks the sender or recipient by the folder's type and looks that address up.
 * Numbers and message addresses go through the same KeyOf, so different spellings of one contact
 * can meet.
 */
#include "interop/contacts/address_book.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "format/ansi_text.h"
#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"
#include "platform/errors.h"
#include "platform/file_input.h"

namespace varnok::interop {

AddressBook::AddressBook(const AddressCards& cards, const ContactIdentity& contacts)
    : contacts_(contacts), notes_(cards.notes) {
    for (const AddressCard& card : cards.cards) {
        for (const std::string& number : card.numbers) {
            // Addresses are compared in Windows-1251, as the messages keep them; digits written
            // in other scripts (Arabic-Indic, full width) are read as the ASCII ones.
            const std::optional<AnsiText> address = Utf8ToWindows1251(WithAsciiDigits(number));
            // A number that Windows-1251 cannot hold is skipped. emplace leaves an existing key
            // alone, so the first card keeps the contact's name.
            if (address)
                nameByContact_.emplace(contacts_.KeyOf(*address), card.name);
        }
    }
}

AddressBook AddressBook::Read(const std::string& path, const ContactIdentity& contacts) {
    const auto fail = [&path](const std::string& reason) {
        return FileError("cannot read the address book", path, reason);
    };
    // One byte more than is read, to tell a file that is too large; left unfilled, as most of it
    // is never written.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kMostAddressBookBytes + 1);
    std::size_t length = 0;
    try {
        length = ReadFileStart(path, buffer.get(), kMostAddressBookBytes + 1);
    } catch (const FileError& error) {
        throw fail(error.Reason());
    }
    if (length > kMostAddressBookBytes) {
        throw fail("it is larger than " + std::to_string(kMostAddressBookBytes >> 20) +
                   " MiB, the most that is read");
    }
    try {
        // The span stops at length because the rest of the buffer is uninitialised.
        return AddressBook(ReadAddressCards(std::span(buffer.get(), length)), contacts);
    } catch (const Error& error) {
        throw fail(error.what());
    }
}

namespace {

// NameOf and Of return references to this string, so it must outlive their calls; a local empty
// string would dangle.
const std::string kNoName;

}  // namespace

// The result refers into the map or to kNoName, so a found name is valid only as long as this
// book.
const std::string& AddressBook::NameOf(std::string_view address) const {
    if (nameByContact_.empty())
        return kNoName;
    const auto found = nameByContact_.find(contacts_.KeyOf(address));
    return found == nameByContact_.end() ? kNoName : found->second;
}

std::string NamedParty(std::string_view name, std::string_view party) {
    if (name.empty())
        return std::string(party);
    return std::string(name) + " (" + std::string(party) + ")";
}

MessageNames::MessageNames(std::shared_ptr<const AddressBook> book, FolderTypes folderTypes)
    : book_(std::move(book)), folderTypes_(std::move(folderTypes)) {}

MessageNames::PartyName MessageNames::Of(const MessageView& view) const {
    // Without an address book the outputs take no more time than before.
    if (!book_)
        return {kNoName, true};
    const MessageType type = folderTypes_.TypeOf(ShownField(view.FolderUtf8));
    const bool ofSender = OtherPartyIsSender(view, type);
    return {book_->NameOf(ShownField(ofSender ? view.Sender : view.Recipient)), ofSender};
}

// Both fields start as shown; only a named party is then rewritten. Name "Anna" and party
// "+79167778899" give " Anna (+79167778899)".
MessageNames::Fields MessageNames::FieldsOf(const MessageView& view) const {
    Fields fields{ShownAsUtf8(view.Sender), ShownAsUtf8(view.Recipient)};
    const PartyName party = Of(view);
    if (!party.name.empty()) {
        const AnsiText& field = party.ofSender ? view.Sender : view.Recipient;
        (party.ofSender ? fields.sender : fields.recipient) =
            " " + NamedParty(party.name, ShownAsUtf8(ShownField(field)));
    }
    return fields;
}

const MessageNames& WithoutAddressBook() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference.
    static const MessageNames kNone;
    return kNone;
}

}  // namespace varnok::interop
