#pragma once
// What the varnok-cli tests share. Three messages that together touch every column: a Russian SMS
// whose text needs quoting, an MMS with a text part and a packed part, and a message with an empty
// text. Each comes with what varnok-cli must make of it, written out by hand from the backup
// format.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/native_path.h"
#include "support/backup_builder.h"
#include "support/files.h"
#include "support/platform.h"

namespace varnok::testing {

/// A default message with `change` applied. Designated initializers would draw warnings for
/// every member left out.
template <typename Change>
BackupSpec Spec(Change change) {
    BackupSpec spec;
    change(spec);
    return spec;
}

/// A message cut to 100 bytes: a file varnok-cli passes over as "100 bytes or less".
inline Bytes TooSmallBackup() {
    Bytes bytes = BackupSpec{}.Build();
    bytes.resize(100);
    return bytes;
}

struct KnownMessage {
    const char* fileName;  // spaces, a comma and quotes: names are never split or quoted wrongly
    BackupSpec spec;
    std::string exportBytes;  // Windows-1251, CR LF
    std::string text;         // show --format text, after the line that names the file
    std::string json;         // show --format json, DIR standing for the file's folder
    std::string csv;          // show --format csv, DIR standing for the file's folder
};

#ifdef _WIN32
// '"' cannot stand in a Windows name; an apostrophe needs no quoting in JSON or CSV.
inline constexpr char kEmptyTextName[] = "empty 'text'.sms";
inline constexpr char kEmptyTextJsonPath[] = "DIR/empty 'text'.sms";
inline constexpr char kEmptyTextCsvPath[] = "DIR/empty 'text'.sms";
#else
inline constexpr char kEmptyTextName[] = "empty \"text\".sms";
inline constexpr char kEmptyTextJsonPath[] = "DIR/empty \\\"text\\\".sms";
inline constexpr char kEmptyTextCsvPath[] = "\"DIR/empty \"\"text\"\".sms\"";
#endif

inline std::vector<KnownMessage> KnownMessages() {
    return {
        {"russian sms.sms",
         Spec([](BackupSpec& spec) { spec.text = Ucs2(u"Привет, \"друг\"!\nКак дела?"); }),
         " \xC2\xF5\xEE\xE4\xFF\xF9\xE8\xE5\r\n"
         " sms\r\n"
         " +79001234567\r\n"
         " +79007654321\r\n"
         " 00:00:00 01.1.2008\r\n"
         "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
         "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE\r\n"
         "\r\n"
         "\xCF\xF0\xE8\xE2\xE5\xF2, \"\xE4\xF0\xF3\xE3\"!\r\n"
         "\xCA\xE0\xEA \xE4\xE5\xEB\xE0?\r\n",
         " Входящие\n sms\n +79001234567\n +79007654321\n 00:00:00 01.1.2008\n"
         "Прочитано, не заблокировано\n\nПривет, \"друг\"!\nКак дела?\n",
         R"({"path":"DIR/russian sms.sms","folder":"Входящие","sender":"+79001234567",)"
         R"("recipient":"+79007654321","kind":"sms","time":"2008-01-01T00:00:00",)"
         R"("time_ms":1199145600000,"read":true,)"
         R"("locked":false,"status":"Прочитано, не заблокировано",)"
         R"("text":"Привет, \"друг\"!\nКак дела?","part_sizes":[]})"
         "\n",
         "DIR/russian "
         "sms.sms,Входящие,'+79001234567,'+79007654321,sms,2008-01-01T00:00:00,1199145600000,true,"
         "false,"
         "\"Прочитано, не заблокировано\",\"Привет, \"\"друг\"\"!\nКак дела?\",\r\n"},
        {"mms, text and packed.sms", Spec([](BackupSpec& spec) {
             spec.folder = Ucs2(u"Исходящие");
             spec.kind = 3;
             spec.timeStampMs = 1234567890123;
             spec.readFlag = 0;
             spec.text = {};
             spec.parts = {MmsPart::Text(u"Фото"), MmsPart::Packed("Hello, world")};
         }),
         " \xC8\xF1\xF5\xEE\xE4\xFF\xF9\xE8\xE5\r\n"
         " mms\r\n"
         " +79001112233\r\n"
         " +79007654321\r\n"
         " 23:31:30 13.2.2009\r\n"
         "\xCD\xE5 \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
         "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE\r\n"
         "\r\n"
         "\xD4\xEE\xF2\xEE"
         "Hello, world\r\n",
         " Исходящие\n mms\n +79001112233\n +79007654321\n 23:31:30 13.2.2009\n"
         "Не прочитано, не заблокировано\n\nФотоHello, world\n",
         R"({"path":"DIR/mms, text and packed.sms","folder":"Исходящие","sender":"+79001112233",)"
         R"("recipient":"+79007654321","kind":"mms","time":"2009-02-13T23:31:30",)"
         R"("time_ms":1234567890123,"read":false,)"
         R"("locked":false,"status":"Не прочитано, не заблокировано",)"
         R"("text":"ФотоHello, world","part_sizes":[643,646]})"
         "\n",
         "\"DIR/mms, text and "
         "packed.sms\",Исходящие,'+79001112233,'+79007654321,mms,2009-02-13T23:31:30,1234567890123,"
         "false,false,"
         "\"Не прочитано, не заблокировано\",\"ФотоHello, world\",643 646\r\n"},
        {kEmptyTextName, Spec([](BackupSpec& spec) {
             spec.timeStampMs = 0;
             spec.text = {};
         }),
         " \xC2\xF5\xEE\xE4\xFF\xF9\xE8\xE5\r\n"
         " sms\r\n"
         " +79001234567\r\n"
         " +79007654321\r\n"
         " 00:00:00 01.1.1970\r\n"
         "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, \xED\xE5 "
         "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE\r\n"
         "\r\n"
         "\r\n",
         " Входящие\n sms\n +79001234567\n +79007654321\n 00:00:00 01.1.1970\n"
         "Прочитано, не заблокировано\n\n\n",
         R"({"path":")" + std::string(kEmptyTextJsonPath) +
             R"(","folder":"Входящие","sender":"+79001234567",)"
             R"("recipient":"+79007654321","kind":"sms","time":"1970-01-01T00:00:00",)"
             R"("time_ms":0,"read":true,)"
             R"("locked":false,"status":"Прочитано, не заблокировано","text":"","part_sizes":[]})"
             "\n",
         kEmptyTextCsvPath +
             std::string(",Входящие,'+79001234567,'+79007654321,sms,1970-01-01T00:00:00,0,true,"
                         "false,\"Прочитано, не заблокировано\",,\r\n")},
    };
}

