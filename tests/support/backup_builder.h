#pragma once
// Builds backup files byte by byte for tests, benchmarks and the fuzzer's seeds.
// Every field can be set to a value a phone would never write, so faults can be shown.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::testing {

using Bytes = std::vector<std::uint8_t>;

/// UTF-16 text as big-endian UCS-2 bytes, no terminator.
inline Bytes Ucs2(std::u16string_view text) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    }
    return bytes;
}

/// 7-bit characters packed least significant bit first behind one fill bit, as MMS packed parts
/// store them: character k starts at bit 1 + 7k.
inline Bytes PackSeptets(std::string_view characters) {
    Bytes bytes((1 + 7 * characters.size() + 7) / 8, 0);
    for (std::size_t k = 0; k < characters.size(); ++k) {
        for (std::size_t bit = 0; bit < 7; ++bit) {
            if ((static_cast<unsigned char>(characters[k]) >> bit) & 1) {
                const std::size_t at = 1 + 7 * k + bit;
                bytes[at / 8] = static_cast<std::uint8_t>(bytes[at / 8] | 1u << (at % 8));
            }
        }
    }
    return bytes;
}

/// One MMS part. Its content starts at offset 633 + contentDistance and is followed by two zero
/// bytes. Content whose first byte is 0 or 4 is read as UCS-2 text, any other as packed bytes.
struct MmsPart {
    Bytes sender = Ucs2(u"+79001112233");  // at offset 108, followed by a zero unit
    std::uint8_t contentDistance = 0;
    Bytes content;
    std::optional<std::uint16_t> declaredSize;  // the size in the part table; default: actual

    static MmsPart Text(std::u16string_view text) {
        MmsPart part;
        part.content = Ucs2(text);
        return part;
    }
    static MmsPart Packed(std::string_view characters) {
        MmsPart part;
        part.content = PackSeptets(characters);
        return part;
    }

    Bytes Build() const {
        Bytes bytes(633 + contentDistance, 0);
        bytes[18] = 12;  // a part time: 12:30:45 on 2008-01-01, never shown
        bytes[19] = 30;
        bytes[20] = 45;
        bytes[22] = 1;
        bytes[23] = 1;
        bytes[24] = 0x07;
        bytes[25] = 0xD8;
        for (std::size_t i = 0; i < sender.size() && 108 + i < 630; ++i)
            bytes[108 + i] = sender[i];
        bytes[632] = contentDistance;
        bytes.insert(bytes.end(), content.begin(), content.end());
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    }
};

/// A whole backup file. With an empty `text` the message takes the MMS route: a part count, the
/// part sizes and the parts follow.
struct BackupSpec {
    Bytes folder = Ucs2(u"\u0412\u0445\u043E\u0434\u044F\u0449\u0438\u0435");  // "Входящие"
    std::uint8_t kind = 1;
    std::uint64_t timeStampMs = 1199145600000;  // 2008-01-01 00:00:00
    Bytes sender = Ucs2(u"sms:+79001234567");
    Bytes recipient = Ucs2(u"+79007654321");
    std::uint8_t readFlag = 1;
    Bytes text = Ucs2(u"\u041F\u0440\u0438\u0432\u0435\u0442!");  // "Привет!"
    std::optional<std::uint16_t> declaredTextLength;              // default: text.size()
    std::vector<MmsPart> parts;
    std::optional<std::uint8_t> declaredPartCount;  // default: parts.size()
    std::size_t minimumSize = 101;                  // zero-padded up to this many bytes
    Bytes trailer;                                  // appended after everything else

    Bytes Build() const {
        Bytes bytes = {'P', '2', 'K', 0, 0, 1};
        bytes.push_back(static_cast<std::uint8_t>(folder.size()));
        bytes.insert(bytes.end(), folder.begin(), folder.end());
        bytes.push_back(0);
        bytes.push_back(0);
        bytes.push_back(kind);
        for (int shift = 56; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<std::uint8_t>(timeStampMs >> shift));
        }
        bytes.push_back(static_cast<std::uint8_t>(sender.size()));
        bytes.insert(bytes.end(), sender.begin(), sender.end());
        bytes.push_back(static_cast<std::uint8_t>(recipient.size()));
        bytes.insert(bytes.end(), recipient.begin(), recipient.end());
        bytes.push_back(0);
        bytes.push_back(readFlag);
        const std::uint16_t textLength =
            declaredTextLength.value_or(static_cast<std::uint16_t>(text.size()));
        bytes.push_back(static_cast<std::uint8_t>(textLength >> 8));
        bytes.push_back(static_cast<std::uint8_t>(textLength & 0xFF));
        bytes.insert(bytes.end(), text.begin(), text.end());
        if (text.empty()) {
            std::vector<Bytes> built;
            for (const MmsPart& part : parts)
                built.push_back(part.Build());
            bytes.push_back(declaredPartCount.value_or(static_cast<std::uint8_t>(parts.size())));
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const std::uint16_t size =
                    parts[i].declaredSize.value_or(static_cast<std::uint16_t>(built[i].size()));
                bytes.push_back(static_cast<std::uint8_t>(size >> 8));
                bytes.push_back(static_cast<std::uint8_t>(size & 0xFF));
            }
            for (const Bytes& part : built)
                bytes.insert(bytes.end(), part.begin(), part.end());
        }
        bytes.insert(bytes.end(), trailer.begin(), trailer.end());
        if (bytes.size() < minimumSize)
            bytes.resize(minimumSize, 0);
        return bytes;
    }
};

/// A message exchanged with `party` (UTF-16, as a phone stores it): received from it into the
/// inbox, or, when `sent`, sent to it from the outbox; the other address is the phone's own.
inline BackupSpec ExchangedWith(const std::u16string& party, bool sent) {
    BackupSpec spec;
    if (sent) {
        spec.folder =
            Ucs2(u"\u0418\u0441\u0445\u043E\u0434\u044F\u0449\u0438\u0435");  // "Исходящие"
        spec.sender = Ucs2(u"+79990000000");
        spec.recipient = Ucs2(party);
    } else {
        spec.sender = Ucs2(u"sms:" + party);
        spec.recipient = Ucs2(u"+79990000000");
    }
    return spec;
}

/// An MMS whose one text part holds `text`: a text far longer than an SMS holds, as a damaged
/// file's parts give one. A backup file holds at most 64 KiB, so at most about 32,000 characters.
inline BackupSpec MmsWithText(std::u16string_view text) {
    BackupSpec spec;
    spec.kind = 3;
    spec.text = {};
    spec.parts.push_back(MmsPart::Text(text));
    return spec;
}

/// `characters` characters on one line: digits, Latin and Cyrillic letters and punctuation in turn.
inline std::u16string LongText(std::size_t characters) {
    constexpr std::u16string_view kPattern = u"0123456789abcXYZ\u0416\u0436\u0401 .,!";
    std::u16string text;
    for (std::size_t i = 0; text.size() < characters; ++i)
        text += kPattern[i % kPattern.size()];
    return text;
}

}  // namespace varnok::testing
