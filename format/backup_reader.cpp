#include "format/backup_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/byte_view.h"
#include "format/conversions.h"
#include "format/date_time.h"
#include "platform/errors.h"
#include "platform/file_input.h"

namespace varnok {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The status texts, in Windows-1251.
constexpr char kRead[] = "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, ";  // "Прочитано, "
constexpr char kNotRead[] = "\xCD\xE5 \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, ";  // "Не прочитано, "
constexpr char kLocked[] =
    "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE";  // "заблокировано"
constexpr char kNotLocked[] =
    "\xED\xE5 \xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE";  // "не заблокировано"

// Fixed offsets of an MMS part, from its first byte.
constexpr std::size_t kPartSenderOffset = 108;
constexpr std::size_t kPartContentDistanceOffset = 632;
constexpr std::size_t kPartContentBase = 633;

// Two upper-case hexadecimal digits of each byte.
struct HexPair {
    char text[2];
};
constexpr std::array<HexPair, 256> kHexPairs = [] {
    std::array<HexPair, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        table[byte] = HexPair{{kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]}};
    }
    return table;
}();

// Decimal texts of the numbers 0..255, for the byte values in the trace.
struct ByteDecimal {
    char digits[3];
    std::uint8_t length;
};
constexpr std::array<ByteDecimal, 256> kByteDecimals = [] {
    std::array<ByteDecimal, 256> table{};
    for (int value = 0; value < 256; ++value) {
        ByteDecimal& entry = table[static_cast<std::size_t>(value)];
        if (value >= 100)
            entry.digits[entry.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            entry.digits[entry.length++] = static_cast<char>('0' + value / 10 % 10);
        entry.digits[entry.length++] = static_cast<char>('0' + value % 10);
    }
    return table;
}();

// A stretch of room in the trace, written through a cursor that every write checks against the
// room's end: a write that would not fit stops the program instead of running past the room.
// Kept in locals, so the per-byte loops of the dumps stay fast.
class TraceCursor {
  public:
    static constexpr std::size_t kPieceSize = 8;

    TraceCursor(char* at, char* end) : at_(at), end_(end) {}

    void Char(char c) {
        Fit(1);
        *at_++ = c;
    }
    // Copies the whole piece, which is cheaper than copying a varying length, and keeps the
    // first `length` characters of it.
    void Piece(const char (&piece)[kPieceSize], std::size_t length) {
        Fit(kPieceSize);
        std::memcpy(at_, piece, kPieceSize);
        at_ += std::min(length, kPieceSize);
    }
    void Hex(std::uint8_t byte) {
        Fit(2);
        std::memcpy(at_, kHexPairs[byte].text, 2);
        at_ += 2;
    }
    // Copies three characters, whatever the number's length.
    void Decimal(std::uint8_t byte) {
        const ByteDecimal& entry = kByteDecimals[byte];
        Fit(sizeof entry.digits);
        std::memcpy(at_, entry.digits, sizeof entry.digits);
        at_ += entry.length;
    }
    char* Position() const { return at_; }

  private:
    void Fit(std::size_t count) const {
        if (static_cast<std::size_t>(end_ - at_) < count)
            std::abort();
    }

    char* at_;
    char* const end_;
};

// Writes the trace. Every write first makes sure the string has room for all it copies, growing
// it when not; the string is cut back to what was written when the writer ends.
class TraceWriter {
  public:
    explicit TraceWriter(AnsiText& trace)
        : trace_(trace), cursor_(trace.data() + trace.size()), end_(cursor_) {}
    ~TraceWriter() { trace_.resize(static_cast<std::size_t>(cursor_ - trace_.data())); }
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void Text(std::string_view text) {
        MakeRoom(text.size());
        std::memcpy(cursor_, text.data(), text.size());
        cursor_ += text.size();
    }
    void Number(std::size_t number) {
        char digits[20];
        Text(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, number).ptr));
    }
    void Char(char c) { Text(std::string_view(&c, 1)); }

    // Room for `count` characters, to be written through the cursor and handed back to Commit.
    TraceCursor Room(std::size_t count) {
        MakeRoom(count);
        return TraceCursor(cursor_, end_);
    }
    void Commit(const TraceCursor& written) {
        if (written.Position() < cursor_ || written.Position() > end_)
            std::abort();
        cursor_ = written.Position();
    }

  private:
    void MakeRoom(std::size_t count) {
        if (static_cast<std::size_t>(end_ - cursor_) >= count)
            return;
        const std::size_t used = static_cast<std::size_t>(cursor_ - trace_.data());
        trace_.resize(used + std::max(count, kGrowth));
        cursor_ = trace_.data() + used;
        end_ = trace_.data() + trace_.size();
    }
    // Growing in steps keeps the zero fill of each step small next to what is written into it.
    static constexpr std::size_t kGrowth = 16384;

    AnsiText& trace_;
    char* cursor_;
    char* end_;
};

