#pragma once
// The cards of an address book as other programs write them: vCard 2.1, 3.0 and 4.0 (Google,
// Outlook, Apple, old phones: folded lines, quoted-printable with soft line breaks, CHARSET=
// parameters) and Google's contacts CSV. Only what names a number is read: each card's name and
// its numbers. Over the core alone, so that the fuzzer explores it with the core.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnok::interop {

/// One person of an address book.
struct AddressCard {
    std::string name;                  // UTF-8: FN, else N, else ORG; in CSV "Name", else parts
    std::vector<std::string> numbers;  // UTF-8, as written ("+7 916 777-88-99"), in their order

    bool operator==(const AddressCard&) const = default;
};

/// What an address book holds, and what was passed over.
struct AddressCards {
    std::vector<AddressCard> cards;  // in the file's order; cards without a number left out
    // One for each card passed over, naming it ("card 3, line 17") and why; the others are read.
    std::vector<std::string> notes;
};

/// An address book of at most this many bytes is read; a larger one is refused whole.
inline constexpr std::size_t kMostAddressBookBytes = 64 << 20;

/// The cards of `bytes`, a vCard file (its first line BEGIN:VCARD) or Google's contacts CSV (its
/// header naming "Phone 1 - Value"). A card that cannot be read (one without a name, an unknown
/// CHARSET, broken quoted-printable, one without its END:VCARD, a CSV row whose quotes do not
/// close) is passed over with a note. Texts without a CHARSET are UTF-8 where they are UTF-8,
/// else Windows-1251, as old phones write them. Throws Error with the reason when `bytes` are
/// neither kind of address book.
AddressCards ReadAddressCards(std::span<const std::uint8_t> bytes);

}  // namespace varnok::interop
