#pragma once
// The message fields of the window, as the reader writes them and the text export reads them.

#include <cstdint>
#include <string>
#include <vector>

#include "format/ansi_text.h"

namespace varnok {

/// The texts the window shows for one message. Folder, Sender, Recipient and DateTime begin
/// with one space when written by the reader; Kind is " sms", " mms" or " ???".
/// The Windows-1251 fields lose what that code page has no byte for; FolderUtf8 and TextUtf8 hold
/// the same folder name and text with every stored character kept, for the outputs that can
/// carry them (a read builds them unless told not to).
struct MessageView {
    AnsiText Folder;     // the phone folder the message was kept in
    AnsiText Kind;       // " sms", " mms" or " ???"
    AnsiText Sender;     // the sender's address
    AnsiText Recipient;  // the recipient's address
    AnsiText DateTime;   // " hh:mm:ss dd.m.yyyy"
    AnsiText Status;     // read and locked state in words
    AnsiText Text;       // the message text
    AnsiText Trace;      // a diagnostic trace of the last read (empty when it was not built)
    std::vector<std::uint16_t> PartSizes;  // sizes of the MMS parts of the last read, in order
    // Folder and Text in UTF-8 with every character kept: Folder's leading space included, a
    // stored U+0000 kept as a byte 0 as in the Windows-1251 fields. Empty when not built.
    std::string FolderUtf8;
    std::string TextUtf8;

    bool operator==(const MessageView&) const = default;
};

}  // namespace varnok
