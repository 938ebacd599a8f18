#include "interop/contacts/address_cards.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "format/ansi_text.h"
#include "format/byte_view.h"
#include "format/conversions.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

// Past this many notes the rest are counted in one more, so that a file of broken cards does
// not bury the output in notes.
constexpr std::size_t kMostNotes = 100;

struct Line {
    std::string text;
    std::size_t number;  // the first line of the file is 1
};

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = UpperAscii(c);
    return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && EqualsIgnoringCase(text.substr(0, start.size()), start);
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// `parts` that are not empty, one space between them.
std::string JoinedBySpaces(std::span<const std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) {
        const std::string_view trimmed = Trimmed(part);
        if (trimmed.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += trimmed;
    }
    return joined;
}

// Where the text of `bytes` begins: after a UTF-8 byte-order mark, where one stands in front.
std::size_t AfterByteOrderMark(const ByteView& bytes) {
    return bytes.At(0) == 0xEF && bytes.At(1) == 0xBB && bytes.At(2) == 0xBF ? 3 : 0;
}

// The bytes as lines, each without its end (CR LF, LF or CR), after a byte-order mark. Every byte
// is read through the clamped view, up to the first position it has not.
std::vector<Line> LinesOf(const ByteView& bytes) {
    std::vector<Line> lines;
    std::size_t at = AfterByteOrderMark(bytes);
    std::string line;
    std::size_t number = 1;
    for (; !bytes.EndsBefore(at + 1); ++at) {
        const char c = static_cast<char>(bytes.At(at));
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && bytes.At(at + 1) == '\n')
            ++at;
        lines.push_back({std::move(line), number++});
        line.clear();
    }
    if (!line.empty())
        lines.push_back({std::move(line), number});
    return lines;
}

// A card's or a row's fault, which passes it over.
struct CardFault {
    std::string reason;
};

// What a text of the file is in UTF-8: `charset` (empty when none is given) names its bytes;
// without one they are UTF-8 where they are UTF-8, else Windows-1251.
std::string InUtf8(std::string_view text, std::string_view charset) {
    const std::string name = UpperAscii(charset);
    if (name.empty())
        return IsUtf8(text) ? std::string(text) : Windows1251ToUtf8(text);
    if (name == "UTF-8" || name == "UTF8") {
        if (!IsUtf8(text))
            throw CardFault{"its text is not UTF-8, as its CHARSET=" + std::string(charset) +
                            " says"};
        return std::string(text);
    }
    if (name == "WINDOWS-1251" || name == "CP1251" || name == "CP-1251" || name == "WIN-1251" ||
        name == "X-CP1251")
        return Windows1251ToUtf8(text);
    if (name == "ISO-8859-1" || name == "ISO8859-1" || name == "LATIN1" || name == "US-ASCII" ||
        name == "ASCII") {
        std::string utf8(text.size() * 2, '\0');
        char* out = utf8.data();
        for (const char c : text)
            out = WriteCodePointAsUtf8(out, static_cast<unsigned char>(c));
        utf8.resize(static_cast<std::size_t>(out - utf8.data()));
        return utf8;
    }
    throw CardFault{"its CHARSET=" + std::string(charset) +
                    " is none that Varnok reads (UTF-8, Windows-1251, ISO-8859-1)"};
}

// The bytes that quoted-printable `text` stands for.
std::string FromQuotedPrintable(std::string_view text) {
    std::string bytes;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '=') {
            bytes += text[at];
            continue;
        }
        const int high = at + 1 < text.size() ? HexDigitValue(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? HexDigitValue(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            throw CardFault{"its quoted-printable text is broken at \"" +
                            std::string(text.substr(at, 3)) + "\""};
        }
        bytes += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return bytes;
}

// The position of the first `wanted` of `text` outside double quotes, or npos.
std::size_t FindOutsideQuotes(std::string_view text, char wanted, std::size_t from = 0) {
    bool quoted = false;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == '"')
            quoted = !quoted;
        else if (text[at] == wanted && !quoted)
            return at;
    }
    return std::string_view::npos;
}

// A content line of a card: GROUP.NAME;PARAMETER...:VALUE.
struct Property {
    std::string name;  // in upper case, without its group
    bool quotedPrintable = false;
    std::string charset;
    std::string value;  // as written
};

