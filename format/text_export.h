#pragma once
// The text export of a shown message: the same bytes from the window and from varnok-cli.

#include <initializer_list>
#include <string>
#include <string_view>

#include "format/message_view.h"

namespace varnok {

/// The export of `view` as Windows-1251 bytes with CR LF after every line and no byte-order mark:
/// Folder, Kind, Sender, Recipient, DateTime and Status as shown (up to their first character of
/// code 0, a CR or LF inside written as a space), an empty line, then Text as shown with every
/// line break (CR LF, LF, CR) written as CR LF and CR LF after its last line too.
AnsiText ComposeTextExport(const MessageView& view);

/// The lines of a text export, in whatever encoding `fields` and `text` share that writes CR, LF
/// and code 0 as single bytes of those codes (Windows-1251, UTF-8): each of `fields` up to its
/// first character of code 0 on a line of its own, a CR or LF inside written as a space; an empty
/// line; then `text` up to its first character of code 0, with every line break (CR LF, LF, CR)
/// written as `lineEnd`. Every line ends in `lineEnd`.
std::string ComposeExportLines(std::initializer_list<std::string_view> fields,
                               std::string_view text, std::string_view lineEnd);
/// The same, appended to `out`.
void AppendExportLines(std::string& out, std::initializer_list<std::string_view> fields,
                       std::string_view text, std::string_view lineEnd);

/// The export's file name: `backupPath` with its last three characters replaced by "txt".
/// Requires a path of at least three characters.
std::string TextExportPath(std::string_view backupPath);

}  // namespace varnok
