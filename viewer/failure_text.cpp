#include "viewer/failure_text.h"

#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/native_path.h"

namespace varnok {

namespace {

/// A phrase in the core's words and the entry of the text table that shows it.
struct Phrase {
    std::string_view core;
    InterfaceText shown;
};

// Every action the core names a failure by.
constexpr Phrase kActions[] = {
    {"cannot open", texts::kCannotOpen},
    {"cannot read", texts::kCannotRead},
    {"cannot enter", texts::kCannotEnter},
    {"cannot show", texts::kCannotShow},
    {"cannot create", texts::kCannotCreate},
    {"cannot create folder", texts::kCannotCreateFolder},
    {"cannot create a temporary file in", texts::kCannotCreateTemporary},
    {"cannot write", texts::kCannotWrite},
    {"cannot write the temporary file in", texts::kCannotWriteTemporary},
    {"cannot read the temporary file in", texts::kCannotReadTemporary},
    {"cannot replace", texts::kCannotReplace},
    {"cannot read the address book", texts::kCannotReadAddressBook},
    {"cannot show the folder", texts::kCannotShowFolder},
};

// The core's own reasons, whole. The system's, such as "Is a directory", stay as they are.
constexpr Phrase kReasons[] = {
    {kNotRegularFile, texts::kNotRegularFileReason},
    {"Is a symbolic link", texts::kSymbolicLinkReason},
    {"File exists", texts::kFileExistsReason},
    {"Larger than 64 KiB", texts::kTooLargeReason},
    {"Leads out of the output folder", texts::kOutOfOutputFolderReason},
    {"Replaced while it was being opened", texts::kReplacedWhileOpenedReason},
};

// The core's own reasons that go on with ": " and what they concern ("time stamp out of range:
// 18446744073709551615"), or stand alone.
constexpr Phrase kReasonsWithDetail[] = {
    {"time stamp out of range", texts::kTimeStampOutOfRangeReason},
    {"not a hexadecimal number", texts::kNotHexadecimalReason},
    {"hexadecimal number out of range", texts::kHexadecimalOutOfRangeReason},
    {"no file manager answered", texts::kNoFileManagerReason},
};

std::string ActionText(std::string_view action, const TextTranslation& translated) {
    for (const Phrase& phrase : kActions) {
        if (phrase.core == action)
            return translated(phrase.shown);
    }
    // An action the text table does not know yet, in the core's (English, ASCII) words.
    std::string text(action);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

std::string ReasonText(std::string_view reason, const TextTranslation& translated) {
    for (const Phrase& phrase : kReasons) {
        if (phrase.core == reason)
            return translated(phrase.shown);
    }
    const std::string_view beforeDetail = reason.substr(0, reason.find(": "));
    for (const Phrase& phrase : kReasonsWithDetail) {
        if (phrase.core == beforeDetail)
            return translated(phrase.shown) + std::string(reason.substr(beforeDetail.size()));
    }
    return std::string(reason);
}

}  // namespace

std::string TranslatedFailure(const Failure& failure, const TextTranslation& translated) {
    const std::string reason = ReasonText(failure.reason, translated);
    if (failure.action.empty())
        return reason;
    const std::string action = ActionText(failure.action, translated);
    if (failure.path.empty())
        return action + ": " + reason;
    return action + " \"" + failure.path + "\": " + reason;
}

Failure FolderNotShown(const std::string& filePath, const std::string& reason) {
    std::string why = "no file manager answered";
    if (!reason.empty())
        why += ": " + reason;
    return {"cannot show the folder", FolderOf(filePath), std::move(why)};
}

}  // namespace varnok
