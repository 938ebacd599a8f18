#pragma once
// The restore file of the Android app "SMS Backup & Restore": one XML document, every message an
// <sms/> element. MMS messages go in as SMS with their text. Written here, without an XML
// library, so that every build, the Windows one too, writes the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/contacts/address_book.h"
#include "interop/matching/message_parties.h"
#include "interop/time/local_time_zone.h"

namespace varnok::interop {

class AndroidSmsWriter {
  public:
    /// Stored times are the local time of `zone`; folder names are typed by `folderTypes`; the
    /// other party's `contact_name` comes from `names`, "(Unknown)" as the app writes it where
    /// there is none.
    AndroidSmsWriter(LocalTimeZone zone, FolderTypes folderTypes,
                     MessageNames names = WithoutAddressBook());

    /// The declaration and the opening <smses> tag, for `count` messages.
    static std::string DocumentStart(std::size_t count);
    /// The closing tag.
    static std::string DocumentEnd();

    /// One message's <sms/> element on a line of its own, indented by two spaces, in UTF-8.
    /// `body` is the text as the window shows it, line breaks as stored; `date` the stored time
    /// converted from the zone to milliseconds since 1970 UTC; `readable_date` the stored time as
    /// "d MMM yyyy HH:mm:ss" (1 Jan 2008 18:30:00); `locked` is always 0 (see the README).
    /// Characters XML 1.0 cannot carry (C0 control characters other than tab, CR and LF) are left
    /// out. Throws Error when the time does not convert, or converts to a moment before 1970 or
    /// after 9999, which no phone can hold.
    std::string Element(const MessageView& view, const RecordFacts& facts) const;

  private:
    LocalTimeZone zone_;
    FolderTypes folderTypes_;
    MessageNames names_;
};

/// UTF-8 `text` as the value of an attribute in double quotes: '&', '<' and '"' as entities;
/// tab, LF and CR as character references, which a parser would otherwise read as spaces; the
/// characters XML 1.0 has no place for (the other C0 control characters, U+FFFE and U+FFFF) left
/// out. Everything else, characters beyond U+FFFF included, stays as it is.
std::string XmlAttributeValue(std::string_view text);
/// The same, appended to `value`.
void AppendXmlAttributeValue(std::string& value, std::string_view text);

/// "d MMM yyyy HH:mm:ss" of a stored time stamp, with English month abbreviations.
std::string ReadableDate(std::int64_t localMs);

}  // namespace varnok::interop
