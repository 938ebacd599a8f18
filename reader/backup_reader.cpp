/*
 * Turns the start of a phone backup file into the texts of a MessageView. ShowBackupRecord fills
 * RecordBuffer and hands the bytes read to DecodeRecord, which walks the record from front to
 * back: a field's position depends on the lengths before it, so the steps cannot be reordered. A
 * record with text ends there; one with a text length of 0 goes on with a list of parts, whose
 * packed bytes gather in PackedBytes and are unpacked together at the end. Reads go through
 * ByteView, so a cut-off record decodes as if followed by zeros.
 */
#include "reader/backup_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "reader/byte_view.h"
#include "reader/conversions.h"
#include "reader/date_time.h"
#include "reader/errors.h"
#include "reader/file_input.h"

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
constexpr std::array<std::array<char, 2>, 256> kHexPairs = [] {
    std::array<std::array<char, 2>, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        table[byte] = {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    }
    return table;
}();

// Decimal texts of the numbers 0..255, for the byte values in the trace.
struct ByteDecimal {
    char digits[3];
    std::uint8_t length;
};
// 207 gives '2', then 20 % 10 = 0 and '7', length 3; 7 gives just '7', length 1. Decimal copies
// the unused zero digits too, but its cursor does not pass them.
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

// The trace is written into a string sized up front for the worst case and cut back after,
// so that a part's dump costs no capacity checks per byte.
class TraceWriter {
  public:
    // maxAppend must cover everything written, since no write checks the end. cursor_ points into
    // the string's own storage, so nothing else may change the trace while a writer lives;
    // DecodeRecord closes each writer's block before it appends again.
    TraceWriter(AnsiText& trace, std::size_t maxAppend) : trace_(trace), used_(trace.size()) {
        trace_.resize(used_ + maxAppend);
        cursor_ = trace_.data() + used_;
    }
    // The cursor marks the true end; until this runs, the trace still carries the unused tail.
    ~TraceWriter() { trace_.resize(static_cast<std::size_t>(cursor_ - trace_.data())); }
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void Char(char c) { *cursor_++ = c; }
    // Needs room for kPieceCopySize characters, whatever the piece's length.
    void Piece(const char* piece, std::size_t length) {
        std::memcpy(cursor_, piece, kPieceCopySize);
        cursor_ += length;
    }
    static constexpr std::size_t kPieceCopySize = 8;
    void Hex(std::uint8_t byte) {
        std::memcpy(cursor_, kHexPairs[byte].data(), 2);
        cursor_ += 2;
    }
    // Needs room for three characters, whatever the number's length.
    void Decimal(std::uint8_t byte) {
        const ByteDecimal& entry = kByteDecimals[byte];
        std::memcpy(cursor_, entry.digits, sizeof entry.digits);
        cursor_ += entry.length;
    }

  private:
    AnsiText& trace_;
    std::size_t used_;
    char* cursor_;
};

// The dump of a part: each byte as two hexadecimal digits, "(", its 1-based number, ") ".
// The number's leading digits change once in ten bytes and are copied as one piece, as is the
// last digit with the ") " after it.
void WriteDump(TraceWriter& writer, const ByteView& bytes, std::size_t partAt, std::size_t count) {
    static constexpr char kLastDigits[10][TraceWriter::kPieceCopySize] = {
        "0) ", "1) ", "2) ", "3) ", "4) ", "5) ", "6) ", "7) ", "8) ", "9) "};
    const std::size_t inData = std::min(count, bytes.Remaining(partAt));
    const std::uint8_t* data = inData > 0 ? bytes.From(partAt) : nullptr;
    char leading[TraceWriter::kPieceCopySize + 8] = {'('};
    std::size_t number = 1;
    for (std::size_t k = 0; k < count;) {
        // The length counts the '(' too: for number 123 to_chars writes 12, leading holds "(12"
        // with length 3, and "3) " completes it. Below 10 the '(' stands alone.
        const std::size_t leadingLength =
            number >= 10 ? static_cast<std::size_t>(
                               std::to_chars(leading + 1, leading + 8, number / 10).ptr - leading)
                         : 1;
        for (std::size_t last = number % 10; last < 10 && k < count; ++last, ++k, ++number) {
            writer.Hex(k < inData ? data[k] : 0);
            writer.Piece(leading, leadingLength);
            writer.Piece(kLastDigits[last], 3);
        }
    }
}

