#pragma once
// A second decoder of backup records, written the slow and obvious way from the format's
// steps, to check BackupReader::DecodeRecord field by field: it reads bytes one at a time through
// ByteView::At and uses only the public conversions, taken as written (every packed byte goes
// through HexByteToBits, BitsToNumber and HexToNumber). It shares none of the reader's fast paths.
// Used by the fuzzer and by the regression table.

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "format/backup_reader.h"
#include "format/byte_view.h"
#include "format/conversions.h"
#include "format/date_time.h"
#include "platform/errors.h"
#include "support/bit_strings.h"

namespace varnok::testing {

/// What a read gives besides the view: its facts, or its failure's message.
struct SlowOutcome {
    RecordFacts facts;
    std::string error;
};

inline std::string TwoHexDigits(unsigned byte) {
    const char* const digits = "0123456789ABCDEF";
    return {digits[byte >> 4 & 0x0F], digits[byte & 0x0F]};
}

/// `point` in UTF-8, spelled out bit by bit.
inline std::string SlowUtf8(char32_t point) {
    std::string utf8;
    if (point < 0x80) {
        utf8 += static_cast<char>(point);
    } else if (point < 0x800) {
        utf8 += static_cast<char>(0xC0 + point / 64);
        utf8 += static_cast<char>(0x80 + point % 64);
    } else if (point < 0x10000) {
        utf8 += static_cast<char>(0xE0 + point / 4096);
        utf8 += static_cast<char>(0x80 + point / 64 % 64);
        utf8 += static_cast<char>(0x80 + point % 64);
    } else {
        utf8 += static_cast<char>(0xF0 + point / 262144);
        utf8 += static_cast<char>(0x80 + point / 4096 % 64);
        utf8 += static_cast<char>(0x80 + point / 64 % 64);
        utf8 += static_cast<char>(0x80 + point % 64);
    }
    return utf8;
}

/// Big-endian UCS-2 code units as UTF-8: a high surrogate (D800-DBFF) followed by a low one
/// (DC00-DFFF) is one code point above FFFF; any other surrogate is U+FFFD.
inline std::string SlowUnitsAsUtf8(const std::vector<char32_t>& units) {
    std::string utf8;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            utf8 += SlowUtf8(0x10000 + (unit - 0xD800) * 0x400 + (units[i + 1] - 0xDC00));
            ++i;
        } else if (high || low) {
            utf8 += SlowUtf8(0xFFFD);
        } else {
            utf8 += SlowUtf8(unit);
        }
    }
    return utf8;
}

