#pragma once
// What the viewer's search field matches: one typed text looked for in the message's text, its
// contacts and its date at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/contact_identity.h"
#include "interop/message_filter.h"

namespace varnok::interop {

/// What the search field looks for in `typed`: the text without the white space around it.
std::string_view SearchFieldText(std::string_view typed);

/// A message matches the typed text when any of these holds:
/// - its text holds it, as MessageFilter's text criterion compares (without regard to case, ё as
///   е);
/// - its sender or recipient is that contact, as MessageFilter's contact criterion compares
///   (phone numbers as numbers, names as text);
/// - it is a date of the message: an ISO year, month or day ("2008", "2008-01", "2008-01-21")
///   that the stored time falls in, or a part of the date and time as the window shows them
///   ("01.1.2008", "18:30").
class SearchFieldQuery {
  public:
    /// `typed` is UTF-8 with the white space around it ignored; it must not be empty then.
    SearchFieldQuery(std::string_view typed, const ContactIdentity& contacts);

    /// Reads the view's TextUtf8: the read must build the UTF-8 forms.
    bool Matches(const MessageView& view, const RecordFacts& facts) const;

  private:
    MessageFilter byText_;
    MessageFilter byContact_;
    std::string typed_;
    /// The stored times of the typed ISO year, month or day: from `first` to before `end`.
    std::optional<std::int64_t> firstMs_;
    std::optional<std::int64_t> endMs_;
};

}  // namespace varnok::interop
