/*
 * Builds one HTML page of conversations that works as a single document with its own style and
 * script. ConversationMessage turns a message into an entry, ConversationPage::Add groups entries
 * by contact and moves their HTML to a scratch file, and Write sorts the groups and sends the page
 * out piece by piece. Texts from messages are escaped on their way in, while the page's own
 * wording stands in Russian and English side by side. The script at the end searches the finished
 * page, so its selectors and the order of the elements written here have to agree.
 */
#include "interop/outputs/conversation_html.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "format/ansi_text.h"
#include "format/date_time.h"
#include "interop/matching/number_text.h"
#include "interop/matching/russian_text.h"

namespace varnok::interop {

namespace {

// The entity of each character the page escapes; null for the others.
const char* EntityOf(char c) {
    // Both kinds of quotes are here, so one function serves element text and attribute values
    // alike. Comparing single bytes is enough for UTF-8: the bytes of a character beyond ASCII are
    // all 0x80 or above and equal none of these.
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return nullptr;
    }
}

// Each run of characters without an entity is copied at once.
void AppendEscaped(std::string& html, std::string_view utf8) {
    // `run` is the start of what is not copied yet. For "a<b" the loop meets '<' at 1, copies "a",
    // adds the entity and sets `run` to 2; the last append then copies "b". When the text ends
    // with an escaped character, `run` equals its size and that append adds nothing.
    std::size_t run = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (const char* entity = EntityOf(utf8[i])) {
            html.append(utf8, run, i - run);
            html += entity;
            run = i + 1;
        }
    }
    html.append(utf8, run);
}

// AppendEscaped of MarkupSafe(utf8), reading the text once.
void AppendMarkupSafeEscaped(std::string& html, std::string_view utf8) {
    // Escaping looks at one byte at a time, so it makes no difference where the text is cut into
    // runs.
    ForEachMarkupSafeRun(utf8, [&html](std::string_view run) { AppendEscaped(html, run); });
}

std::string Escaped(std::string_view utf8) {
    std::string html;
    AppendEscaped(html, utf8);
    return html;
}