/// Decodes `content` into `view` as DecodeRecord(content, view, TraceMode::Build) does.
inline SlowOutcome SlowDecodeRecord(std::span<const std::uint8_t> content, MessageView& view) {
    // The format's buffer, written out as the format's steps give it: taken from the reader, a
    // change of the reader's would change both sides of every comparison.
    constexpr std::size_t kBuffer = 64'001;
    const ByteView bytes(content.first(std::min(content.size(), kBuffer)));
    const auto at = [&](std::size_t position) -> unsigned { return bytes.At(position); };
    const auto convert = [&](std::size_t position, std::size_t units) {
        AnsiText text;
        for (std::size_t i = 0; i < units; ++i)
            text += UnicodeUnitToAnsi(bytes.At(position + 2 * i), bytes.At(position + 2 * i + 1));
        return text;
    };
    const auto convertToUtf8 = [&](std::size_t position, std::size_t units) {
        std::vector<char32_t> codeUnits;
        for (std::size_t i = 0; i < units; ++i)
            codeUnits.push_back(at(position + 2 * i) * 256 + at(position + 2 * i + 1));
        return SlowUnitsAsUtf8(codeUnits);
    };
    const auto unitsBeforeZeroUnit = [&](std::size_t position) {
        std::size_t units = 0;
        while (at(position + 2 * units) != 0 || at(position + 2 * units + 1) != 0)
            ++units;
        return units;
    };
    // As the reader shows addresses: an empty one shows as one space, never the address of the
    // message before.
    const auto address = [&](std::size_t position, std::size_t length) {
        AnsiText text = " ";
        for (std::size_t i = 0; i < length / 2; ++i) {
            const char low = static_cast<char>(at(position + 2 * i + 1));
            if (low != 'm' && low != 's' && low != ':' && low != '/')
                text += low;
        }
        return text;
    };
    AnsiText& trace = view.Trace;
    SlowOutcome outcome;

    view.Text.clear();
    view.TextUtf8.clear();
    view.DateTime.clear();
    const std::size_t F = at(6);
    view.Folder = " " + convert(7, F / 2);
    view.FolderUtf8 = " " + convertToUtf8(7, F / 2);
    outcome.facts.KindByte = static_cast<std::uint8_t>(at(9 + F));
    view.Kind = at(9 + F) == 1 ? " sms" : at(9 + F) == 3 ? " mms" : " ???";

    std::string digits;
    for (std::size_t i = 0; i < 8; ++i)
        digits += TwoHexDigits(at(10 + F + i));
    trace = digits;
    try {
        outcome.facts.TimeStampMs = HexToNumber(digits);
    } catch (const Error&) {
        outcome.error = "time stamp out of range: " + digits;
        return outcome;
    }
    std::ostringstream seconds;
    seconds << std::setprecision(15)
            << static_cast<long double>(outcome.facts.TimeStampMs) / 1000.0L;
    trace += "\n" + seconds.str();
    view.DateTime =
        " " + FormatDisplayDateTime(CivilFromUnixMilliseconds(outcome.facts.TimeStampMs));

    const std::size_t S = at(18 + F);
    view.Sender = address(19 + F, S);
    const std::size_t R = at(19 + F + S);
    view.Recipient = address(20 + F + S, R);

    const std::size_t A = 21 + F + S + R;
    outcome.facts.Read = at(A) != 0;
    outcome.facts.Locked = at(A + 1) != 0;
    view.Status = outcome.facts.Read ? "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, "
                                     : "\xCD\xE5 \xEF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE, ";
    view.Status += outcome.facts.Locked
                       ? "\xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE"
                       : "\xED\xE5 \xE7\xE0\xE1\xEB\xEE\xEA\xE8\xF0\xEE\xE2\xE0\xED\xEE";

    // The file is cut short when it ends before what its lengths point to, unless it may go on
    // past the bytes that are read.
    const auto cutShortBefore = [&](std::size_t end) {
        return content.size() < kBuffer && content.size() < end;
    };
    const std::size_t T = at(A + 1) * 256 + at(A + 2);
    trace += "\n" + std::to_string(T);
    view.Text = convert(A + 3, T / 2);
    view.TextUtf8 = convertToUtf8(A + 3, T / 2);

    AnsiText packedBits;
    bool packedFound = false;
    view.PartSizes.clear();
    if (T != 0) {
        outcome.facts.CutShort = cutShortBefore(A + 3 + at(A + 2));  // without the lock flag
        return outcome;
    }

    const std::size_t M = A + 3;
    const std::size_t N = at(M);
    for (std::size_t i = 0; i < N; ++i)
        view.PartSizes.push_back(
            static_cast<std::uint16_t>(at(M + 1 + 2 * i) * 256 + at(M + 2 + 2 * i)));
    std::size_t Q = M + 1 + 2 * N;
    for (const std::size_t size : view.PartSizes) {
        // The dump stops at the end of the buffer.
        trace += "\n\n";
        for (std::size_t k = 0; k < size && Q + k < kBuffer; ++k)
            trace += TwoHexDigits(at(Q + k)) + "(" + std::to_string(k + 1) + ") ";
        trace += "\n";

        trace += "\n" + std::to_string(at(Q + 108)) + " " + std::to_string(at(Q + 109));
        view.Sender = " " + convert(Q + 108, unitsBeforeZeroUnit(Q + 108));

        const std::size_t C = Q + 633 + at(Q + 632);
        if (at(C) == 0 || at(C) == 4) {
            const std::size_t units = unitsBeforeZeroUnit(C);
            for (std::size_t u = 0; u < units; ++u) {
                trace += "[" + std::to_string(at(C + 2 * u)) + "," +
                         std::to_string(at(C + 2 * u + 1)) + "] ";
            }
            view.Text += convert(C, units);
            view.TextUtf8 += convertToUtf8(C, units);
        } else {
            for (std::size_t k = 0; at(C + k) != 0; ++k) {
                packedBits += HexByteToBits(TwoHexDigits(at(C + k)));
                trace += "[" + std::to_string(at(C + k)) + "] ";
            }
            packedFound = true;
        }
        Q += size;
    }
    outcome.facts.CutShort = cutShortBefore(Q);

    if (packedFound) {
        // The packed text is rebuilt from all packed bits after every packed part; only the
        // last rebuild is read, so it is built once, here.
        std::string packedText;
        for (std::size_t group = 0; group + 8 <= packedBits.size(); group += 8)
            packedText += TwoHexDigits(
                static_cast<unsigned>(BitsToNumber(std::string_view(packedBits).substr(group, 8))));
        std::vector<std::uint8_t> packedBytes;
        for (std::size_t pair = 0; pair + 2 <= packedText.size(); pair += 2)
            packedBytes.push_back(
                static_cast<std::uint8_t>(HexToNumber(packedText.substr(pair, 2))));
        const AnsiText unpacked = UnpackSeptets(packedBytes);
        view.Text += unpacked;
        view.TextUtf8 += unpacked;  // 7-bit codes are the same characters in UTF-8
    }
    return outcome;
}

