/*
 * Renders messages as list items and assembles them into one HTML page of conversations.
 * ConversationMessage turns a message into a party and an escaped element, and
 * ConversationPage::Add files that element under its party, with the markup going to the scratch
 * file and only its time and piece kept in memory. Write then sorts pointers and indexes rather
 * than markup, and reads the elements back one at a time between the two fixed halves of the page.
 * Text from a message is escaped once: the element when it is made, the party when its section is
 * written.
 */
#include "interop/conversation_html.h"

#include <algorithm>
#include <string_view>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/russian_text.h"

namespace varnok::interop {

namespace {

// Both kinds of quotes are replaced too, so that the result fits a quoted attribute as well as
// element text; Write relies on this for data-party. Going byte by byte is sound for UTF-8, since
// the bytes of a multi-byte character are all above 0x7F and match no case here.
void AppendEscaped(std::string& html, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            case '\'':
                html += "&#39;";
                break;
            default:
                html += c;
        }
    }
}

std::string Escaped(std::string_view utf8) {
    std::string html;
    AppendEscaped(html, utf8);
    return html;
}

// The names returned are the class selectors of the style sheet in kPageStart, so a change to one
// needs the same change in the other. Received leaves the switch for the last return, which also
// serves a value outside the enumeration.
const char* TypeClass(MessageType type) {
    switch (type) {
        case MessageType::Sent:
            return "sent";
        case MessageType::Draft:
            return "draft";
        case MessageType::Received:
            break;
    }
    return "received";
}

