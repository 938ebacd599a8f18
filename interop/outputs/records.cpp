#include "interop/outputs/records.h"

#include <nlohmann/json.hpp>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "format/text_export.h"

namespace varnok::interop {

namespace {

using Record = nlohmann::ordered_json;

std::string ShownWithoutLeadingSpace(const AnsiText& field) {
    return Windows1251ToUtf8(ShownField(field));
}

// JSON and CSV share it, so their columns and values cannot drift apart.
Record RecordObject(const std::string& path, const MessageView& view, const RecordFacts& facts,
                    const MessageNames& names) {
    Record record;
    record["path"] = path;
    record["folder"] = std::string(ShownField(view.FolderUtf8));
    record["sender"] = ShownWithoutLeadingSpace(view.Sender);
    record["recipient"] = ShownWithoutLeadingSpace(view.Recipient);
    record["kind"] = ShownWithoutLeadingSpace(view.Kind);
    record["time"] = FormatIsoDateTime(CivilFromUnixMilliseconds(facts.TimeStampMs));
    record["time_ms"] = facts.TimeStampMs;
    record["read"] = facts.Read;
    record["locked"] = facts.Locked;
    record["status"] = ShownAsUtf8(view.Status);
    record["text"] = std::string(ShownText(view.TextUtf8));
    record["part_sizes"] = view.PartSizes;
    if (names.Given()) {
        const std::string& name = names.Of(view).name;
        record["contact_name"] = name.empty() ? Record(nullptr) : Record(name);
    }
    return record;
}

// The characters with which a spreadsheet program takes a cell for a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// `value` as one CSV cell. A text cell that begins like a formula gets a single quote in front,
// so that a spreadsheet program shows it as text, quote and all, and never computes it: any text
// of a message could otherwise compute, or build a link that carries other cells away. Phone
// numbers (+79001234567) get it too, and so stay text. `mayLookLikeFormula` is false only for the
// time, which the program writes from a number, with its sign (+10000-01-01T00:00:00).
std::string CsvField(const Record& value, bool mayLookLikeFormula) {
    std::string field;
    if (value.is_string()) {
        field = value.get_ref<const std::string&>();
        if (mayLookLikeFormula && !field.empty() &&
            kFormulaStarts.find(field.front()) != std::string_view::npos)
            field.insert(0, 1, '\'');
    } else if (value.is_boolean()) {
        field = value.get<bool>() ? "true" : "false";
    } else if (value.is_number()) {
        field = value.dump();
    } else if (value.is_array()) {
        for (const Record& size : value) {
            if (!field.empty())
                field += ' ';
            field += size.dump();
        }
    }
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace

std::string TextRecord(const std::string& path, const MessageView& view,
                       const MessageNames& names) {
    const MessageNames::Fields parties = names.FieldsOf(view);
    return "==> " + path + " <==\n" +
           ComposeExportLines(
               {view.FolderUtf8, Windows1251ToUtf8(view.Kind), parties.sender, parties.recipient,
                Windows1251ToUtf8(view.DateTime), Windows1251ToUtf8(view.Status)},
               view.TextUtf8, "\n");
}

std::string JsonRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                       const MessageNames& names) {
    return RecordObject(path, view, facts, names)
               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           '\n';
}

std::string CsvHeader(const MessageNames& names) {
    std::string header = "\xEF\xBB\xBF";
    bool first = true;
    const Record columns = RecordObject({}, MessageView{}, RecordFacts{}, names);
    for (const auto& column : columns.items()) {
        if (!first)
            header += ',';
        header += column.key();
        first = false;
    }
    header += "\r\n";
    return header;
}

std::string CsvRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                      const MessageNames& names) {
    std::string line;
    bool first = true;
    const Record record = RecordObject(path, view, facts, names);
    for (const auto& column : record.items()) {
        if (!first)
            line += ',';
        line += CsvField(column.value(), column.key() != "time");
        first = false;
    }
    line += "\r\n";
    return line;
}

}  // namespace varnok::interop