/// Decodes `content` with `reader` (with the trace and without it, with each form of the texts)
/// and with the slow decoder, each starting from `before`, and names every field on which they
/// differ: empty when they agree. Without the trace the reader must give the same fields and an
/// empty Trace; without a form of the texts, the same fields and that form's texts empty.
inline std::string DifferencesFromSlowDecoder(BackupReader& reader,
                                              std::span<const std::uint8_t> content,
                                              const MessageView& before) {
    MessageView expected = before;
    const SlowOutcome slow = SlowDecodeRecord(content, expected);
    std::string differences;
    const struct {
        TraceMode trace;
        TextForms forms;
    } modes[] = {{TraceMode::Build, TextForms::Both},
                 {TraceMode::Skip, TextForms::Both},
                 {TraceMode::Build, TextForms::Windows1251},
                 {TraceMode::Skip, TextForms::Utf8}};
    for (const auto& run : modes) {
        const bool traced = run.trace == TraceMode::Build;
        const bool withAnsi = run.forms != TextForms::Utf8;
        const bool withUtf8 = run.forms != TextForms::Windows1251;
        const std::string prefix = std::string(traced ? "traced " : "untraced ") +
                                   (withUtf8 ? "" : "without UTF-8 ") +
                                   (withAnsi ? "" : "without Windows-1251 ");
        MessageView actual = before;
        SlowOutcome fast;
        try {
            fast.facts = reader.DecodeRecord(content, actual, run.trace, run.forms);
        } catch (const Error& error) {
            fast.error = error.what();
        }
        const auto compare = [&](const char* name, const auto& got, const auto& want) {
            if (!(got == want))
                differences += prefix + name + "\n";
        };
        compare("error", fast.error, slow.error);
        if (slow.error.empty())
            compare("facts", fast.facts, slow.facts);
        compare("Folder", actual.Folder, withAnsi ? expected.Folder : AnsiText());
        compare("Kind", actual.Kind, expected.Kind);
        compare("Sender", actual.Sender, expected.Sender);
        compare("Recipient", actual.Recipient, expected.Recipient);
        compare("DateTime", actual.DateTime, expected.DateTime);
        compare("Status", actual.Status, expected.Status);
        compare("Text", actual.Text, withAnsi ? expected.Text : AnsiText());
        compare("Trace", actual.Trace, traced ? expected.Trace : AnsiText());
        compare("PartSizes", actual.PartSizes, expected.PartSizes);
        compare("FolderUtf8", actual.FolderUtf8, withUtf8 ? expected.FolderUtf8 : std::string());
        compare("TextUtf8", actual.TextUtf8, withUtf8 ? expected.TextUtf8 : std::string());
    }
    return differences;
}

}  // namespace varnok::testing