const char* TypeClass(MessageType type) {
    // The results are the class names that the style's li.sent, li.draft and li.received rules
    // select, so the two change together. Received leaves the switch for the common return, which
    // also gives any other value a class that the style knows.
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

// A text of the page in Russian and in English, each marked with its language: the page's style
// shows the one of the reader's browser (see kPageStart). The texts are the page's own, never a
// file's.
std::string InBothLanguages(std::string_view russian, std::string_view english) {
    // Neither text is escaped here, so markup in them would reach the page as markup. The lang
    // attributes serve the script as well as the style: its query for a conversation's other
    // spellings takes spans without lang, which keeps a label such as "Также:" out of them.
    return "<span lang=\"ru\">" + std::string(russian) + "</span><span lang=\"en\">" +
           std::string(english) + "</span>";
}

// "1 message", "2 messages".
std::string CountedInEnglish(std::size_t count, std::string_view noun) {
    // Zero takes the plural too, "0 messages". The noun has to be one that forms its plural with a
    // plain "s".
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// The days of a conversation's headings, "5 января 2008" and "5 January 2008".
constexpr std::string_view kRussianMonthsOf[] = {"января",   "февраля", "марта",  "апреля",
                                                 "мая",      "июня",    "июля",   "августа",
                                                 "сентября", "октября", "ноября", "декабря"};
constexpr std::string_view kEnglishMonths[] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};

constexpr std::int64_t kDayMs = 86'400'000;

// The day of a stored time, counted from 1970-01-01, earlier days negative.
std::int64_t DayOf(std::int64_t localMs) {
    // Division rounds toward zero, so a time before 1970 that is not exactly midnight needs one
    // day less. For -1 the quotient is 0 and the remainder -1, which gives day -1; for -86,400,000
    // the quotient is already -1 and the remainder 0, so nothing is taken off. Without this the
    // days on both sides of 1970-01-01 would share a number and a heading.
    return localMs / kDayMs - (localMs % kDayMs < 0 ? 1 : 0);
}

// <time datetime="2008-01-05">5 января 2008 | 5 January 2008</time>, in both languages.
std::string DayElement(std::int64_t localMs) {
    const CivilDateTime moment = CivilFromUnixMilliseconds(localMs);
    // The attribute takes just the date, the part of the ISO form before its 'T'. The month counts
    // from 1 and the arrays of names from 0, hence the `month - 1` below.
    const std::string iso = FormatIsoDateTime(moment);
    const std::string day = std::to_string(moment.day) + " ";
    const std::string year = " " + std::to_string(moment.year);
    return "<time datetime=\"" + iso.substr(0, iso.find('T')) + "\">" +
           InBothLanguages(day + std::string(kRussianMonthsOf[moment.month - 1]) + year,
                           day + std::string(kEnglishMonths[moment.month - 1]) + year) +
           "</time>";
}

// The elements of the days met last, each in the slot its day names: the page heads the days of
// every conversation, and the conversations share their days, most pages spanning far fewer
// days than the slots. A day is made again only when another took its slot.
class DayElements {
  public:
    // The reference is good until a later call gives the same slot to another day, so the caller
    // uses it before asking again.
    const std::string& Of(std::int64_t localMs) {
        const std::int64_t day = DayOf(localMs);
        // Day 13883, which is 2008-01-05, goes to slot 13883 % 4096 = 1595. The cast gives days
        // before 1970 a valid index: -1 becomes the greatest 64-bit number and lands in slot 4095,
        // right before day 0 in slot 0. Any 4096 days in a row, about eleven years, therefore have
        // a slot each.
        Slot& slot = slots_[static_cast<std::uint64_t>(day) % slots_.size()];
        // `made` is needed beside the day: an unused slot holds day 0, and without the mark
        // 1970-01-01 would be taken as made and get an empty heading.
        if (!slot.made || slot.day != day)
            slot = {day, DayElement(localMs), true};
        return slot.element;
    }

  private:
    struct Slot {
        std::int64_t day = 0;
        std::string element;
        bool made = false;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(4096);
};

// Plain CSS: chat bubbles on a screen of any width, in the reader's light or dark scheme, plain
// boxes on paper. A conversation is laid out only when it comes near the screen, so that a page
// of many messages stays quick to open and to search. The page's texts stand in both languages;
// a script in the head, before anything is shown, takes English unless the browser's first
// language is Russian, and the style hides the other; without scripts the page is Russian.
constexpr std::string_view kPageStart = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Сообщения</title>
<script>
(function () {
  var first = (navigator.languages && navigator.languages[0]) || navigator.language || "";
  if (!/^ru(-|$)/i.test(first)) {
    document.documentElement.lang = "en";
    document.title = "Messages";
  }
})();
</script>
<style>
:root { color-scheme: light dark; }
html[lang="ru"] [lang="en"], html[lang="en"] [lang="ru"] { display: none; }
body { margin: 0 auto; max-width: 46rem; padding: 0.5rem; font: 16px/1.4 sans-serif;
       color: #111; background: #eef1f4; }
h1 { font-size: 1.3rem; margin: 0.5rem 0; }
h2 { font-size: 1.1rem; margin: 0; padding: 0.5rem 0.75rem; background: #d9e2ec;
     border-radius: 0.5rem 0.5rem 0 0; overflow-wrap: anywhere; }
h2 small { font-weight: normal; color: #444; }
h3 { font-size: 0.85rem; font-weight: normal; color: #555; text-align: center;
     margin: 0.5rem 0 0; }
nav ol { margin: 0 0 1rem; padding: 0.5rem 0.75rem 0.5rem 2rem; background: #fff;
         border-radius: 0.5rem; }
nav li { overflow-wrap: anywhere; }
nav .about { color: #555; font-size: 0.9rem; }
#filter { width: 100%; box-sizing: border-box; font-size: 1rem; padding: 0.4rem;
          margin-bottom: 0.5rem; }
#found { margin: 0 0 0.5rem; font-weight: bold; }
section { margin: 0 0 1rem; background: #fff; border-radius: 0.5rem;
          content-visibility: auto; contain-intrinsic-size: auto 40rem; }
.spellings { margin: 0; padding: 0.2rem 0.75rem; font-size: 0.85rem; color: #444;
             overflow-wrap: anywhere; }
.day ol { list-style: none; margin: 0; padding: 0.5rem; display: flex;
          flex-direction: column; gap: 0.4rem; }
.day li { max-width: 85%; padding: 0.4rem 0.6rem; border-radius: 0.8rem; break-inside: avoid;
          border: 1px solid #c7ccd1; }
li.received { align-self: flex-start; background: #f4f5f7; border-bottom-left-radius: 0.2rem; }
li.sent, li.draft { align-self: flex-end; background: #d7f0d2; border-color: #9fcf95;
                    border-bottom-right-radius: 0.2rem; }
li.draft { border-style: dashed; background: #fff8d6; }
.text { margin: 0; white-space: pre-wrap; overflow-wrap: anywhere; }
.meta { margin: 0.2rem 0 0; font-size: 0.8rem; color: #555; }
.unread { font-weight: bold; color: #a40000; }
@media screen and (prefers-color-scheme: dark) {
  body { color: #e6e8eb; background: #15181c; }
  h2 { background: #27303b; }
  h2 small, h3, nav .about, .spellings, .meta { color: #a9b1bb; }
  nav ol, section { background: #1e2227; }
  a { color: #8ab4f8; }
  a:visited { color: #c58af9; }
  .day li { border-color: #3b424a; }
  li.received { background: #2a2f36; }
  li.sent, li.draft { background: #1e3a23; border-color: #35703f; }
  li.draft { background: #3a3417; }
  .unread { color: #ff8a80; }
}
@media print {
  body { background: #fff; max-width: none; font-size: 11pt; }
  #filter, #found { display: none; }
  section, h2, .day li { background: #fff !important; }
  section { content-visibility: visible; }
  h2 { border-bottom: 1px solid #000; }
  .day li { border-color: #777; }
  /* A heading stays with what it heads: never the last thing on a page. */
  h2, h3, .spellings { break-after: avoid; break-inside: avoid; }
}
</style>
</head>
<body>
<h1><span lang="ru">Сообщения</span><span lang="en">Messages</span></h1>
)";

// The script, up to its form of IsNumberText (NumberRuleScript) and of the search form
// (SearchFormScript).
constexpr std::string_view kScriptStart = R"(<script>
// Shows only the messages whose text holds the typed text, or whose conversation's contact
// matches it: by its spellings, or, when only a number is typed, by digits, as the number is
// written or dialled in full. Texts are compared as varnok-cli compares them: without regard to
// case, ё as е. Says how many messages it found, in the page's language. Without scripts
// everything stays shown.
(function () {
  var box = document.getElementById("filter");
  var found = document.getElementById("found");
  var english = document.documentElement.lang === "en";
  if (english) {
    box.placeholder = "Search the messages";
    box.setAttribute("aria-label", "Search the messages");
    document.querySelector("nav").setAttribute("aria-label", "Conversations");
  }
  function counted(count, noun) { return count + " " + noun + (count === 1 ? "" : "s"); }
  function digitsOf(text) { return text.replace(/\D/g, ""); }
)";

// The rest of the script, after its forms of IsNumberText and of the search form.
constexpr std::string_view kScriptEnd = R"(
  // Everything a keystroke compares, read from the page once, in flat lists: the messages, the
  // days (each the end of its messages) and the conversations (each the end of its days).
  var messages = [], texts = [], messageShown = [];
  var days = [], dayEnds = [], dayShown = [];
  var conversations = [], links = document.querySelectorAll("nav li");
  var sections = document.getElementsByTagName("section");
  for (var c = 0; c < sections.length; c++) {
    var section = sections[c];
    var spellings = [section.dataset.party];
    var others = section.querySelectorAll('.spellings > span:not([lang])');
    for (var o = 0; o < others.length; o++) spellings.push(others[o].textContent);
    var dayElements = section.getElementsByClassName("day");
    for (var d = 0; d < dayElements.length; d++) {
      var items = dayElements[d].getElementsByTagName("li");
      for (var m = 0; m < items.length; m++) {
        messages.push(items[m]);
        texts.push(fold(items[m].firstChild.textContent));
        messageShown.push(true);
      }
      days.push(dayElements[d]);
      dayEnds.push(messages.length);
      dayShown.push(true);
    }
    conversations.push({element: section, link: links[c], shown: true, dayEnd: days.length,
                        spellings: fold(spellings.join("\n")),
                        numbers: section.dataset.numbers.split(" ")
                            .concat(spellings.map(digitsOf)).filter(Boolean)});
  }
  function contactMatches(conversation, wanted, digits) {
    if (conversation.spellings.indexOf(wanted) >= 0) return true;
    for (var n = 0; digits && n < conversation.numbers.length; n++) {
      if (conversation.numbers[n].indexOf(digits) >= 0) return true;
    }
    return false;
  }
  box.hidden = false;
  box.addEventListener("input", function () {
    var wanted = fold(box.value);
    var digits = isNumber(wanted) ? digitsOf(wanted) : "";
    var hits = 0, shownConversations = 0, m = 0, d = 0;
    for (var c = 0; c < conversations.length; c++) {
      var conversation = conversations[c];
      var whole = wanted === "" || contactMatches(conversation, wanted, digits);
      var inConversation = 0;
      // Only what changes is touched: a page of many messages answers each keystroke at once.
      for (; d < conversation.dayEnd; d++) {
        var inDay = 0;
        for (; m < dayEnds[d]; m++) {
          var match = whole || texts[m].indexOf(wanted) >= 0;
          if (match !== messageShown[m]) {
            messageShown[m] = match;
            messages[m].hidden = !match;
          }
          if (match) inDay++;
        }
        if ((inDay > 0) !== dayShown[d]) {
          dayShown[d] = inDay > 0;
          days[d].hidden = inDay === 0;
        }
        inConversation += inDay;
      }
      if ((inConversation > 0) !== conversation.shown) {
        conversation.shown = inConversation > 0;
        conversation.element.hidden = conversation.link.hidden = inConversation === 0;
      }
      hits += inConversation;
      if (inConversation > 0) shownConversations++;
    }
    found.hidden = wanted === "";
    if (english) {
      found.textContent = hits === 0 ? "Nothing found" : "Found " + counted(hits, "message") +
          " in " + counted(shownConversations, "conversation");
    } else {
      found.textContent = hits === 0 ? "Ничего не найдено" :
          "Найдено сообщений: " + hits + ", бесед: " + shownConversations;
    }
  });
})();
</script>
</body>
</html>
)";

// IsNumberText in the script, made of the same constants.
std::string NumberRuleScript() {
    // The punctuation goes inside the square brackets of a regular expression, where a bare hyphen
    // between two characters would mean a range. The hyphen alone gets a backslash, so a character
    // such as ']' or a backslash added to the constant would need the same treatment here.
    std::string punctuation;
    for (const char c : kNumberPunctuation)
        punctuation += std::string(c == '-' ? "\\" : "") + c;
    // The pattern also accepts an empty text or punctuation alone, which is why at least one digit
    // is asked for separately. The function uses digitsOf, which kScriptStart defines, so it has
    // to stand inside the same enclosing function.
    return "  function isNumber(text) {\n"
           "    var trimmed = text.replace(/^ +| +$/g, \"\"), digits = digitsOf(trimmed).length;\n"
           "    return /^\\+?[0-9" +
           punctuation +
           "]*$/.test(trimmed) && digits > 0 && digits <= " + std::to_string(kMostNumberDigits) +
           " &&\n"
           "        trimmed.length <= " +
           std::to_string(kMostNumberCharacters) + ";\n  }";
}

// FoldForSearchUtf8 in the script, written from its table (SearchFormChanges) as runs of four
// numbers: the first and the last code point, the step between them, and the change each of
// them makes.
std::string SearchFormScript() {
    struct Run {
        char32_t first;
        char32_t last;
        char32_t step;
        std::int64_t change;
    };
    // Neighbouring changes are packed into runs to keep the script short. This counts on each code
    // point coming once and in ascending order: the differences below are unsigned, and a repeated
    // code point would give a step of 0, with which the script's loop would never end.
    std::vector<Run> runs;
    for (const auto& [from, to] : SearchFormChanges()) {
        // Widened to a signed type because a change can go down as well as up: from ё (1105) to е
        // (1077) it is -28.
        const std::int64_t change = static_cast<std::int64_t>(to) - from;
        Run* run = runs.empty() ? nullptr : &runs.back();
        // A run of one code point takes its step from the second; after that the distance has to
        // stay the same. If 65, 66 and 67 all change by 32, they become the run 65,67,1,32, and a
        // following 97 with the same change would start a new run, as its distance is 30. The
        // pointer is not used after the push_back below, which may move the runs.
        if (run && run->change == change &&
            (run->first == run->last || from - run->last == run->step)) {
            run->step = from - run->last;
            run->last = from;
        } else {
            // The step of a lone code point is 1 rather than 0, so that the script's loop passes
            // its end after one round.
            runs.push_back({from, from, 1, change});
        }
    }
    // A flat list with commas throughout, since the script walks it four numbers at a time and has
    // no other mark of where a run ends.
    std::string numbers;
    for (const Run& run : runs) {
        numbers += (numbers.empty() ? "" : ",") + std::to_string(run.first) + "," +
                   std::to_string(run.last) + "," + std::to_string(run.step) + "," +
                   std::to_string(run.change);
    }
    // The tables are filled as the script runs, so this part has to be written before kScriptEnd,
    // which folds the text of every message as soon as it starts. In fold, `kept` is the end of
    // what is already copied, and `i` is set to the last unit of the folded character, so the
    // second half of a surrogate pair is not looked at by itself.
    return R"(
  // The search form of varnok-cli (its FoldForSearchUtf8), written from its own table: runs of
  // the first and the last code point, the step between them and the change each of them makes.
  var foldRuns = [)" +
           numbers + R"(];
  // What each character to fold becomes, and a mark on each UTF-16 unit that can begin one.
  var searchForms = {}, beginsFold = new Uint8Array(65536);
  for (var r = 0; r < foldRuns.length; r += 4) {
    for (var point = foldRuns[r]; point <= foldRuns[r + 1]; point += foldRuns[r + 2]) {
      var from = String.fromCodePoint(point);
      searchForms[from] = String.fromCodePoint(point + foldRuns[r + 3]);
      beginsFold[from.charCodeAt(0)] = 1;
    }
  }
  // A unit at a time, by the marks: four times as quick as a regular expression on a page of
  // many messages, each folded once as the page opens. A text with nothing to fold is kept.
  function fold(text) {
    var folded = "", kept = 0;
    for (var i = 0; i < text.length; i++) {
      if (beginsFold[text.charCodeAt(i)] === 0) continue;
      var character = String.fromCodePoint(text.codePointAt(i)), to = searchForms[character];
      if (to === undefined) continue;  // a surrogate pair of a character without case
      folded += text.slice(kept, i) + to;
      kept = i + character.length;
      i = kept - 1;
    }
    return kept === 0 ? text : folded + text.slice(kept);
  })";
}

// Joins `parts` with spaces.
std::string Joined(const std::vector<std::string>& parts) {
    // The page's script splits the result at spaces again, so a part must hold none itself. With
    // no parts the result is empty, and the script drops the empty string that its split then
    // gives.
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : " ") + part;
    return joined;
}

}  // namespace

// Makes what the page needs of one message: the contact's key to group by, the party's spelling,
// name and numbers for the heading and the search, the marks, and the HTML. The HTML stops inside
// the line under the text, with its <p> and <li> still open, because whether the marks follow
// depends on the message before, which is known only once Write has sorted them.
ConversationEntry ConversationMessage(const MessageView& view, const RecordFacts& facts,
                                      const FolderTypes& folderTypes,
                                      const ContactIdentity& contacts, const MessageNames& names) {
    const MessageType type = folderTypes.TypeOf(ShownField(view.FolderUtf8));
    const CivilDateTime moment = CivilFromUnixMilliseconds(facts.TimeStampMs);
    const std::string_view party = OtherParty(view, type);
    Contact contact = contacts.ContactOf(party);
    ConversationEntry entry;
    // Just the key is moved out; the contact's dialledDigits are still read below.
    entry.contact = std::move(contact.key);
    entry.party = MarkupSafeUtf8(party);
    entry.name = MarkupSafe(names.Of(view).name);
    entry.numbers = Joined(contact.dialledDigits);
    // The marks' texts of the page's own, made once.
    static const std::string kRead = " · " + InBothLanguages("прочитано", "read");
    static const std::string kUnread =
        " · <span class=\"unread\">" + InBothLanguages("не прочитано", "unread") + "</span>";
    static const std::string kLocked = " · " + InBothLanguages("заблокировано", "locked");
    // The marks are kept apart from the HTML because many messages share the same ones: folder,
    // kind, read or unread, and the lock. They hold finished markup, so nothing escapes them again
    // later.
    AppendMarkupSafeEscaped(entry.marks, ShownField(view.FolderUtf8));
    entry.marks += " · ";
    AppendEscaped(entry.marks, MarkupSafeUtf8(ShownField(view.Kind)));
    entry.marks += facts.Read ? kRead : kUnread;
    if (facts.Locked)
        entry.marks += kLocked;
    std::string& html = entry.html;
    const std::string_view text = ShownText(view.TextUtf8);
    // A guess that spares most regrowth: the text, an eighth more for entities, and 128 bytes for
    // the tags. A text of 800 bytes reserves 1028. A longer result just grows the string.
    html.reserve(text.size() + text.size() / 8 + 128);
    // The text's <p> follows the <li> with nothing between them, as the script takes the item's
    // first child for the message's text; a space or line break there would become that first
    // child and the search would find nothing. Line breaks within the text go in as they are and
    // show because the style sets pre-wrap.
    html += "<li class=\"";
    html += TypeClass(type);
    html += "\"><p class=\"text\">";
    AppendMarkupSafeEscaped(html, text);
    html += "</p><p class=\"meta\"><time datetime=\"";
    AppendIsoDateTime(html, moment);
    html += "\">";
    AppendDisplayDateTime(html, moment);
    html += "</time>";
    return entry;
}

void ConversationPage::Add(const ConversationEntry& entry, std::int64_t localMs) {
    // The HTML goes to the scratch file and only its place is kept in memory, so that the message
    // texts do not pile up there.
    const ScratchFile::Piece piece = htmls_.Append(entry.html);
    // The next free index is offered as the number of these marks, and try_emplace keeps the old
    // number when the text is known. Marks A, B, A get 0, 1, 0. The push_back has to follow at
    // once for each new text, or the map and the vector would fall out of step. Contacts and
    // spellings below are numbered in the same way.
    const auto [marks, newMarks] = byMarks_.try_emplace(entry.marks, marks_.size());
    if (newMarks)
        marks_.push_back(entry.marks);
    const auto [found, added] = byContact_.try_emplace(entry.contact, conversations_.size());
    // The numbers are taken from the first entry of a contact; those of later entries are not
    // looked at.
    if (added)
        conversations_.push_back({{}, {}, entry.numbers, {}, {}});
    // Taken after the push_back above, which may move the conversations and leave an earlier
    // reference dangling.
    Conversation& conversation = conversations_[found->second];
    // The first name that is not empty stays, so a message without one neither clears it nor stops
    // a later message from giving it.
    if (conversation.name.empty())
        conversation.name = entry.name;
    const auto [spelling, newSpelling] =
        conversation.bySpelling.try_emplace(entry.party, conversation.spellings.size());
    if (newSpelling)
        conversation.spellings.push_back({entry.party, 0});
    // The count decides which spelling becomes the heading. The vector keeps the order in which
    // spellings were first met, which settles ties.
    ++conversation.spellings[spelling->second].count;
    conversation.messages.push_back({localMs, piece, marks->second});
    ++count_;
}

void ConversationPage::Write(const std::function<void(std::string_view)>& write) const {
    // Each conversation in time order; the conversation with the newest message first.
    std::vector<std::vector<const Message*>> sorted(conversations_.size());
    // The sorting is done on pointers, which leaves the stored messages in place; they stay valid
    // because nothing is added while the page is written.
    for (std::size_t c = 0; c < conversations_.size(); ++c) {
        for (const Message& message : conversations_[c].messages)
            sorted[c].push_back(&message);
        // Messages of the same time keep the order they came in.
        std::stable_sort(
            sorted[c].begin(), sorted[c].end(),
            [](const Message* a, const Message* b) { return a->localMs < b->localMs; });
    }
    std::vector<std::size_t> conversationOrder(conversations_.size());
    for (std::size_t c = 0; c < conversationOrder.size(); ++c)
        conversationOrder[c] = c;
    std::stable_sort(conversationOrder.begin(), conversationOrder.end(),
                     [&sorted](std::size_t a, std::size_t b) {
                         // A conversation comes into being in Add together with its first message,
                         // so back() has something to return, and after the sort above it is the
                         // newest. Conversations whose newest messages have the same time keep the
                         // order in which their contacts were first met.
                         return sorted[a].back()->localMs > sorted[b].back()->localMs;
                     });
    // The spelling met most often heads its conversation; of equals, the first met.
    std::vector<std::string> headings(conversations_.size());
    for (std::size_t c = 0; c < conversations_.size(); ++c) {
        const std::vector<Spelling>& spellings = conversations_[c].spellings;
        // max_element returns the first of equal maxima: with counts 2, 5, 5 the second spelling
        // is taken. There is at least one spelling, as Add records one with every message, even if
        // it is empty.
        headings[c] =
            std::max_element(spellings.begin(), spellings.end(),
                             [](const Spelling& a, const Spelling& b) { return a.count < b.count; })
                ->party;
    }
    // Returns markup, not plain text: a missing address becomes the page's own words with their
    // tags, so the result must not be escaped again.
    const auto shownParty = [](const std::string& party) {
        return party.empty() ? InBothLanguages("Без адреса", "No address") : Escaped(party);
    };
    // Name and party are each made into HTML before they are joined, since the party may already
    // hold tags. The data-party attribute further down does the reverse, joining plain texts and
    // escaping the whole.
    const auto shownHeading = [&shownParty, &headings, this](std::size_t c) {
        const std::string party = shownParty(headings[c]);
        return conversations_[c].name.empty() ? party
                                              : NamedParty(Escaped(conversations_[c].name), party);
    };

    write(kPageStart);
    // The search box and the line for its result are written hidden, and the script reveals them,
    // so a reader without scripts sees no box that does nothing.
    write("<p>" +
          InBothLanguages("Сообщений: " + std::to_string(count_) +
                              ", бесед: " + std::to_string(conversations_.size()),
                          CountedInEnglish(count_, "message") + ", " +
                              CountedInEnglish(conversations_.size(), "conversation")) +
          "</p>\n"
          "<input id=\"filter\" type=\"search\" placeholder=\"Найти в сообщениях\" "
          "aria-label=\"Найти в сообщениях\" hidden>\n"
          "<p id=\"found\" role=\"status\" hidden></p>\n"
          "<nav aria-label=\"Беседы\">\n<ol>\n");
    // The list and the sections below go through the same order, so that link "#c1" leads to
    // section "c1". The script depends on it too: it pairs the list items with the sections by
    // position, to hide both together.
    for (std::size_t n = 0; n < conversationOrder.size(); ++n) {
        const std::size_t c = conversationOrder[n];
        write("<li><a href=\"#c" + std::to_string(n + 1) + "\">" + shownHeading(c) +
              "</a> <span class=\"about\">(" + std::to_string(sorted[c].size()) + ", " +
              InBothLanguages("последнее", "last") + " " + DayElement(sorted[c].back()->localMs) +
              ")</span></li>\n");
    }
    write("</ol>\n</nav>\n");
    DayElements days;
    std::string html;  // each message's element in turn
    for (std::size_t n = 0; n < conversationOrder.size(); ++n) {
        const std::size_t c = conversationOrder[n];
        const Conversation& conversation = conversations_[c];
        // The search box finds a conversation by its name too, where an address book gives one.
        std::string start = "<section id=\"c" + std::to_string(n + 1) + "\" data-party=\"" +
                            Escaped(NamedParty(conversation.name, headings[c])) +
                            "\" data-numbers=\"" + conversation.numbers + "\">\n<h2>" +
                            shownHeading(c) + " <small>(" + std::to_string(sorted[c].size()) +
                            ")</small></h2>\n";
        // With a single spelling the heading already shows it. With more, the heading's own is
        // left out, and as the spellings are all different, at least one remains to be listed.
        if (conversation.spellings.size() > 1) {
            start += "<p class=\"spellings\">" + InBothLanguages("Также:", "Also:");
            const char* separator = " ";
            for (const Spelling& spelling : conversation.spellings) {
                if (spelling.party == headings[c])
                    continue;
                start += separator + ("<span>" + shownParty(spelling.party) + "</span>");
                separator = ", ";
            }
            start += "</p>\n";
        }
        write(start);
        const Message* previous = nullptr;
        for (const Message* message : sorted[c]) {
            // The messages are in time order, so each day is one unbroken block: messages at 23:59
            // and 00:01 fall under two headings, and a day's heading never comes twice in a
            // conversation. The first message opens a day with none to close.
            if (!previous || DayOf(previous->localMs) != DayOf(message->localMs)) {
                if (previous)
                    write("</ol>\n</div>\n");
                write("<div class=\"day\"><h3>");
                write(days.Of(message->localMs));
                write("</h3>\n<ol>\n");
            }
            htmls_.ReadInto(message->html, html);
            write(html);
            // Marks are written where they differ from those of the message before, also across a
            // change of day. With mark numbers 0, 0, 1, 0 the first, third and fourth messages
            // show them. Equal texts share a number, so comparing numbers is enough.
            if (!previous || previous->marks != message->marks) {
                write(" · ");
                write(marks_[message->marks]);
            }
            // Closes the paragraph and the item that ConversationMessage left open.
            write("</p></li>\n");
            previous = message;
        }
        // Closes the last day along with the section. A day is open here because no conversation
        // is without messages.
        write("</ol>\n</div>\n</section>\n");
    }
    // The script comes after all the sections because it reads them as soon as it runs. Its four
    // parts form one function, opened in the first and closed in the last, so none can be left out
    // or moved outside them.
    write(kScriptStart);
    write(NumberRuleScript());
    write(SearchFormScript());
    write(kScriptEnd);
}

}  // namespace varnok::interop
