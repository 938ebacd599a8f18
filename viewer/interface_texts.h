#pragma once
// Every text the viewer's windows show, written once: each is an entry of the text table,
// window/translations/varnok_ru.ts, by its context and its English source. The Qt window puts an
// entry in the user's language through Qt Linguist (QCoreApplication::translate); the native
// Windows window through the table made from the same file when it is built
// (window/translations/text_table.py). Qt's translation tools read this file, taking TextEntry for
// QT_TRANSLATE_NOOP, so that `update_translations` keeps every entry here in the table; the
// build's check (text_table.py) fails while an entry here has no Russian there or one there is
// not here.

#include "viewer/viewer_window.h"

namespace varnok {

/// An entry of the text table.
struct InterfaceText {
    const char* context;
    const char* source;  // the English text, UTF-8
};

/// The entry `source` of `context`; only this file names entries.
constexpr InterfaceText TextEntry(const char* context, const char* source) {
    return {context, source};
}

namespace texts {

// The window's labels, the list's menu, the order box and the names screen readers say.
inline constexpr InterfaceText kFolderLabel = TextEntry("TForm1", "Folder:");
inline constexpr InterfaceText kKindLabel = TextEntry("TForm1", "Type:");
inline constexpr InterfaceText kSenderLabel = TextEntry("TForm1", "From:");
inline constexpr InterfaceText kRecipientLabel = TextEntry("TForm1", "To:");
inline constexpr InterfaceText kDateLabel = TextEntry("TForm1", "Date and time:");
inline constexpr InterfaceText kReadLocked = TextEntry("TForm1", "Read, locked");
inline constexpr InterfaceText kReadNotLocked = TextEntry("TForm1", "Read, not locked");
inline constexpr InterfaceText kNotReadLocked = TextEntry("TForm1", "Not read, locked");
inline constexpr InterfaceText kNotReadNotLocked = TextEntry("TForm1", "Not read, not locked");
inline constexpr InterfaceText kSaveAsText = TextEntry("TForm1", "Save as text...");
inline constexpr InterfaceText kRevealFile = TextEntry("TForm1", "Open the file's folder...");
inline constexpr InterfaceText kFolders = TextEntry("TForm1", "Folders");
inline constexpr InterfaceText kFoundFiles = TextEntry("TForm1", "Found files");
inline constexpr InterfaceText kSearch = TextEntry("TForm1", "Search");
inline constexpr InterfaceText kOrder = TextEntry("TForm1", "Order");
inline constexpr InterfaceText kAsFound = TextEntry("TForm1", "As found");
inline constexpr InterfaceText kByName = TextEntry("TForm1", "By name");
inline constexpr InterfaceText kByDate = TextEntry("TForm1", "By date");
inline constexpr InterfaceText kSwapHeights =
    TextEntry("TForm1", "Swap the heights of the folders and the list");
inline constexpr InterfaceText kMessageText = TextEntry("TForm1", "Message text");
// The list's views (viewer/message_views.h): the switch and menu, and the table's headers.
inline constexpr InterfaceText kView = TextEntry("TForm1", "View");
inline constexpr InterfaceText kFilesView = TextEntry("TForm1", "Files");
inline constexpr InterfaceText kMessagesView = TextEntry("TForm1", "Messages");
inline constexpr InterfaceText kConversationsView = TextEntry("TForm1", "Conversations");
// The menu bar's File menu; its View menu is kView's.
inline constexpr InterfaceText kMenuBar = TextEntry("TForm1", "Menu bar");
inline constexpr InterfaceText kFileMenu = TextEntry("TForm1", "File");
inline constexpr InterfaceText kAddressBook = TextEntry("TForm1", "Address book\u2026");
inline constexpr InterfaceText kNoAddressBook = TextEntry("TForm1", "Stop using the address book");
inline constexpr InterfaceText kAddressBookFilter =
    TextEntry("TForm1", "Address books (*.vcf *.csv)");
inline constexpr InterfaceText kDateHeader = TextEntry("TForm1", "Date");
inline constexpr InterfaceText kContactHeader = TextEntry("TForm1", "Contact");
inline constexpr InterfaceText kFolderHeader = TextEntry("TForm1", "Folder");
inline constexpr InterfaceText kKindHeader = TextEntry("TForm1", "Kind");
inline constexpr InterfaceText kTextHeader = TextEntry("TForm1", "Text");
/// How far the search field narrows the list: "%1" the rows listed, "%2" the files found.
inline constexpr InterfaceText kMatchCount = TextEntry("TForm1", "%1 of %2");
/// Below a part of the message text with more after it (viewer/text_part.h), with "%1" for the
/// count of characters that follow; acting on it shows the next part.
inline constexpr InterfaceText kMoreTextNote =
    TextEntry("TForm1", "\u2026 %1 more characters \u2014 show the next part");

// The export from the window (viewer/message_export.h).
inline constexpr InterfaceText kExport = TextEntry("TForm1", "Export\u2026");
inline constexpr InterfaceText kAndroidRestoreFilter =
    TextEntry("TForm1", "Android restore file (*.xml)");
inline constexpr InterfaceText kConversationPageFilter =
    TextEntry("TForm1", "Conversation page (*.html)");
inline constexpr InterfaceText kCsvFilter = TextEntry("TForm1", "CSV table (*.csv)");
inline constexpr InterfaceText kJsonFilter = TextEntry("TForm1", "JSON records (*.json)");
inline constexpr InterfaceText kTextFilesFilter =
    TextEntry("TForm1", "Text files, NAME.txt in a folder (*.txt)");
inline constexpr InterfaceText kTextFilesFolder =
    TextEntry("TForm1", "The folder for the text files");
inline constexpr InterfaceText kZoneQuestion =
    TextEntry("TForm1", "The zone the phone's clock was set to:");
inline constexpr InterfaceText kSystemZone = TextEntry("TForm1", "The system's zone");
/// How far an export is: "%1" the messages done, "%2" all of them.
inline constexpr InterfaceText kExportProgress = TextEntry("TForm1", "%1 of %2 messages");
inline constexpr InterfaceText kCancel = TextEntry("TForm1", "Cancel");
/// "%1" the messages written, "%2" the file or folder they went to.
inline constexpr InterfaceText kExportSummary = TextEntry("TForm1", "%1 messages written to %2");
/// After kExportSummary: "%1" the copies left out.
inline constexpr InterfaceText kDuplicatesLeftOut = TextEntry("TForm1", "; %1 duplicates left out");
/// Before the reasons, one a line: "%1" the files left out.
inline constexpr InterfaceText kFilesLeftOut = TextEntry("TForm1", "%1 files left out:");
inline constexpr InterfaceText kExportCancelled =
    TextEntry("TForm1", "The export was cancelled; no file was left half-written.");
inline constexpr InterfaceText kOpen = TextEntry("TForm1", "Open");
inline constexpr InterfaceText kShowInFolder = TextEntry("TForm1", "Show in folder");

// What the core could not do, as a failure's report begins (viewer/failure_text.h).
inline constexpr InterfaceText kCannotOpen = TextEntry("Failure", "Cannot open");
inline constexpr InterfaceText kCannotRead = TextEntry("Failure", "Cannot read");
inline constexpr InterfaceText kCannotEnter = TextEntry("Failure", "Cannot enter");
inline constexpr InterfaceText kCannotShow = TextEntry("Failure", "Cannot show");
inline constexpr InterfaceText kCannotCreate = TextEntry("Failure", "Cannot create");
inline constexpr InterfaceText kCannotCreateFolder =
    TextEntry("Failure", "Cannot create the folder");
inline constexpr InterfaceText kCannotCreateTemporary =
    TextEntry("Failure", "Cannot create a temporary file in");
inline constexpr InterfaceText kCannotWrite = TextEntry("Failure", "Cannot write");
inline constexpr InterfaceText kCannotWriteTemporary =
    TextEntry("Failure", "Cannot write the temporary file in");
inline constexpr InterfaceText kCannotReadTemporary =
    TextEntry("Failure", "Cannot read the temporary file in");
inline constexpr InterfaceText kCannotReplace = TextEntry("Failure", "Cannot replace");
inline constexpr InterfaceText kCannotReadAddressBook =
    TextEntry("Failure", "Cannot read the address book");
inline constexpr InterfaceText kCannotShowFolder = TextEntry("Failure", "Cannot show the folder");
// The core's own reasons.
inline constexpr InterfaceText kNotRegularFileReason = TextEntry("Failure", "Not a regular file");
inline constexpr InterfaceText kSymbolicLinkReason = TextEntry("Failure", "Is a symbolic link");
inline constexpr InterfaceText kFileExistsReason = TextEntry("Failure", "File exists");
inline constexpr InterfaceText kTooLargeReason = TextEntry("Failure", "Larger than 64 KiB");
inline constexpr InterfaceText kOutOfOutputFolderReason =
    TextEntry("Failure", "Leads out of the output folder");
inline constexpr InterfaceText kReplacedWhileOpenedReason =
    TextEntry("Failure", "Replaced while it was being opened");
inline constexpr InterfaceText kTimeStampOutOfRangeReason =
    TextEntry("Failure", "time stamp out of range");
inline constexpr InterfaceText kNotHexadecimalReason =
    TextEntry("Failure", "not a hexadecimal number");
inline constexpr InterfaceText kHexadecimalOutOfRangeReason =
    TextEntry("Failure", "hexadecimal number out of range");
inline constexpr InterfaceText kNoFileManagerReason =
    TextEntry("Failure", "no file manager answered");

}  // namespace texts

/// The state the status label tells before any message is shown: read, not locked.
inline constexpr MessageState kStateBeforeAnyMessage{true, false};

/// What the status label says of a message in `state`.
constexpr InterfaceText StatusText(MessageState state) {
    if (state.read)
        return state.locked ? texts::kReadLocked : texts::kReadNotLocked;
    return state.locked ? texts::kNotReadLocked : texts::kNotReadNotLocked;
}

}  // namespace varnok