std::string SecondsText(std::int64_t milliseconds) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.15Lg",
                                     static_cast<long double>(milliseconds) / 1000.0L);
    return std::string(text, static_cast<std::size_t>(length));
}

AnsiText& Emptied(AnsiText& text) {
    text.clear();
    return text;
}

// The diagnostic trace of a read, in the order the read meets what it shows: it replaces what
// `trace` held, through one writer for the whole read. Lines are joined by a line break in front
// of each.
class TextTrace {
  public:
    explicit TextTrace(AnsiText& trace) : writer_(Emptied(trace)) {}

    void Start(std::string_view text) { writer_.Text(text); }

    void AddSeconds(std::int64_t milliseconds) {
        writer_.Char('\n');
        writer_.Text(SecondsText(milliseconds));
    }

    void AddNumber(std::size_t number) {
        writer_.Char('\n');
        writer_.Number(number);
    }

    // A line holding an empty line, the dump of the part and a line break. The dump gives each
    // byte as two hexadecimal digits, "(", its 1-based number, ") "; it stops at the end of the
    // buffer, and bytes past the data read as 0. The number's leading digits change once in ten
    // bytes and are copied as one piece, as is the last digit with the ") " after it.
    void AddPartDump(const ByteView& bytes, std::size_t partAt, std::size_t partSize) {
        static constexpr char kLastDigits[10][TraceCursor::kPieceSize] = {
            "0) ", "1) ", "2) ", "3) ", "4) ", "5) ", "6) ", "7) ", "8) ", "9) "};
        // Each byte's entry copies two characters and two pieces.
        constexpr std::size_t kTenEntriesRoom = 10 * (2 + 2 * TraceCursor::kPieceSize);
        const std::size_t count = partAt < BackupReader::RecordBufferSize
                                      ? std::min(partSize, BackupReader::RecordBufferSize - partAt)
                                      : 0;
        const std::span<const std::uint8_t> inData = bytes.Tail(partAt, count);
        writer_.Text("\n\n");
        char leading[TraceCursor::kPieceSize] = {'('};  // "(" and the number's leading digits
        std::size_t number = 1;
        for (std::size_t k = 0; k < count;) {
            const std::size_t leadingLength =
                number >= 10
                    ? static_cast<std::size_t>(
                          std::to_chars(leading + 1, leading + sizeof leading, number / 10).ptr -
                          leading)
                    : 1;
            TraceCursor out = writer_.Room(kTenEntriesRoom);
            for (std::size_t last = number % 10; last < 10 && k < count; ++last, ++k, ++number) {
                out.Hex(k < inData.size() ? inData[k] : 0);
                out.Piece(leading, leadingLength);
                out.Piece(kLastDigits[last], 3);
            }
            writer_.Commit(out);
        }
        writer_.Char('\n');
    }

    // The first code unit of a part's sender: its high byte, " ", its low byte.
    void AddUnitBytes(std::uint8_t high, std::uint8_t low) {
        writer_.Char('\n');
        writer_.Number(high);
        writer_.Char(' ');
        writer_.Number(low);
    }