void AddTraceLine(AnsiText& trace, std::string_view line) {
    trace += '\n';
    trace += line;
}

void AppendDecimal(AnsiText& trace, std::size_t number) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    trace.append(digits, end);
}

// Converts `units` code units from `position` on.
void AppendConvertedUnits(AnsiText& out, const ByteView& bytes, std::size_t position,
                          std::size_t units) {
    const std::size_t start = out.size();
    out.resize(start + 2 * units);
    char* cursor = out.data() + start;
    // Whole units go through one call and the rest through At. With 5 bytes left and 4 units
    // wanted, 2 are converted at once, the third pairs the last byte with a 0, and the fourth is 0
    // 0.
    const std::size_t unitsInData = std::min(units, bytes.Remaining(position) / 2);
    if (unitsInData > 0)
        cursor = WriteUnicodeUnitsAsAnsi(cursor, bytes.From(position), unitsInData);
    for (std::size_t i = unitsInData; i < units; ++i) {
        cursor = WriteUnicodeUnitAsAnsi(cursor, bytes.At(position + 2 * i),
                                        bytes.At(position + 2 * i + 1));
    }
    out.resize(static_cast<std::size_t>(cursor - out.data()));
}

// How many code units from `position` on come before the first unit whose bytes are both 0.
std::size_t UnitsBeforeZeroUnit(const ByteView& bytes, std::size_t position) {
    const std::size_t unitsInData = bytes.Remaining(position) / 2;
    std::size_t units = 0;
    if (unitsInData > 0) {
        const std::uint8_t* unit = bytes.From(position);
        while (units < unitsInData && (unit[0] | unit[1]) != 0) {
            ++units;
            unit += 2;
        }
        if (units < unitsInData)
            return units;
    }
    // A unit may straddle the end of the data; past it everything reads as 0.
    while (bytes.At(position + 2 * units) != 0 || bytes.At(position + 2 * units + 1) != 0)
        ++units;
    return units;
}

// How many bytes from `position` on come before the first zero byte.
std::size_t BytesBeforeZeroByte(const ByteView& bytes, std::size_t position) {
    const std::size_t remaining = bytes.Remaining(position);
    if (remaining == 0)
        return 0;
    const std::uint8_t* start = bytes.From(position);
    return static_cast<std::size_t>(std::find(start, start + remaining, 0) - start);
}

// An address: the low byte of each code unit, leaving out the letters of a "sms://" scheme.
AnsiText ConvertAddress(const ByteView& bytes, std::size_t position, std::size_t length) {
    AnsiText address(1, ' ');
    // length counts bytes, two per unit, so an odd last byte is left out. The letters are dropped
    // wherever they stand, not just at the front.
    for (std::size_t i = 0; i < length / 2; ++i) {
        const char low = static_cast<char>(bytes.At(position + 2 * i + 1));
        if (low != 'm' && low != 's' && low != ':' && low != '/')
            address += low;
    }
    return address;
}

