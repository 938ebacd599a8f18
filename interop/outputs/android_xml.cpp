#include "interop/outputs/android_xml.h"

#include <cstdio>
#include <utility>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/matching/russian_text.h"
#include "platform/errors.h"

namespace varnok::interop {

namespace {

// Whether U+FFFE or U+FFFF (EF BF BE, EF BF BF in UTF-8) starts at byte `i` of `text`.
bool IsNonCharacterAt(std::string_view text, std::size_t i) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    return i + 2 < text.size() && byte(i) == 0xEF && byte(i + 1) == 0xBF &&
           (byte(i + 2) & 0xFE) == 0xBE;
}

// Milliseconds since 1970 UTC of `localMs` in `zone`, when a phone can hold that moment: from
// 1970 to the end of 9999, as the restore app writes and reads four-digit years. Throws Error
// otherwise.
std::int64_t PhoneMoment(const LocalTimeZone& zone, std::int64_t localMs) {
    const std::int64_t moment = zone.ToUnixMilliseconds(localMs);
    if (moment < 0 || CivilFromUnixMilliseconds(moment).year > 9999) {
        throw Error("its time " + FormatIsoDateTime(CivilFromUnixMilliseconds(localMs)) +
                    " is a moment before 1970 or after 9999, which no phone can hold");
    }
    return moment;
}

}  // namespace

AndroidSmsWriter::AndroidSmsWriter(LocalTimeZone zone, FolderTypes folderTypes, MessageNames names)
    : zone_(std::move(zone)), folderTypes_(std::move(folderTypes)), names_(std::move(names)) {}

std::string AndroidSmsWriter::DocumentStart(std::size_t count) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"" +
           std::to_string(count) + "\">\n";
}

std::string AndroidSmsWriter::DocumentEnd() {
    return "</smses>\n";
}

std::string AndroidSmsWriter::Element(const MessageView& view, const RecordFacts& facts) const {
    const MessageType type = folderTypes_.TypeOf(ShownField(view.FolderUtf8));
    const std::string date = std::to_string(PhoneMoment(zone_, facts.TimeStampMs));

    const std::string_view text = ShownText(view.TextUtf8);
    std::string element;
    element.reserve(text.size() + text.size() / 8 + 512);
    element += "  <sms";
    const auto set = [&element](const char* name, std::string_view value) {
        element += ' ';
        element += name;
        element += "=\"";
        AppendXmlAttributeValue(element, value);
        element += '"';
    };
    set("protocol", "0");
    set("address", MarkupSafeUtf8(OtherParty(view, type)));
    set("date", date);
    set("type", std::to_string(static_cast<int>(type)));
    set("subject", "null");
    set("body", MarkupSafe(text));
    set("toa", "null");
    set("sc_toa", "null");
    set("service_center", "null");
    set("read", facts.Read ? "1" : "0");
    set("status", "-1");
    // The format keeps no lock: what is read as one is the high byte of the text's length, set
    // for every text of 128 characters or more, and a phone would lock all those messages.
    set("locked", "0");
    set("date_sent", "0");
    set("readable_date", ReadableDate(facts.TimeStampMs));
    const std::string& name = names_.Of(view).name;
    set("contact_name", name.empty() ? "(Unknown)" : MarkupSafe(name));

    element += "/>\n";
    return element;
}

std::string XmlAttributeValue(std::string_view text) {
    std::string value;
    value.reserve(text.size());
    AppendXmlAttributeValue(value, text);
    return value;
}

void AppendXmlAttributeValue(std::string& value, std::string_view text) {
    // Each run of characters that stay as they are is copied at once.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* written = nullptr;
        switch (c) {
            case '&':
                written = "&amp;";
                break;
            case '<':
                written = "&lt;";
                break;
            case '"':
                written = "&quot;";
                break;
            case '\t':
                written = "&#09;";
                break;
            case '\n':
                written = "&#10;";
                break;
            case '\r':
                written = "&#13;";
                break;
            default:
                if (!IsNonCharacterAt(text, i) && static_cast<unsigned char>(c) >= 0x20)
                    continue;
                written = "";  // left out
        }
        value.append(text, run, i - run);
        value += written;
        if (IsNonCharacterAt(text, i))
            i += 2;
        run = i + 1;
    }
    value.append(text, run);
}

std::string ReadableDate(std::int64_t localMs) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const CivilDateTime moment = CivilFromUnixMilliseconds(localMs);
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%d %s %04lld %02d:%02d:%02d", moment.day,
                                     kMonths[moment.month - 1], static_cast<long long>(moment.year),
                                     moment.hour, moment.minute, moment.second);
    return std::string(text, static_cast<std::size_t>(length));
}

}  // namespace varnok::interop
