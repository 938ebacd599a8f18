/*
 * Builds an SMS backup document in pieces: an opening that states the message count, one sms
 * element line per message, and the closing tag. The caller joins them in that order and must know
 * the count before the first element. A message's shown folder decides its type, and the type then
 * helps to pick the party written as its address.
 */
#include "interop/android_xml.h"

#ifdef VARNOK_ANDROID_XML
#include <pugixml.hpp>
#endif

#include <cstdio>
#include <utility>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/russian_text.h"
#include "platform/errors.h"

namespace varnok::interop {

#ifdef VARNOK_ANDROID_XML

namespace {

// Appends what pugixml hands over, since one save may call write several times. It keeps a
// reference, so the target string must outlive it.
class StringWriter : public pugi::xml_writer {
  public:
    explicit StringWriter(std::string& target) : target_(target) {}
    void write(const void* data, std::size_t size) override {
        target_.append(static_cast<const char*>(data), size);
    }

  private:
    std::string& target_;
};

}  // namespace

#endif

AndroidSmsWriter::AndroidSmsWriter(LocalTimeZone zone, FolderTypes folderTypes)
    : zone_(std::move(zone)), folderTypes_(std::move(folderTypes)) {
#ifndef VARNOK_ANDROID_XML
    // The Windows build has no XML library to write with: none is packaged for it.
    throw Error("--format xml is not part of this build: it needs the pugixml library");
#endif
}

std::string AndroidSmsWriter::DocumentStart(std::size_t count) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<smses count=\"" +
           std::to_string(count) + "\">\n";
}

std::string AndroidSmsWriter::DocumentEnd() {
    return "</smses>\n";
}

#ifdef VARNOK_ANDROID_XML

std::string AndroidSmsWriter::Element(const MessageView& view, const RecordFacts& facts) const {
    const MessageType type = folderTypes_.TypeOf(ShownField(view.Folder));
    // The time stamp is local: date needs the zone to make it Unix time, while readable_date below
    // shows the local value unconverted.
    const std::string date = std::to_string(zone_.ToUnixMilliseconds(facts.TimeStampMs));

    pugi::xml_document document;
    pugi::xml_node sms = document.append_child("sms");
    // pugixml copies the value, so the temporary strings passed here need not outlive the call.
    const auto set = [&sms](const char* name, const std::string& value) {
        sms.append_attribute(name).set_value(value.c_str());
    };
    set("protocol", "0");
    set("address", MarkupSafeUtf8(OtherParty(view, type)));
    set("date", date);
    set("type", std::to_string(static_cast<int>(type)));
    set("subject", "null");
    set("body", MarkupSafe(ShownText(view.TextUtf8)));
    set("toa", "null");
    set("sc_toa", "null");
    set("service_center", "null");
    set("read", facts.Read ? "1" : "0");
    set("status", "-1");
    set("locked", facts.Locked ? "1" : "0");
    set("date_sent", "0");
    set("readable_date", ReadableDate(facts.TimeStampMs));
    set("contact_name", "(Unknown)");

    std::string element = "  ";
    StringWriter writer(element);
    // Raw format adds no indentation or line break, hence the spaces and newline added by hand;
    // DocumentStart has already written the declaration.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    element += '\n';
    return element;
}

#else

std::string AndroidSmsWriter::Element(const MessageView&, const RecordFacts&) const {
    return {};  // no writer is ever made
}

#endif

// A value of 0 gives "1 Jan 1970 00:00:00": the day is not padded, the time is.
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
