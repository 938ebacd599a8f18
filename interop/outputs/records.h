#pragma once
// One decoded backup file as varnok-cli prints it: plain text, a JSON line or a CSV record.

#include <string>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/contacts/address_book.h"

namespace varnok::interop {

/// A line naming the file, "==> PATH <==" as head and tail name theirs, then the lines of the
/// text export in UTF-8 with LF line ends, the folder and the text with every stored character
/// kept. `path` is written byte for byte. With an address book the other party's line names its
/// card (NamedParty).
std::string TextRecord(const std::string& path, const MessageView& view,
                       const MessageNames& names = WithoutAddressBook());

/// One JSON object on one line, ending in LF. Bytes of `path` that are not UTF-8 become U+FFFD.
/// With an address book it ends in `contact_name`: the other party's name, null when no card has
/// it.
std::string JsonRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                       const MessageNames& names = WithoutAddressBook());

/// The byte-order mark and the header line that start CSV output; with an address book the last
/// column is `contact_name`.
std::string CsvHeader(const MessageNames& names = WithoutAddressBook());

/// One CSV record, ending in CR LF; `path` is written byte for byte. With an address book its
/// last cell is the other party's name, empty when no card has it.
std::string CsvRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                      const MessageNames& names = WithoutAddressBook());

}  // namespace varnok::interop