    // "[high,low] " for each of `units` code units from `position` on.
    void AppendUnits(const ByteView& bytes, std::size_t position, std::size_t units) {
        constexpr std::size_t kEntryRoom = 1 + 3 + 1 + 3 + 2;  // "[", 3 digits, ",", 3, "] "
        TraceCursor out = writer_.Room(units * kEntryRoom);
        for (std::size_t u = 0; u < units; ++u) {
            out.Char('[');
            out.Decimal(bytes.At(position + 2 * u));
            out.Char(',');
            out.Decimal(bytes.At(position + 2 * u + 1));
            out.Char(']');
            out.Char(' ');
        }
        writer_.Commit(out);
    }

    // "[byte] " for each packed byte.
    void AppendPackedBytes(std::span<const std::uint8_t> packed) {
        constexpr std::size_t kEntryRoom = 1 + 3 + 2;  // "[", 3 digits, "] "
        TraceCursor out = writer_.Room(packed.size() * kEntryRoom);
        for (const std::uint8_t byte : packed) {
            out.Char('[');
            out.Decimal(byte);
            out.Char(']');
            out.Char(' ');
        }
        writer_.Commit(out);
    }

  private:
    TraceWriter writer_;
};

// The trace of a read that skips it: every call does nothing and costs nothing.
struct NoTrace {
    void Start(std::string_view) {}
    void AddSeconds(std::int64_t) {}
    void AddNumber(std::size_t) {}
    void AddPartDump(const ByteView&, std::size_t, std::size_t) {}
    void AddUnitBytes(std::uint8_t, std::uint8_t) {}
    void AppendUnits(const ByteView&, std::size_t, std::size_t) {}
    void AppendPackedBytes(std::span<const std::uint8_t>) {}
};

