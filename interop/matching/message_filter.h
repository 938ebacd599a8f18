#pragma once
// Which decoded messages to take: by time, party, text, kind and phone folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/contact_identity.h"

namespace varnok::interop {

/// What the user asked for, as typed (UTF-8). Every criterion given must match.
struct FilterCriteria {
    std::optional<std::string> since;    // the stored time is this or later
    std::optional<std::string> until;    // the stored time is before this
    std::optional<std::string> contact;  // the sender's or the recipient's contact
    std::optional<std::string> text;     // in the text, without regard to case, ё as е
    std::optional<std::string> kind;     // "sms" or "mms"
    std::optional<std::string> folder;   // the phone folder's name, without regard to case

    bool operator==(const FilterCriteria&) const = default;
};

/// Milliseconds since 1970-01-01 00:00:00 of an ISO date ("2008-01-31", midnight) or date-time
/// ("2008-01-31T18:30", "2008-01-31 18:30:15"), read like the stored time stamps: with no zone.
/// Throws Error naming `text` when it is neither.
std::int64_t ParseLocalDateTime(std::string_view text);

class MessageFilter {
  public:
    /// Throws Error naming the criterion that cannot be read. `contacts` tells whole numbers of
    /// the contact criterion and of the addresses apart.
    MessageFilter(const FilterCriteria& criteria, ContactIdentity contacts);

    /// Whether the message matches every criterion. Texts are compared as the window shows them.
    /// A contact written as a number (IsNumberText, with full-width and Arabic-Indic digits read
    /// as ASCII ones) is compared by digits: it matches an address that is the same number however
    /// spelled ("8 916 777 88 99" matches "+79167778899"), and one that holds its digits, as
    /// written or as the number is dialled in full ("+7 900 123" matches "+79001234567" and
    /// "8 (900) 123-45-67"). Any other is looked for as text, without regard to case, ё as е
    /// ("MTS 2"). A contact that no stored address can hold matches nothing. The
    /// text and the folder are compared with every stored character kept; the text without
    /// regard to case, ё as е.
    bool Matches(const MessageView& view, const RecordFacts& facts) const;

    /// Whether Matches reads the UTF-8 folder name or text (MessageView::FolderUtf8, TextUtf8).
    bool ReadsUtf8Texts() const { return text_.has_value() || folder_.has_value(); }

  private:
    bool MatchesContact(std::string_view address) const;

    ContactIdentity contacts_;
    std::optional<std::int64_t> sinceMs_;
    std::optional<std::int64_t> untilMs_;
    std::optional<std::string> contactDigits_;
    std::optional<std::string> contactNumber_;  // the contact, when it is a whole number
    std::optional<AnsiText> contactText_;       // folded for search
    std::optional<std::string> text_;           // UTF-8, folded for search
    std::optional<std::uint8_t> kindByte_;
    std::optional<std::string> folder_;  // UTF-8, in lower case
    bool matchesNothing_ = false;
};

}  // namespace varnok::interop