std::string SecondsText(std::int64_t milliseconds) {
    char text[64];
    // 15 significant digits hold a present-day time to the millisecond, and %g drops trailing
    // zeros: 1700000000123 gives 1700000000.123 and 5000 gives 5.
    const int length = std::snprintf(text, sizeof text, "%.15Lg",
                                     static_cast<long double>(milliseconds) / 1000.0L);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace

BackupReader::BackupReader() : RecordBuffer(RecordBufferSize) {}

RecordOutcome BackupReader::ShowBackupRecord(const AnsiText& path, MessageView& view,
                                             TraceMode trace) {
    if (path.size() <= 3)
        return PassedOver::ShortPath;

    const std::size_t length = ReadFileStart(path, RecordBuffer.data(), RecordBuffer.size());
    if (length <= IgnoredFileSize)
        return PassedOver::SmallFile;

    // RecordBuffer is reused, so past length it may still hold bytes of an earlier file; the span
    // ends at length to keep them out.
    return DecodeRecord(std::span(RecordBuffer.data(), length), view, trace);
}

// When HexToNumber throws on the time stamp, view is left half filled: Folder and Kind are already
// this record's, while Sender, Recipient, Status and PartSizes are still what they were before the
// call.
RecordFacts BackupReader::DecodeRecord(std::span<const std::uint8_t> content, MessageView& view,
                                       TraceMode traceMode) {
    const ByteView bytes(content.data(), std::min(content.size(), RecordBufferSize));
    const bool tracing = traceMode == TraceMode::Build;
    AnsiText& trace = view.Trace;
    RecordFacts facts;
    // Both members outlive the call; left over from the record before, they would add its packed
    // text to this one.
    PackedFound = false;
    PackedBytes.clear();

    view.Text.clear();
    view.DateTime.clear();

    // Lengths count bytes, two per code unit. A folder length of 10 means 5 units at 7 to 16, the
    // kind byte at 19, the time stamp at 20 to 27 and the sender's length at 28.
    const std::size_t folderLength = bytes.At(6);
    view.Folder.assign(1, ' ');
    AppendConvertedUnits(view.Folder, bytes, 7, folderLength / 2);

    facts.KindByte = bytes.At(9 + folderLength);
    // The kind is shown but steers nothing: whether parts are read depends on the text length
    // below.
    view.Kind = facts.KindByte == 1 ? " sms" : facts.KindByte == 3 ? " mms" : " ???";

    const std::size_t timeStampAt = 10 + folderLength;
    char timeStampDigits[16];
    for (std::size_t i = 0; i < 8; ++i) {
        std::memcpy(timeStampDigits + 2 * i, kHexPairs[bytes.At(timeStampAt + i)].data(), 2);
    }
    const std::string_view timeStampText(timeStampDigits, sizeof timeStampDigits);
    // Without tracing this still empties the trace, so that no earlier record's dump stays in
    // view.
    trace.assign(tracing ? timeStampText : std::string_view());
    // The bytes 00 00 01 8B CF E5 68 00 give 1700000000000. A first byte of 0x80 or more makes
    // HexToNumber throw.
    facts.TimeStampMs = HexToNumber(timeStampText);
    if (tracing)
        AddTraceLine(trace, SecondsText(facts.TimeStampMs));
    view.DateTime = ' ' + FormatDisplayDateTime(CivilFromUnixMilliseconds(facts.TimeStampMs));

    const std::size_t senderLength = bytes.At(18 + folderLength);
    view.Sender = ConvertAddress(bytes, 19 + folderLength, senderLength);
    const std::size_t recipientAt = 19 + folderLength + senderLength;
    const std::size_t recipientLength = bytes.At(recipientAt);
    view.Recipient = ConvertAddress(bytes, recipientAt + 1, recipientLength);

    const std::size_t flagsAt = recipientAt + 1 + recipientLength + 1;  // A
    facts.Read = bytes.At(flagsAt) != 0;
    // The phone stores no separate lock byte: the flag is the high byte of the text length.
    facts.Locked = bytes.At(flagsAt + 1) != 0;
    view.Status = facts.Read ? kRead : kNotRead;
    view.Status += facts.Locked ? kLocked : kNotLocked;

    const std::size_t textLength = bytes.BigEndian16(flagsAt + 1);
    if (tracing) {
        trace += '\n';
        AppendDecimal(trace, textLength);
    }
    const std::size_t textAt = flagsAt + 3;  // M when the text is empty
    AppendConvertedUnits(view.Text, bytes, textAt, textLength / 2);

    // Cleared before the early return, so that a record with text shows no part sizes of an
    // earlier one.
    view.PartSizes.clear();
    if (textLength != 0)
        return facts;

    // With a text length of 0 this position holds the number of parts, then two size bytes for
    // each: with textAt 100 and 2 parts, the sizes are at 101 and 103 and the first part at 105.
    const std::size_t partCount = bytes.At(textAt);
    for (std::size_t i = 0; i < partCount; ++i) {
        view.PartSizes.push_back(bytes.BigEndian16(textAt + 1 + 2 * i));
    }

    std::size_t partAt = textAt + 1 + 2 * partCount;  // Q
    // partSize limits the dump and leads to the next part; the sender and the content run to their
    // own zero instead.
    for (const std::size_t partSize : view.PartSizes) {
        if (tracing) {
            const std::size_t dumped =
                partAt < RecordBufferSize ? std::min(partSize, RecordBufferSize - partAt) : 0;
            // Ten characters are the most a byte takes, as in "FF(65535) ", since a part size has
            // 16 bits. The other 11 are three line feeds and 8 spare, as Piece writes 8 characters
            // however short the piece.
            TraceWriter writer(trace, 2 + dumped * 10 + TraceWriter::kPieceCopySize + 1);
            writer.Char('\n');
            writer.Char('\n');
            WriteDump(writer, bytes, partAt, dumped);
            writer.Char('\n');
        }

        const std::size_t senderAt = partAt + kPartSenderOffset;
        if (tracing) {
            trace += '\n';
            AppendDecimal(trace, bytes.At(senderAt));
            trace += ' ';
            AppendDecimal(trace, bytes.At(senderAt + 1));
        }
        // Replaces the sender from the header and that of the part before, so the last part's
        // stays.
        view.Sender.assign(1, ' ');
        AppendConvertedUnits(view.Sender, bytes, senderAt, UnitsBeforeZeroUnit(bytes, senderAt));

        const std::size_t contentAt =
            partAt + kPartContentBase + bytes.At(partAt + kPartContentDistanceOffset);
        // Not a separate field: this is the high byte of the first code unit, 0 for Latin and 4
        // for Cyrillic letters, or else the first packed byte, so both scans start at it. Content
        // past the data reads as 0 and adds no text.
        const std::uint8_t contentType = bytes.At(contentAt);
        if (contentType == 0 || contentType == 4) {
            const std::size_t units = UnitsBeforeZeroUnit(bytes, contentAt);
            if (tracing) {
                // At most ten characters a unit: "[255,255] ".
                TraceWriter writer(trace, units * 10);
                for (std::size_t u = 0; u < units; ++u) {
                    writer.Char('[');
                    writer.Decimal(bytes.At(contentAt + 2 * u));
                    writer.Char(',');
                    writer.Decimal(bytes.At(contentAt + 2 * u + 1));
                    writer.Char(']');
                    writer.Char(' ');
                }
            }
            AppendConvertedUnits(view.Text, bytes, contentAt, units);
        } else {
            // The first byte is not 0, so the content lies within the data.
            const std::size_t packedLength = BytesBeforeZeroByte(bytes, contentAt);
            if (tracing) {
                // At most six characters a byte: "[255] ".
                TraceWriter writer(trace, packedLength * 6);
                for (std::size_t k = 0; k < packedLength; ++k) {
                    writer.Char('[');
                    writer.Decimal(bytes.At(contentAt + k));
                    writer.Char(']');
                    writer.Char(' ');
                }
            }
            PackedBytes.insert(PackedBytes.end(), bytes.From(contentAt),
                               bytes.From(contentAt) + packedLength);
            PackedFound = true;
        }
        partAt += partSize;
    }

    // The parts' packed bytes form one bit stream, so a character can cross from one part to the
    // next. In a record with both kinds of content this text follows all the unit text, whatever
    // the order of the parts.
    if (PackedFound)
        view.Text += UnpackSeptets(PackedBytes);
    return facts;
}

}  // namespace varnok