// Converts `units` code units from `position` on.
void AppendConvertedUnits(AnsiText& out, const ByteView& bytes, std::size_t position,
                          std::size_t units) {
    const std::size_t start = out.size();
    out.resize(start + 2 * units);
    char* cursor = out.data() + start;
    const std::span<const std::uint8_t> inData = bytes.Tail(position, 2 * units);
    const std::size_t unitsInData = inData.size() / 2;
    cursor = WriteUnicodeUnitsAsAnsi(cursor, inData.data(), unitsInData);
    for (std::size_t i = unitsInData; i < units; ++i) {
        cursor = WriteUnicodeUnitAsAnsi(cursor, bytes.At(position + 2 * i),
                                        bytes.At(position + 2 * i + 1));
    }
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

// Converts `units` code units from `position` on to UTF-8, every character kept.
void AppendUnitsAsUtf8(std::string& out, const ByteView& bytes, std::size_t position,
                       std::size_t units) {
    std::span<const std::uint8_t> inData = bytes.Tail(position, 2 * units);
    // Units past the data read as 0; a surrogate pair may straddle the end of the data.
    std::vector<std::uint8_t> padded;
    if (inData.size() < 2 * units) {
        padded.assign(inData.begin(), inData.end());
        padded.resize(2 * units, 0);
        inData = padded;
    }
    const std::size_t start = out.size();
    out.resize(start + 3 * units);
    const char* const end = WriteUnicodeUnitsAsUtf8(out.data() + start, inData.data(), units);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// Where a read writes a text field: each form that is built.
struct TextField {
    AnsiText* ansi;
    std::string* utf8;

    void Append(const ByteView& bytes, std::size_t position, std::size_t units) const {
        if (ansi)
            AppendConvertedUnits(*ansi, bytes, position, units);
        if (utf8)
            AppendUnitsAsUtf8(*utf8, bytes, position, units);
    }
    // Characters of codes 0 to 0x7F, which are the same in both.
    void Append(std::string_view ascii) const {
        if (ansi)
            *ansi += ascii;
        if (utf8)
            *utf8 += ascii;
    }
    void Assign(std::string_view ascii) const {
        if (ansi)
            ansi->clear();
        if (utf8)
            utf8->clear();
        Append(ascii);
    }
    // Tells `beforeTexts` the most bytes that `units` more code units and the unpacking of
    // `packedBytes` packed bytes take in the forms built, and makes room for them, so that the
    // texts are built without growing again.
    void Ahead(std::size_t units, std::size_t packedBytes, const BeforeTexts& beforeTexts) const {
        const std::size_t unpacked = packedBytes ? 8 * packedBytes / 7 + 1 : 0;
        const std::size_t ansiBytes = ansi ? ansi->size() + 2 * units + unpacked : 0;
        const std::size_t utf8Bytes = utf8 ? utf8->size() + 3 * units + unpacked : 0;
        if (beforeTexts)
            beforeTexts(ansiBytes + utf8Bytes);
        if (ansi)
            ansi->reserve(ansiBytes);
        if (utf8)
            utf8->reserve(utf8Bytes);
    }
};

// How many code units from `position` on come before the first unit whose bytes are both 0.
std::size_t UnitsBeforeZeroUnit(const ByteView& bytes, std::size_t position) {
    const std::span<const std::uint8_t> inData = bytes.Tail(position);
    const std::size_t unitsInData = inData.size() / 2;
    std::size_t units = 0;
    while (units < unitsInData && (inData[2 * units] | inData[2 * units + 1]) != 0)
        ++units;
    if (units < unitsInData)
        return units;
    // A unit may straddle the end of the data; past it everything reads as 0.
    while (bytes.At(position + 2 * units) != 0 || bytes.At(position + 2 * units + 1) != 0)
        ++units;
    return units;
}

// The bytes from `position` on that come before the first zero byte.
std::span<const std::uint8_t> BytesBeforeZeroByte(const ByteView& bytes, std::size_t position) {
    const std::span<const std::uint8_t> inData = bytes.Tail(position);
    return inData.first(
        static_cast<std::size_t>(std::find(inData.begin(), inData.end(), 0) - inData.begin()));
}

// An address: the low byte of each code unit, leaving out the letters of a "sms://" scheme.
AnsiText ConvertAddress(const ByteView& bytes, std::size_t position, std::size_t length) {
    AnsiText address(1, ' ');
    for (std::size_t i = 0; i < length / 2; ++i) {
        const char low = static_cast<char>(bytes.At(position + 2 * i + 1));
        if (low != 'm' && low != 's' && low != ':' && low != '/')
            address += low;
    }
    return address;
}

// The time stamp's milliseconds from its 16 hexadecimal digits.
std::int64_t TimeStampMilliseconds(std::string_view digits) {
    try {
        return HexToNumber(digits);
    } catch (const Error&) {
        // The digits are all hexadecimal, so the conversion fails only for 2^63 or more.
        throw Error("time stamp out of range: " + std::string(digits));
    }
}

// The fields before the text: folder, kind, time stamp, sender, recipient, read and locked
// state. Returns the position of the text length.
template <class Trace>
std::size_t DecodeHeaderFields(const ByteView& bytes, MessageView& view, const TextField& folder,
                               RecordFacts& facts, Trace& trace) {
    const std::size_t folderLength = bytes.At(6);
    folder.Assign(" ");
    folder.Append(bytes, 7, folderLength / 2);

    facts.KindByte = bytes.At(9 + folderLength);
    view.Kind = facts.KindByte == RecordFacts::SmsKind   ? " sms"
                : facts.KindByte == RecordFacts::MmsKind ? " mms"
                                                         : " ???";

    const std::size_t timeStampAt = 10 + folderLength;
    char timeStampDigits[16];
    for (std::size_t i = 0; i < 8; ++i) {
        std::memcpy(timeStampDigits + 2 * i, kHexPairs[bytes.At(timeStampAt + i)].text, 2);
    }
    const std::string_view timeStampText(timeStampDigits, sizeof timeStampDigits);
    trace.Start(timeStampText);
    facts.TimeStampMs = TimeStampMilliseconds(timeStampText);
    trace.AddSeconds(facts.TimeStampMs);
    view.DateTime.assign(1, ' ');
    AppendDisplayDateTime(view.DateTime, CivilFromUnixMilliseconds(facts.TimeStampMs));

    const std::size_t senderLength = bytes.At(18 + folderLength);
    view.Sender = ConvertAddress(bytes, 19 + folderLength, senderLength);
    const std::size_t recipientAt = 19 + folderLength + senderLength;
    const std::size_t recipientLength = bytes.At(recipientAt);
    view.Recipient = ConvertAddress(bytes, recipientAt + 1, recipientLength);

    const std::size_t flagsAt = recipientAt + 1 + recipientLength + 1;
    facts.Read = bytes.At(flagsAt) != 0;
    // The phone stores no separate lock byte: the flag is the high byte of the text length.
    facts.Locked = bytes.At(flagsAt + 1) != 0;
    view.Status = facts.Read ? kRead : kNotRead;
    view.Status += facts.Locked ? kLocked : kNotLocked;
    return flagsAt + 1;
}

// Where an MMS part's content lies and what it holds: text, or packed bytes.
struct PartContent {
    std::size_t at = 0;
    bool isText = false;
    std::size_t units = 0;                 // of text
    std::span<const std::uint8_t> packed;  // the packed bytes in the data
};

// The MMS parts, whose table starts at `tableAt`: their sizes, the sender of the last part, and
// the texts of the text parts followed by one unpacking of the bytes of all packed parts. Where
// each part's content lies is found first, so that `beforeTexts` learns what the texts take
// before they are built. Returns the position after the last part, as the sizes place it.
template <class Trace>
std::size_t DecodeParts(const ByteView& bytes, std::size_t tableAt, MessageView& view,
                        const TextField& text, std::vector<std::uint8_t>& packedBytes, Trace& trace,
                        const BeforeTexts& beforeTexts) {
    const std::size_t partCount = bytes.At(tableAt);
    for (std::size_t i = 0; i < partCount; ++i) {
        view.PartSizes.push_back(bytes.BigEndian16(tableAt + 1 + 2 * i));
    }

    std::array<PartContent, 255> contents;  // the part count is one byte
    std::size_t units = 0;
    std::size_t packedCount = 0;
    const std::size_t firstPartAt = tableAt + 1 + 2 * partCount;
    std::size_t partAt = firstPartAt;
    for (std::size_t i = 0; i < partCount; ++i) {
        PartContent& content = contents[i];
        content.at = partAt + kPartContentBase + bytes.At(partAt + kPartContentDistanceOffset);
        const std::uint8_t contentType = bytes.At(content.at);
        content.isText = contentType == 0 || contentType == 4;
        if (content.isText) {
            content.units = UnitsBeforeZeroUnit(bytes, content.at);
            units += content.units;
        } else {
            content.packed = BytesBeforeZeroByte(bytes, content.at);
            packedCount += content.packed.size();
        }
        partAt += view.PartSizes[i];
    }
    text.Ahead(units, packedCount, beforeTexts);

    packedBytes.clear();
    partAt = firstPartAt;
    for (std::size_t i = 0; i < partCount; ++i) {
        const std::size_t partSize = view.PartSizes[i];
        trace.AddPartDump(bytes, partAt, partSize);

        const std::size_t senderAt = partAt + kPartSenderOffset;
        trace.AddUnitBytes(bytes.At(senderAt), bytes.At(senderAt + 1));
        view.Sender.assign(1, ' ');
        AppendConvertedUnits(view.Sender, bytes, senderAt, UnitsBeforeZeroUnit(bytes, senderAt));

        const PartContent& content = contents[i];
        if (content.isText) {
            trace.AppendUnits(bytes, content.at, content.units);
            text.Append(bytes, content.at, content.units);
        } else {
            trace.AppendPackedBytes(content.packed);
            packedBytes.insert(packedBytes.end(), content.packed.begin(), content.packed.end());
        }
        partAt += partSize;
    }

    // A packed part's first byte is neither 0 nor 4, so every packed part adds at least one byte.
    if (!packedBytes.empty())
        text.Append(UnpackSeptets(packedBytes));
    // The reader keeps its buffers for the next file, but not the many records' worth that
    // parts reading the same bytes again can make of one file.
    if (packedBytes.capacity() > BackupReader::RecordBufferSize)
        std::vector<std::uint8_t>().swap(packedBytes);
    return partAt;
}

// `wholeFile`: the bytes are all of the file, so that the file is cut short where they end
// before what its lengths point to.
template <class Trace>
RecordFacts Decode(const ByteView& bytes, bool wholeFile, MessageView& view, TextForms forms,
                   std::vector<std::uint8_t>& packedBytes, Trace& trace,
                   const BeforeTexts& beforeTexts) {
    const bool buildAnsi = forms != TextForms::Utf8;
    const bool buildUtf8 = forms != TextForms::Windows1251;
    const TextField folder{buildAnsi ? &view.Folder : nullptr,
                           buildUtf8 ? &view.FolderUtf8 : nullptr};
    const TextField text{buildAnsi ? &view.Text : nullptr, buildUtf8 ? &view.TextUtf8 : nullptr};
    if (!buildAnsi) {
        view.Folder.clear();
        view.Text.clear();
    }
    if (!buildUtf8) {
        view.FolderUtf8.clear();
        view.TextUtf8.clear();
    }
    RecordFacts facts;
    text.Assign("");
    view.DateTime.clear();
    const std::size_t textLengthAt = DecodeHeaderFields(bytes, view, folder, facts, trace);

    const std::size_t textLength = bytes.BigEndian16(textLengthAt);
    trace.AddNumber(textLength);
    const std::size_t textAt = textLengthAt + 2;
    view.PartSizes.clear();
    // Only a message without text has parts; their table starts where the text would.
    std::size_t recordEnd;
    if (textLength == 0) {
        recordEnd = DecodeParts(bytes, textAt, view, text, packedBytes, trace, beforeTexts);
    } else {
        text.Ahead(textLength / 2, 0, beforeTexts);
        text.Append(bytes, textAt, textLength / 2);
        // The high byte is the lock flag, not a part of the length.
        recordEnd = textAt + (textLength & 0xFF);
    }
    facts.CutShort = wholeFile && bytes.EndsBefore(recordEnd);
    return facts;
}

}  // namespace

BackupReader::BackupReader() : RecordBuffer(RecordBufferSize) {}

RecordOutcome BackupReader::ShowBackupRecord(const AnsiText& path, MessageView& view,
                                             TraceMode trace, TextForms forms,
                                             const BeforeTexts& beforeTexts) {
    if (path.size() <= 3)
        return PassedOver::ShortPath;

    const std::size_t length = ReadFileStart(path, RecordBuffer.data(), RecordBuffer.size());
    if (length <= IgnoredFileSize)
        return PassedOver::SmallFile;

    return DecodeRecord(std::span(RecordBuffer.data(), length), view, trace, forms, beforeTexts);
}

RecordFacts BackupReader::DecodeRecord(std::span<const std::uint8_t> content, MessageView& view,
                                       TraceMode traceMode, TextForms forms,
                                       const BeforeTexts& beforeTexts) {
    const ByteView bytes(content.first(std::min(content.size(), RecordBufferSize)));
    const bool wholeFile = content.size() < RecordBufferSize;
    if (traceMode == TraceMode::Build) {
        TextTrace trace(view.Trace);
        return Decode(bytes, wholeFile, view, forms, PackedBytes, trace, beforeTexts);
    }
    view.Trace.clear();
    NoTrace trace;
    return Decode(bytes, wholeFile, view, forms, PackedBytes, trace, beforeTexts);
}

}  // namespace varnok