// Plain CSS: chat bubbles on a screen of any width, plain boxes on paper.
constexpr std::string_view kPageStart = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Сообщения</title>
<style>
:root { color-scheme: light; }
body { margin: 0 auto; max-width: 46rem; padding: 0.5rem; font: 16px/1.4 sans-serif;
       color: #111; background: #eef1f4; }
h1 { font-size: 1.3rem; margin: 0.5rem 0; }
h2 { font-size: 1.1rem; margin: 0; padding: 0.5rem 0.75rem; background: #d9e2ec;
     border-radius: 0.5rem 0.5rem 0 0; overflow-wrap: anywhere; }
h2 small { font-weight: normal; color: #444; }
#filter { width: 100%; box-sizing: border-box; font-size: 1rem; padding: 0.4rem;
          margin-bottom: 0.5rem; }
section { margin: 0 0 1rem; background: #fff; border-radius: 0.5rem; }
ol { list-style: none; margin: 0; padding: 0.5rem; display: flex; flex-direction: column;
     gap: 0.4rem; }
li { max-width: 85%; padding: 0.4rem 0.6rem; border-radius: 0.8rem; break-inside: avoid;
     border: 1px solid #c7ccd1; }
li.received { align-self: flex-start; background: #f4f5f7; border-bottom-left-radius: 0.2rem; }
li.sent, li.draft { align-self: flex-end; background: #d7f0d2; border-color: #9fcf95;
                    border-bottom-right-radius: 0.2rem; }
li.draft { border-style: dashed; background: #fff8d6; }
.text { margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; }
.meta { margin: 0.2rem 0 0; font-size: 0.8rem; color: #555; }
.unread { font-weight: bold; color: #a40000; }
@media print {
  body { background: #fff; max-width: none; font-size: 11pt; }
  #filter { display: none; }
  section, h2, li { background: #fff !important; }
  h2 { border-bottom: 1px solid #000; }
  li { border-color: #777; }
}
</style>
</head>
<body>
<h1>Сообщения</h1>
)";

// The script stands after the sections and the filter box because it runs as soon as it is parsed
// and looks the box up by id. It unhides the box, which Write emits hidden, so a reader without
// scripts sees no dead control. A match on the party keeps all messages of that section shown, and
// a section with none left is hidden with its heading.
constexpr std::string_view kPageEnd = R"(<script>
// Shows only the messages that hold the typed text; without scripts everything stays shown.
(function () {
  var box = document.getElementById("filter");
  box.hidden = false;
  box.addEventListener("input", function () {
    var wanted = box.value.toLowerCase();
    document.querySelectorAll("section").forEach(function (section) {
      var shown = 0;
      section.querySelectorAll("li").forEach(function (message) {
        var match = message.textContent.toLowerCase().indexOf(wanted) >= 0 ||
                    section.dataset.party.toLowerCase().indexOf(wanted) >= 0;
        message.hidden = !match;
        if (match) shown++;
      });
      section.hidden = shown === 0;
    });
  });
})();
</script>
</body>
</html>
)";

}  // namespace

// The folder's type decides two things here: which address is the other party, and the class that
// sets side and colour. The time stamp is split into date and time with no zone offset applied.
ConversationEntry ConversationMessage(const MessageView& view, const RecordFacts& facts,
                                      const FolderTypes& folderTypes) {
    const MessageType type = folderTypes.TypeOf(ShownField(view.Folder));
    const CivilDateTime moment = CivilFromUnixMilliseconds(facts.TimeStampMs);
    ConversationEntry entry;
    // The party stays unescaped because it is the key that Add groups by, and Write escapes it
    // later. Escaping here as well would show an ampersand in a name as its entity.
    entry.party = MarkupSafeUtf8(OtherParty(view, type));
    std::string& html = entry.html;
    html += "<li class=\"";
    html += TypeClass(type);
    html += "\"><p class=\"text\">";
    // Line breaks need no element of their own: the style of the text class has white-space:
    // pre-wrap, which shows them as they stand.
    AppendEscaped(html, MarkupSafe(ShownText(view.TextUtf8)));
    html += "</p><p class=\"meta\"><time datetime=\"";
    html += FormatIsoDateTime(moment);
    html += "\">";
    html += FormatDisplayDateTime(moment);
    html += "</time> · ";
    AppendEscaped(html, MarkupSafe(ShownField(view.FolderUtf8)));
    html += " · ";
    AppendEscaped(html, MarkupSafeUtf8(ShownField(view.Kind)));
    html += facts.Read ? " · прочитано" : " · <span class=\"unread\">не прочитано</span>";
    if (facts.Locked)
        html += " · заблокировано";
    html += "</p></li>\n";
    return entry;
}

void ConversationPage::Add(const ConversationEntry& entry, std::int64_t localMs) {
    Add(entry.party, entry.html, localMs);
}

// The element is put aside first, so when Append throws, neither the conversations nor the count
// have changed.
void ConversationPage::Add(std::string_view party, std::string_view html, std::int64_t localMs) {
    const ScratchFile::Piece piece = htmls_.Append(html);
    // The size of conversations_ is the index a new party will have once its conversation is
    // pushed. With two conversations held, a third party is mapped to 2 and the push_back below
    // makes that index valid; for a known party try_emplace leaves the old index alone and found
    // points to it.
    const auto [found, added] = byParty_.try_emplace(std::string(party), conversations_.size());
    if (added)
        conversations_.push_back({std::string(party), {}});
    conversations_[found->second].messages.push_back({localMs, piece});
    ++count_;
}

// Nothing stored is reordered: sorted[c] holds pointers to the messages of conversations_[c], and
// these stay valid because the vectors are not changed while the page is written.
void ConversationPage::Write(const std::function<void(std::string_view)>& write) const {
    // Each conversation in time order; the conversation with the newest message first.
    std::vector<std::vector<const Message*>> sorted(conversations_.size());
    for (std::size_t c = 0; c < conversations_.size(); ++c) {
        for (const Message& message : conversations_[c].messages)
            sorted[c].push_back(&message);
        // Messages of the same time keep the order they came in.
        std::stable_sort(
            sorted[c].begin(), sorted[c].end(),
            [](const Message* a, const Message* b) { return a->localMs < b->localMs; });
    }
    // Conversations are ordered through their indexes, so that sorted[c] and conversations_[c]
    // still belong together under the same c.
    std::vector<std::size_t> conversationOrder(conversations_.size());
    for (std::size_t c = 0; c < conversationOrder.size(); ++c)
        conversationOrder[c] = c;
    // This must follow the sorting above, which puts the newest message at back(). A conversation
    // is created in Add together with its first message, so back() always has an element.
    // Conversations whose newest messages have the same time stay in the order in which their
    // parties first came.
    std::stable_sort(conversationOrder.begin(), conversationOrder.end(),
                     [&sorted](std::size_t a, std::size_t b) {
                         return sorted[a].back()->localMs > sorted[b].back()->localMs;
                     });

    write(kPageStart);
    write("<p>Сообщений: " + std::to_string(count_) +
          ", бесед: " + std::to_string(conversations_.size()) +
          "</p>\n"
          "<input id=\"filter\" type=\"search\" placeholder=\"Найти в сообщениях\" "
          "aria-label=\"Найти в сообщениях\" hidden>\n");
    for (const std::size_t c : conversationOrder) {
        // One escaped copy serves both the attribute and the heading. The browser undoes the
        // escaping when the script reads dataset.party, so the filter compares the typed text with
        // the plain party.
        const std::string party = Escaped(conversations_[c].party);
        write("<section data-party=\"" + party + "\">\n<h2>" +
              (party.empty() ? "Без адреса" : party) + " <small>(" +
              std::to_string(sorted[c].size()) + ")</small></h2>\n<ol>\n");
        // Each element is read back only when its turn comes, which keeps memory use to about one
        // message at a time.
        for (const Message* message : sorted[c])
            write(htmls_.Read(message->html));
        write("</ol>\n</section>\n");
    }
    write(kPageEnd);
}

}  // namespace varnok::interop
