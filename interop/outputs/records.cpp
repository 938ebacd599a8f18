#include "interop/outputs/records.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "format/ansi_text.h"
#include "format/conversions.h"
#include "format/date_time.h"
#include "format/text_export.h"

namespace varnok::interop {

namespace {

// A field's value, as the record's columns hold it.
struct Utf8Value {
    std::string_view text;  // UTF-8, or for the path any bytes
};
struct AnsiValue {
    std::string_view text;  // Windows-1251, converted as it is written
};
struct TimeValue {
    std::int64_t timeStampMs;
};

// JSON and CSV are both written from it, so that their columns and values cannot drift apart:
// `columns` is told each column's name and value in order. A record is written straight from the
// view's fields into its output, without a copy of each field or a tree of values between.
template <typename Columns>
void EachColumn(Columns& columns, const std::string& path, const MessageView& view,
                const RecordFacts& facts, const MessageNames& names) {
    columns.Text("path", Utf8Value{path});
    columns.Text("folder", Utf8Value{ShownField(view.FolderUtf8)});
    columns.Text("sender", AnsiValue{ShownField(view.Sender)});
    columns.Text("recipient", AnsiValue{ShownField(view.Recipient)});
    columns.Text("kind", AnsiValue{ShownField(view.Kind)});
    columns.Time("time", TimeValue{facts.TimeStampMs});
    columns.Number("time_ms", facts.TimeStampMs);
    columns.Boolean("read", facts.Read);
    columns.Boolean("locked", facts.Locked);
    columns.Text("status", AnsiValue{ShownText(view.Status)});
    columns.Text("text", Utf8Value{ShownText(view.TextUtf8)});
    columns.Sizes("part_sizes", view.PartSizes);
    if (names.Given()) {
        const std::string& name = names.Of(view).name;
        columns.Name("contact_name", name);
    }
}

void AppendDecimal(std::string& out, std::int64_t number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// The escape of each ASCII character that a JSON string cannot hold as it is: the short forms
// where there is one, \u00xx (in lower case) for the other control characters; "" for the rest.
struct JsonEscape {
    char text[7];
    std::uint8_t length;
};
constexpr std::array<JsonEscape, 128> kJsonEscapes = [] {
    std::array<JsonEscape, 128> table{};
    constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t c = 0; c < 0x20; ++c)
        table[c] = {{'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]}, 6};
    table['\b'] = {{'\\', 'b'}, 2};
    table['\t'] = {{'\\', 't'}, 2};
    table['\n'] = {{'\\', 'n'}, 2};
    table['\f'] = {{'\\', 'f'}, 2};
    table['\r'] = {{'\\', 'r'}, 2};
    table['"'] = {{'\\', '"'}, 2};
    table['\\'] = {{'\\', '\\'}, 2};
    return table;
}();

// The escape of `byte`, when it is an ASCII character that JSON escapes; null otherwise.
const JsonEscape* JsonEscapeOf(unsigned char byte) {
    return byte < 0x80 && kJsonEscapes[byte].length != 0 ? &kJsonEscapes[byte] : nullptr;
}

// Writes a record as one JSON object, as nlohmann/json's dump writes it: no spaces, UTF-8 as it
// is. A text that is not UTF-8 (a path may hold any bytes) is written by nlohmann/json itself, each
// sequence that is not UTF-8 replaced by U+FFFD as it replaces them.
class JsonColumns {
  public:
    explicit JsonColumns(std::string& out) : out_(out) { out_ += '{'; }
    void End() { out_ += "}\n"; }

    void Text(const char* name, Utf8Value value) {
        Key(name);
        const std::size_t start = out_.size();
        const std::string_view text = value.text;
        out_ += '"';
        // One pass: the escapes are written and the UTF-8 checked as the text is read, each run
        // of characters that need neither copied at once.
        std::size_t run = 0;
        for (std::size_t i = 0; i < text.size();) {
            const auto byte = static_cast<unsigned char>(text[i]);
            if (byte >= 0x80) {
                if (!NextCodePoint(text, i)) {
                    out_.resize(start);
                    out_ += nlohmann::json(std::string(text))
                                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                    return;
                }
                continue;
            }
            if (const JsonEscape* escape = JsonEscapeOf(byte)) {
                out_.append(text, run, i - run);
                out_.append(escape->text, escape->length);
                run = i + 1;
            }
            ++i;
        }
        out_.append(text, run);
        out_ += '"';
    }
    void Text(const char* name, AnsiValue value) {
        Key(name);
        out_ += '"';
        // Windows-1251 and UTF-8 share the ASCII characters, the only ones escaped.
        std::size_t run = 0;
        for (std::size_t i = 0; i < value.text.size(); ++i) {
            if (const JsonEscape* escape =
                    JsonEscapeOf(static_cast<unsigned char>(value.text[i]))) {
                AppendWindows1251AsUtf8(out_, value.text.substr(run, i - run));
                out_.append(escape->text, escape->length);
                run = i + 1;
            }
        }
        AppendWindows1251AsUtf8(out_, value.text.substr(run));
        out_ += '"';
    }
    void Time(const char* name, TimeValue value) {
        Key(name);
        out_ += '"';
        AppendIsoDateTime(out_, CivilFromUnixMilliseconds(value.timeStampMs));
        out_ += '"';
    }
    void Number(const char* name, std::int64_t number) {
        Key(name);
        AppendDecimal(out_, number);
    }
    void Boolean(const char* name, bool value) {
        Key(name);
        out_ += value ? "true" : "false";
    }
    void Sizes(const char* name, const std::vector<std::uint16_t>& sizes) {
        Key(name);
        out_ += '[';
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i > 0)
                out_ += ',';
            AppendDecimal(out_, sizes[i]);
        }
        out_ += ']';
    }
    // A name, null when no card has one.
    void Name(const char* name, const std::string& contactName) {
        if (contactName.empty()) {
            Key(name);
            out_ += "null";
        } else {
            Text(name, Utf8Value{contactName});
        }
    }

  private:
    void Key(const char* name) {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }

    std::string& out_;
    bool first_ = true;
};

// The characters with which a spreadsheet program takes a cell for a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";

// Writes a record as CSV cells. A text cell that begins like a formula gets a single quote in
// front, so that a spreadsheet program shows it as text, quote and all, and never computes it:
// any text of a message could otherwise compute, or build a link that carries other cells away.
// Phone numbers (+79001234567) get it too, and so stay text. The time, which the program writes
// from a number, with its sign (+10000-01-01T00:00:00), gets none.
class CsvColumns {
  public:
    explicit CsvColumns(std::string& out) : out_(out) {}
    void End() { out_ += "\r\n"; }

