#pragma once
// One decoded backup file as varnok-cli prints it: plain text, a JSON line or a CSV record.

#include <string>

#include "format/backup_reader.h"
#include "format/message_view.h"

namespace varnok::interop {

/// A line naming the file, "==> PATH <==" as head and tail name theirs, then the lines of the
/// text export in UTF-8 with LF line ends, the folder and the text with every stored character
/// kept. `path` is written byte for byte.
std::string TextRecord(const std::string& path, const MessageView& view);

/// One JSON object on one line, ending in LF. Bytes of `path` that are not UTF-8 become U+FFFD.
std::string JsonRecord(const std::string& path, const MessageView& view, const RecordFacts& facts);

/// The byte-order mark and the header line that start CSV output.
std::string CsvHeader();

/// One CSV record, ending in CR LF; `path` is written byte for byte.
std::string CsvRecord(const std::string& path, const MessageView& view, const RecordFacts& facts);

}  // namespace varnok::interop
