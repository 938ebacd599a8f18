#pragma once
// Message views written the way the reader writes them, from UTF-8 texts, for the interop tests.

#include <cstdint>
#include <string>

#include "format/backup_reader.h"
#include "format/message_view.h"
#include "interop/matching/russian_text.h"

namespace varnok::testing {

/// `utf8` in Windows-1251; the text must be one a stored message can hold.
inline AnsiText Ansi(const std::string& utf8) {
    return interop::Utf8ToWindows1251(utf8).value();
}

struct DecodedMessage {
    MessageView view;
    RecordFacts facts;
};

/// A received SMS of 2008-01-01 00:00:00 in "Входящие", read and not locked, with `change`
/// applied to its UTF-8 fields before they are put into the view.
struct MessageFields {
    std::string folder = "Входящие";
    std::string kind = "sms";
    std::string sender = "+79001234567";
    std::string recipient = "+79007654321";
    std::string text = "Привет!";
    std::int64_t timeStampMs = 1199145600000;
    bool read = true;
    bool locked = false;

    DecodedMessage Decoded() const {
        DecodedMessage message;
        message.view.Folder = " " + Ansi(folder);
        message.view.Kind = " " + kind;
        message.view.Sender = " " + Ansi(sender);
        message.view.Recipient = " " + Ansi(recipient);
        message.view.Text = Ansi(text);
        message.view.FolderUtf8 = " " + folder;
        message.view.TextUtf8 = text;
        message.facts.TimeStampMs = timeStampMs;
        message.facts.KindByte = kind == "mms" ? 3 : 1;
        message.facts.Read = read;
        message.facts.Locked = locked;
        return message;
    }
};

template <typename Change>
DecodedMessage Message(Change change) {
    MessageFields fields;
    change(fields);
    return fields.Decoded();
}

}  // namespace varnok::testing