std::optional<Property> PropertyOf(std::string_view line) {
    const std::size_t colon = FindOutsideQuotes(line, ':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view head = line.substr(0, colon);
    Property property;
    property.value = line.substr(colon + 1);
    std::size_t end = FindOutsideQuotes(head, ';');
    std::string_view name = head.substr(0, end);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    property.name = UpperAscii(name);
    while (end != std::string_view::npos) {
        const std::size_t start = end + 1;
        end = FindOutsideQuotes(head, ';', start);
        const std::string_view parameter = head.substr(start, end - start);
        const std::size_t equals = parameter.find('=');
        const std::string_view key = parameter.substr(0, equals);
        std::string_view value =
            equals == std::string_view::npos ? parameter : parameter.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // vCard 2.1 names an encoding alone: TEL;CELL;QUOTED-PRINTABLE:...
        if (EqualsIgnoringCase(value, "QUOTED-PRINTABLE") &&
            (equals == std::string_view::npos || EqualsIgnoringCase(key, "ENCODING")))
            property.quotedPrintable = true;
        else if (equals != std::string_view::npos && EqualsIgnoringCase(key, "CHARSET"))
            property.charset = value;
    }
    return property;
}

// The property's value in UTF-8, its encoding and its charset undone.
std::string DecodedValue(const Property& property) {
    const std::string bytes =
        property.quotedPrintable ? FromQuotedPrintable(property.value) : property.value;
    return InUtf8(bytes, property.charset);
}

// `value` cut at each `;` that no backslash escapes, each part with its escapes undone (`\,`
// `\;` `\\`, and `\n` as a space, since a name is shown on one line).
std::vector<std::string> Components(std::string_view value) {
    std::vector<std::string> parts(1);
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == ';') {
            parts.emplace_back();
        } else if (c == '\\' && at + 1 < value.size()) {
            const char next = value[++at];
            parts.back() += next == 'n' || next == 'N' ? ' ' : next;
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// The name of a structured N (Family;Given;Additional;Prefix;Suffix) as it is said: the prefix,
// the given names, the family name, the suffix.
std::string NameOfParts(const std::vector<std::string>& parts) {
    const auto part = [&parts](std::size_t i) { return i < parts.size() ? parts[i] : ""; };
    const std::array<std::string, 5> said = {part(3), part(1), part(2), part(0), part(4)};
    return JoinedBySpaces(said);
}

// A number as a card writes it: vCard 4.0's "tel:" form without its scheme and parameters.
std::string NumberOfValue(std::string_view value) {
    value = Trimmed(value);
    if (StartsWithIgnoringCase(value, "tel:")) {
        value.remove_prefix(4);
        value = value.substr(0, value.find(';'));
    }
    return std::string(Trimmed(value));
}

class NoteTaker {
  public:
    explicit NoteTaker(std::vector<std::string>& notes) : notes_(notes) {}
    ~NoteTaker() {
        if (passedOver_ > kMostNotes)
            notes_.push_back(std::to_string(passedOver_ - kMostNotes) + " more passed over");
    }
    NoteTaker(const NoteTaker&) = delete;
    NoteTaker& operator=(const NoteTaker&) = delete;

    void PassOver(const std::string& which, std::size_t line, const std::string& reason) {
        if (++passedOver_ <= kMostNotes) {
            notes_.push_back(which + " (line " + std::to_string(line) + ") passed over: " + reason);
        }
    }

  private:
    std::vector<std::string>& notes_;
    std::size_t passedOver_ = 0;
};

constexpr std::string_view kNoName = "it has numbers but no name";

// vCard: a line that begins with a space or a tab goes on the line before it, without that
// character; a quoted-printable line that ends in "=" (a soft line break) goes on with the next
// line, whatever it begins with.
std::vector<Line> UnfoldedLines(std::vector<Line> lines) {
    std::vector<Line> unfolded;
    bool softBreak = false;
    bool quotedPrintable = false;  // the logical line's parameters say so
    for (Line& line : lines) {
        if (!unfolded.empty() && softBreak) {
            unfolded.back().text.pop_back();
            unfolded.back().text += line.text;
        } else if (!unfolded.empty() && !line.text.empty() &&
                   (line.text[0] == ' ' || line.text[0] == '\t')) {
            unfolded.back().text.append(line.text, 1);
        } else {
            const std::optional<Property> property = PropertyOf(line.text);
            quotedPrintable = property && property->quotedPrintable;
            unfolded.push_back(std::move(line));
        }
        const std::string& text = unfolded.back().text;
        softBreak = quotedPrintable && !text.empty() && text.back() == '=';
    }
    return unfolded;
}

// One card as it is read.
struct OpenCard {
    std::size_t number;
    std::size_t line;
    std::string formattedName;  // FN
    std::string structuredName;
    std::string organization;
    AddressCard card;
    std::optional<std::string> fault;
};

void ReadProperty(const Property& property, OpenCard& open) {
    if (property.name == "FN") {
        if (open.formattedName.empty())
            open.formattedName = JoinedBySpaces(Components(DecodedValue(property)));
    } else if (property.name == "N") {
        if (open.structuredName.empty())
            open.structuredName = NameOfParts(Components(DecodedValue(property)));
    } else if (property.name == "ORG") {
        if (open.organization.empty())
            open.organization = Trimmed(Components(DecodedValue(property))[0]);
    } else if (property.name == "TEL") {
        std::string number = NumberOfValue(DecodedValue(property));
        if (!number.empty())
            open.card.numbers.push_back(std::move(number));
    }
}

AddressCards ReadVCards(std::vector<Line> lines) {
    AddressCards read;
    NoteTaker notes(read.notes);
    std::optional<OpenCard> open;
    std::size_t cards = 0;
    const auto which = [](const OpenCard& card) { return "card " + std::to_string(card.number); };
    const auto close = [&]() {
        OpenCard& card = *open;
        card.card.name = !card.formattedName.empty()    ? card.formattedName
                         : !card.structuredName.empty() ? card.structuredName
                                                        : card.organization;
        if (card.fault)
            notes.PassOver(which(card), card.line, *card.fault);
        else if (!card.card.numbers.empty() && card.card.name.empty())
            notes.PassOver(which(card), card.line, std::string(kNoName));
        else if (!card.card.numbers.empty())
            read.cards.push_back(std::move(card.card));
        open.reset();
    };
    for (const Line& line : UnfoldedLines(std::move(lines))) {
        const std::string_view text = Trimmed(line.text);
        if (EqualsIgnoringCase(text, "BEGIN:VCARD")) {
            if (open) {
                open->fault = "it has no END:VCARD before the next card";
                close();
            }
            open = OpenCard{++cards, line.number, {}, {}, {}, {}, {}};
            continue;
        }
        if (!open)
            continue;
        if (EqualsIgnoringCase(text, "END:VCARD")) {
            close();
            continue;
        }
        if (open->fault)
            continue;
        const std::optional<Property> property = PropertyOf(line.text);
        if (!property)
            continue;  // what is no property, such as a photo's data after a blank line, tells no
                       // name
        try {
            ReadProperty(*property, *open);
        } catch (const CardFault& fault) {
            open->fault =
                property->name + " at line " + std::to_string(line.number) + ": " + fault.reason;
        }
    }
    if (open) {
        open->fault = "the file ends before its END:VCARD";
        close();
    }
    return read;
}

// One record of a CSV file, its fields as written, quotes undone.
struct CsvRow {
    std::vector<std::string> fields;
    std::size_t line;
    bool quotesClose = true;
};

// The rows of RFC 4180 CSV: fields between commas, a field in double quotes holding commas,
// line breaks and doubled quotes; a row ends at a line break outside quotes.
std::vector<CsvRow> CsvRows(const ByteView& bytes) {
    std::vector<CsvRow> rows;
    std::size_t at = AfterByteOrderMark(bytes);
    std::size_t line = 1;
    CsvRow row{{std::string()}, line};
    bool quoted = false;
    bool rowHasText = false;
    const auto endRow = [&]() {
        if (rowHasText || row.fields.size() > 1)
            rows.push_back(std::move(row));
        row = CsvRow{{std::string()}, line};
        rowHasText = false;
    };
    for (; !bytes.EndsBefore(at + 1); ++at) {
        const char c = static_cast<char>(bytes.At(at));
        // A CR before an LF is passed over; the LF ends the line.
        const bool lineBreak = c == '\n' || (c == '\r' && bytes.At(at + 1) != '\n');
        if (lineBreak)
            ++line;
        if (quoted) {
            if (c == '"' && bytes.At(at + 1) == '"') {
                row.fields.back() += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                row.fields.back() += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowHasText = true;
        } else if (c == ',') {
            row.fields.emplace_back();
        } else if (lineBreak) {
            endRow();
        } else if (c != '\r') {
            row.fields.back() += c;
            rowHasText = true;
        }
    }
    row.quotesClose = !quoted;
    endRow();
    return rows;
}

constexpr std::string_view kPhoneStart = "Phone ";
constexpr std::string_view kPhoneEnd = " - Value";

bool IsPhoneColumn(std::string_view name) {
    return name.size() > kPhoneStart.size() + kPhoneEnd.size() &&
           StartsWithIgnoringCase(name, kPhoneStart) &&
           EqualsIgnoringCase(name.substr(name.size() - kPhoneEnd.size()), kPhoneEnd);
}

// The columns of Google's contacts CSV that make a name, older exports' names and newer ones'.
struct CsvColumns {
    std::optional<std::size_t> name;
    std::vector<std::vector<std::size_t>> parts;  // prefix, given, middle, family, suffix
    std::vector<std::size_t> fallbacks;           // nickname, file as, organization
    std::vector<std::size_t> phones;
};

CsvColumns ColumnsOf(const std::vector<std::string>& header) {
    static constexpr std::array<std::array<std::string_view, 2>, 5> kParts = {{
        {"Name Prefix", "Name Prefix"},
        {"First Name", "Given Name"},
        {"Middle Name", "Additional Name"},
        {"Last Name", "Family Name"},
        {"Name Suffix", "Name Suffix"},
    }};
    static constexpr std::array<std::string_view, 4> kFallbacks = {
        "Nickname", "File As", "Organization Name", "Organization 1 - Name"};
    CsvColumns columns;
    columns.parts.resize(kParts.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = Trimmed(header[i]);
        if (EqualsIgnoringCase(name, "Name"))
            columns.name = i;
        else if (IsPhoneColumn(name))
            columns.phones.push_back(i);
        for (std::size_t part = 0; part < kParts.size(); ++part) {
            if (EqualsIgnoringCase(name, kParts[part][0]) ||
                EqualsIgnoringCase(name, kParts[part][1]))
                columns.parts[part].push_back(i);
        }
        for (const std::string_view fallback : kFallbacks) {
            if (EqualsIgnoringCase(name, fallback))
                columns.fallbacks.push_back(i);
        }
    }
    return columns;
}

// A CSV field of Google's in UTF-8; "" for a column the row does not reach.
std::string FieldOf(const CsvRow& row, std::size_t column) {
    return column < row.fields.size() ? InUtf8(row.fields[column], {}) : std::string();
}

AddressCard CardOfRow(const CsvRow& row, const CsvColumns& columns) {
    AddressCard card;
    for (const std::size_t column : columns.phones) {
        // Several numbers of one label share a cell: "+7 916 777-88-99 ::: 8 495 123-45-67".
        const std::string cell = FieldOf(row, column);
        for (std::size_t start = 0; start <= cell.size();) {
            std::size_t end = cell.find(":::", start);
            if (end == std::string::npos)
                end = cell.size();
            std::string number = NumberOfValue(std::string_view(cell).substr(start, end - start));
            if (!number.empty())
                card.numbers.push_back(std::move(number));
            start = end + 3;
        }
    }
    if (columns.name)
        card.name = Trimmed(FieldOf(row, *columns.name));
    std::vector<std::string> parts;
    for (const std::vector<std::size_t>& part : columns.parts) {
        for (const std::size_t column : part)
            parts.push_back(FieldOf(row, column));
    }
    if (card.name.empty())
        card.name = JoinedBySpaces(parts);
    for (std::size_t i = 0; i < columns.fallbacks.size() && card.name.empty(); ++i)
        card.name = Trimmed(FieldOf(row, columns.fallbacks[i]));
    return card;
}

AddressCards ReadGoogleCsv(const std::vector<CsvRow>& rows, const CsvColumns& columns) {
    AddressCards read;
    NoteTaker notes(read.notes);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        const std::string which = "row " + std::to_string(i);
        if (!row.quotesClose) {
            notes.PassOver(which, row.line, "its quotes do not close before the file ends");
            continue;
        }
        AddressCard card = CardOfRow(row, columns);
        if (card.numbers.empty())
            continue;
        if (card.name.empty())
            notes.PassOver(which, row.line, std::string(kNoName));
        else
            read.cards.push_back(std::move(card));
    }
    return read;
}

}  // namespace

AddressCards ReadAddressCards(std::span<const std::uint8_t> bytes) {
    const ByteView view(bytes);
    std::vector<Line> lines = LinesOf(view);
    std::size_t first = 0;
    while (first < lines.size() && Trimmed(lines[first].text).empty())
        ++first;
    if (first < lines.size() && EqualsIgnoringCase(Trimmed(lines[first].text), "BEGIN:VCARD"))
        return ReadVCards(std::move(lines));
    const std::vector<CsvRow> rows = CsvRows(view);
    if (!rows.empty()) {
        CsvColumns columns = ColumnsOf(rows[0].fields);
        if (!columns.phones.empty())
            return ReadGoogleCsv(rows, columns);
    }
    throw Error(
        "it is no address book: neither vCard (a first line BEGIN:VCARD) nor Google's contacts "
        "CSV (a header naming \"Phone 1 - Value\")");
}

}  // namespace varnok::interop
