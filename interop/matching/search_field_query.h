#pragma once
// What the viewer's search field matches: one typed text looked for in the message's text, its
// contacts, its date and its file's name at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/contact_identity.h"
#include "interop/matching/message_filter.h"

namespace varnok::interop {

/// What the search field looks for in `typed`: the text without the white space around it.
std::string_view SearchFieldText(std::string_view typed);

/// How the user of the window writes a date: as a Russian reader (a day first, "21.1.2008") or
/// as an English one (a month first, "1/21/2008"), each naming a month in their own language
/// ("июль 2008", "Jul 2008"). The caller
/// chooses it by the window's language; interop reads no locale.
enum class DateConvention { Russian, English };

/// A message matches the typed text when any of these holds:
/// - its text holds it, as MessageFilter's text criterion compares (without regard to case, ё as
///   е);
/// - its sender or recipient is that contact, as MessageFilter's contact criterion compares:
///   by digits when the typed text is written as a number (IsNumberText) and is no date or time
///   (written with its separators, or four digits that are a year from 1980 to 2099: "2008" is
///   the year, "7788" a part of a number), else as a name; and by each whole phone number that its
///   words hold ("звонил 8 916 777-88-99");
/// - it is a date or time of the message, compared as one with the stored time as the window
///   shows it: an ISO year, month or day ("2008", "2008-01", "2008-01-21"), a day with or without
///   zeros ("21.1.2008", "01.01.2008"), a time to the minute or the second ("18:30", "8:05:00"),
///   or a time and a day in either order ("18:30:15 21.1.2008"). With the English convention
///   also a day with the month first, with or without zeros ("1/21/2008", "01/21/2008"), and a
///   month by its English name or its first three letters with the year, without regard to case
///   ("Jan 2008", "january 2008"). With the Russian one a month by its Russian name as it stands
///   alone or after a day, or three or more of its first letters, with the year and perhaps a day
///   before it, without regard to case ("июль 2008", "июл 2008", "12 июля 2008"); and there a
///   slash writes no date: "1/2/2008" is the 2nd of January to an English reader and the 1st of
///   February to a Russian one, who writes it with dots;
/// - its file's name (the path's last part, not its folders) holds it, as the text is compared.
/// Full-width and Arabic-Indic digits are read as ASCII ones in numbers, dates and times.
class SearchFieldQuery {
  public:
    /// `typed` is UTF-8 with the white space around it ignored; it must not be empty then.
    SearchFieldQuery(std::string_view typed, const ContactIdentity& contacts,
                     DateConvention convention);

    /// Whether the message that `view` and `facts` show, read from the UTF-8 `path`, matches.
    /// Reads the view's TextUtf8: the read must build the UTF-8 forms.
    bool Matches(const MessageView& view, const RecordFacts& facts, std::string_view path) const;

    /// The parts of the stored time a typed date or time names; those it does not name match
    /// any value.
    struct CalendarFields {
        std::optional<std::int64_t> year;
        std::optional<int> month;
        std::optional<int> day;
        std::optional<int> hour;
        std::optional<int> minute;
        std::optional<int> second;
    };

  private:
    MessageFilter byText_;
    std::string foldedText_;  // as FoldForSearchUtf8 makes it, for the file's name
    std::vector<MessageFilter> byContacts_;
    std::optional<CalendarFields> moment_;
};

}  // namespace varnok::interop