    void Text(const char*, Utf8Value value) { Cell(value.text, true); }
    void Text(const char*, AnsiValue value) {
        converted_.clear();
        AppendWindows1251AsUtf8(converted_, value.text);
        Cell(converted_, true);
    }
    void Time(const char*, TimeValue value) {
        converted_.clear();
        AppendIsoDateTime(converted_, CivilFromUnixMilliseconds(value.timeStampMs));
        Cell(converted_, false);
    }
    void Number(const char*, std::int64_t number) {
        Separate();
        AppendDecimal(out_, number);
    }
    void Boolean(const char*, bool value) {
        Separate();
        out_ += value ? "true" : "false";
    }
    // The sizes separated by spaces.
    void Sizes(const char*, const std::vector<std::uint16_t>& sizes) {
        Separate();
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (i > 0)
                out_ += ' ';
            AppendDecimal(out_, sizes[i]);
        }
    }
    // A name, empty when no card has one.
    void Name(const char* name, const std::string& contactName) {
        Text(name, Utf8Value{contactName});
    }

  private:
    void Separate() {
        if (!first_)
            out_ += ',';
        first_ = false;
    }
    void Cell(std::string_view text, bool mayLookLikeFormula) {
        Separate();
        const bool formula = mayLookLikeFormula && !text.empty() &&
                             kFormulaStarts.find(text.front()) != std::string_view::npos;
        const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
        if (quoted)
            out_ += '"';
        if (formula)
            out_ += '\'';
        if (!quoted) {
            out_ += text;
            return;
        }
        for (std::size_t run = 0;;) {
            const std::size_t quote = text.find('"', run);
            if (quote == std::string_view::npos) {
                out_ += text.substr(run);
                break;
            }
            out_ += text.substr(run, quote + 1 - run);
            out_ += '"';
            run = quote + 1;
        }
        out_ += '"';
    }

    std::string& out_;
    std::string converted_;  // an address, the kind, the status or the time in UTF-8
    bool first_ = true;
};

// The names of the columns, for the header line.
class ColumnNames {
  public:
    explicit ColumnNames(std::string& out) : out_(out) {}

    template <typename Value>
    void Text(const char* name, const Value&) {
        Add(name);
    }
    void Time(const char* name, TimeValue) { Add(name); }
    void Number(const char* name, std::int64_t) { Add(name); }
    void Boolean(const char* name, bool) { Add(name); }
    void Sizes(const char* name, const std::vector<std::uint16_t>&) { Add(name); }
    void Name(const char* name, const std::string&) { Add(name); }

  private:
    void Add(const char* name) {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += name;
    }

    std::string& out_;
    bool first_ = true;
};

// Room for a record of the message at once: its path and text, escaped or quoted, and the short
// fields around them.
std::string RecordRoom(const std::string& path, const MessageView& view) {
    std::string record;
    record.reserve(path.size() + view.TextUtf8.size() + view.TextUtf8.size() / 8 + 512);
    return record;
}

}  // namespace

std::string TextRecord(const std::string& path, const MessageView& view,
                       const MessageNames& names) {
    const MessageNames::Fields parties = names.FieldsOf(view);
    // The kind, the time and the status in UTF-8, one after another in one string.
    std::string converted;
    converted.reserve(96);
    AppendWindows1251AsUtf8(converted, view.Kind);
    const std::size_t kindEnd = converted.size();
    AppendWindows1251AsUtf8(converted, view.DateTime);
    const std::size_t dateTimeEnd = converted.size();
    AppendWindows1251AsUtf8(converted, view.Status);
    const std::string_view all = converted;
    std::string record = RecordRoom(path, view);
    record += "==> ";
    record += path;
    record += " <==\n";
    AppendExportLines(record,
                      {view.FolderUtf8, all.substr(0, kindEnd), parties.sender, parties.recipient,
                       all.substr(kindEnd, dateTimeEnd - kindEnd), all.substr(dateTimeEnd)},
                      view.TextUtf8, "\n");
    return record;
}

std::string JsonRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                       const MessageNames& names) {
    std::string record = RecordRoom(path, view);
    JsonColumns columns(record);
    EachColumn(columns, path, view, facts, names);
    columns.End();
    return record;
}

std::string CsvHeader(const MessageNames& names) {
    std::string header = "\xEF\xBB\xBF";
    ColumnNames columns(header);
    EachColumn(columns, {}, MessageView{}, RecordFacts{}, names);
    header += "\r\n";
    return header;
}

std::string CsvRecord(const std::string& path, const MessageView& view, const RecordFacts& facts,
                      const MessageNames& names) {
    std::string record = RecordRoom(path, view);
    CsvColumns columns(record);
    EachColumn(columns, path, view, facts, names);
    columns.End();
    return record;
}

}  // namespace varnok::interop