/// A message of show's text output: the line that names its file, then `text`.
inline std::string ShownAsText(const std::string& path, const std::string& text) {
    return "==> " + path + " <==\n" + text;
}

/// `text` with every "DIR" replaced by `dir`.
inline std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at)) {
        text.replace(at, 3, dir);
        at += dir.size();
    }
    return text;
}

/// `path`, written with '/', as the system spells the paths it makes: on Windows with '\\'
/// between names and, for a path from the root, on the drive of the current folder, as when the
/// program makes an argument absolute.
inline std::string SpelledBySystem(std::string path) {
    std::replace(path.begin(), path.end(), '/', kSeparator);
#ifdef _WIN32
    if (path.starts_with(kSeparator))
        path = Utf8FromPath(std::filesystem::current_path().root_name()) + path;
#endif
    return path;
}

/// `relative` (names joined with '/') beneath `folder` as the search finds it: the search joins
/// each name to the folder's own spelling with the system's separator.
inline std::string FoundBeneath(const std::string& folder, const std::string& relative) {
    return folder + kSeparator + SpelledBySystem(relative);
}

/// Where varnok-cli exports the backup file `backupPath` when given no output folder: beside it,
/// its last three characters ("sms") replaced by "txt".
inline std::string ExportPathOf(const std::string& backupPath) {
    return backupPath.substr(0, backupPath.size() - 3) + "txt";
}

/// `text`, which holds no control characters, as a JSON string, quotes included.
inline std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace varnok::testing
