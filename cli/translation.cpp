/*
 * Finds, reads and queries the message catalogue of the reader's language. ChooseLanguage goes
 * through the languages asked for and the candidate files of each, and puts the first catalogue
 * that can be read into one static object, where Tr, TrIn and TrPlural look texts up, falling back
 * to the English they were given. A translation is returned as a pointer into that object, which
 * no lock guards: choose the language before other threads look up texts, and keep no translation
 * across another choice.
 */
#include "cli/translation.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "format/byte_view.h"
#include "platform/file_input.h"
#include "platform/native_path.h"
#include "platform/program_place.h"

namespace varnok::cli {

namespace {

// The first four bytes of a catalogue written by msgfmt, read in the byte order it was written.
constexpr std::uint32_t kCatalogueMagic = 0x950412DE;
// The catalogue of a few hundred texts takes some tens of kilobytes; more is not a catalogue.
constexpr std::size_t kMostCatalogueBytes = std::size_t{1} << 20;

// The translations of one catalogue: a translation's forms (one, or one for each plural form)
// are kept one after another, each ended by '\0', as the catalogue keeps them.
struct Catalogue {
    std::unordered_map<std::string, std::string> translations;  // by msgid ("one\0many")
    // Stays in force when the catalogue's header names no rule: 1 gives form 0, every other count
    // form 1.
    std::string pluralRule = "n != 1";                          // English's
};

// Made at first use and empty until ChooseLanguage fills it, so an earlier lookup answers in
// English.
Catalogue& ChosenCatalogue() {
    static Catalogue chosen;
    return chosen;
}

// Reads the 32-bit numbers of a catalogue in the byte order its magic number shows.
class CatalogueBytes {
  public:
    explicit CatalogueBytes(const std::vector<std::uint8_t>& bytes)
        : view_(bytes), size_(bytes.size()) {
        // This first read takes the lowest byte first, as swapped_ is still false. A catalogue
        // written highest byte first shows 0xDE120495 here, and every later number is then read
        // the other way round.
        swapped_ = Number(0) != kCatalogueMagic;
    }
    // The header is seven numbers of four bytes, 28 in all. The magic number is read again in the
    // order now settled, so either byte order passes and a file of another kind does not.
    bool IsCatalogue() const { return size_ >= 28 && Number(0) == kCatalogueMagic; }
    std::uint32_t Number(std::size_t at) const {
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t shift = 8 * (swapped_ ? 3 - i : i);
            number |= static_cast<std::uint32_t>(view_.At(at + i)) << shift;
        }
        return number;
    }
    // The string that the table entry at `at` (its length, then its offset) names; nothing when
    // it lies beyond the end.
    std::optional<std::string> StringAt(std::size_t at) const {
        const std::size_t length = Number(at);
        const std::size_t offset = Number(at + 4);
        // Subtracting after the first test cannot wrap, whereas offset + length could where
        // std::size_t has 32 bits. With 100 bytes, offset 90 and length 20, 20 exceeds the 10 left
        // and nothing is returned.
        if (offset > size_ || length > size_ - offset)
            return std::nullopt;
        const std::span<const std::uint8_t> bytes = view_.Tail(offset, length);
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    ByteView view_;
    std::size_t size_;
    bool swapped_ = false;
};

// The rule of the header's "Plural-Forms: nplurals=3; plural=EXPRESSION;".
std::optional<std::string> PluralRuleOf(const std::string& header) {
    const std::size_t line = header.find("Plural-Forms:");
    if (line == std::string::npos)
        return std::nullopt;
    // "nplurals=" does not match here, since an "s" stands before its equals sign.
    const std::size_t start = header.find("plural=", line);
    if (start == std::string::npos)
        return std::nullopt;
    const std::size_t end = header.find_first_of(";\n", start);
    // The 7 skips "plural=" itself: "plural=n != 1;" gives "n != 1". Without a closing mark the
    // rule runs to the end of the header.
    return header.substr(start + 7, end == std::string::npos ? end : end - start - 7);
}

std::optional<Catalogue> ReadCatalogue(const std::string& path) {
    // Sized to the limit, then shrunk to what was read. A longer file is cut there and refused
    // once an entry points past the cut.
    std::vector<std::uint8_t> bytes(kMostCatalogueBytes);
    try {
        bytes.resize(ReadFileStart(path, bytes.data(), bytes.size()));
    } catch (const std::exception&) {
        return std::nullopt;  // not there, or not readable: the next candidate
    }
    const CatalogueBytes catalogue(bytes);
    if (!catalogue.IsCatalogue())
        return std::nullopt;
    // After the magic number and the revision come the number of texts and the offsets of two
    // tables, the originals and their translations, with matching entries in the same place.
    const std::size_t count = catalogue.Number(8);
    const std::size_t originals = catalogue.Number(12);
    const std::size_t translations = catalogue.Number(16);
    Catalogue read;
    // An entry takes 8 bytes, so a file cannot hold more than an eighth of its size in them; the
    // second test stops a damaged count from running on.
    for (std::size_t i = 0; i < count && 8 * i < bytes.size(); ++i) {
        std::optional<std::string> msgid = catalogue.StringAt(originals + 8 * i);
        std::optional<std::string> translation = catalogue.StringAt(translations + 8 * i);
        // One entry out of range refuses the whole catalogue, and ChooseLanguage tries the next
        // candidate instead of showing a half-translated program.
        if (!msgid || !translation)
            return std::nullopt;
        // The entry with the empty msgid is the catalogue's header; only its plural rule is kept,
        // not its text.
        if (msgid->empty()) {
            if (std::optional<std::string> rule = PluralRuleOf(*translation))
                read.pluralRule = std::move(*rule);
            continue;
        }
        // StringAt leaves out the closing '\0'. Adding it ends the last form like those before it,
        // which the walk in TrPlural relies on: two forms "a\0b" become "a\0b\0".
        translation->push_back('\0');
        read.translations.emplace(std::move(*msgid), std::move(*translation));
    }
    return read;
}

// Evaluates a plural rule, a C expression of n, as msgfmt accepts it: ?:, ||, &&, ==, !=, <, >,
// <=, >=, +, -, *, /, %, !, parentheses and numbers. What cannot be read counts as 0.
class PluralRule {
  public:
    // A recursive descent with one method for each level of precedence, each calling the next
    // tighter one. An object serves for one evaluation, as at_ is not set back, and the rule's
    // text must outlive it.
    PluralRule(std::string_view rule, unsigned long n) : rule_(rule), n_(n) {}
    unsigned long Value() { return Conditional(); }

  private:
    unsigned long Conditional() {
        const unsigned long condition = Or();
        if (!Take("?"))
            return condition;
        // Both branches are read whatever the condition, to move past their text. For n = 2, "n ==
        // 1 ? 0 : n == 2 ? 1 : 2" takes the second branch, itself a conditional, and gives 1.
        const unsigned long ifTrue = Conditional();
        Take(":");
        const unsigned long ifFalse = Conditional();
        return condition ? ifTrue : ifFalse;
    }
    unsigned long Or() {
        unsigned long value = And();
        // The call stands left of || so that it always runs; the other way round, a true `value`
        // would skip it and leave the right operand unread. And() does the same with &&.
        while (Take("||"))
            value = (And() != 0) || value != 0;
        return value;
    }
    unsigned long And() {
        unsigned long value = Equality();
        while (Take("&&"))
            value = (Equality() != 0) && value != 0;
        return value;
    }
    unsigned long Equality() {
        unsigned long value = Relation();
        for (;;) {
            if (Take("=="))
                value = value == Relation();
            else if (Take("!="))
                value = value != Relation();
            else
                return value;
        }
    }
    unsigned long Relation() {
        unsigned long value = Sum();
        for (;;) {
            // The longer operators are tried first: "<" would match the start of "<=" and leave
            // the "=" behind.
            if (Take("<="))
                value = value <= Sum();
            else if (Take(">="))
                value = value >= Sum();
            else if (Take("<"))
                value = value < Sum();
            else if (Take(">"))
                value = value > Sum();
            else
                return value;
        }
    }
    unsigned long Sum() {
        unsigned long value = Product();
        for (;;) {
            if (Take("+"))
                value += Product();
            else if (Take("-"))
                value -= Product();
            else
                return value;
        }
    }
    unsigned long Product() {
        unsigned long value = Unary();
        for (;;) {
            if (Take("*")) {
                value *= Unary();
            } else if (Take("/")) {
                // Division or remainder by zero gives 0 instead of undefined behaviour, as the
                // rule comes from a file.
                const unsigned long divisor = Unary();
                value = divisor ? value / divisor : 0;
            } else if (Take("%")) {
                const unsigned long divisor = Unary();
                value = divisor ? value % divisor : 0;
            } else {
                return value;
            }
        }
    }
    unsigned long Unary() {
        if (Take("!"))
            return Unary() == 0;
        // Parentheses start again at the loosest level, so a whole conditional may stand inside.
        if (Take("(")) {
            const unsigned long value = Conditional();
            Take(")");
            return value;
        }
        if (Take("n"))
            return n_;
        // Without a digit this gives 0 and moves nowhere, which is how a missing operand comes to
        // count as 0.
        unsigned long value = 0;
        while (at_ < rule_.size() && rule_[at_] >= '0' && rule_[at_] <= '9')
            value = 10 * value + static_cast<unsigned long>(rule_[at_++] - '0');
        return value;
    }
    bool Take(std::string_view token) {
        // Spaces are skipped even when the token then does not match. at_ never passes the end of
        // the rule, which keeps substr from throwing.
        while (at_ < rule_.size() && rule_[at_] == ' ')
            ++at_;
        if (rule_.substr(at_, token.size()) != token)
            return false;
        at_ += token.size();
        return true;
    }

    std::string_view rule_;
    unsigned long n_;
    std::size_t at_ = 0;
};

// A variable that is set but empty counts as not set. The value is copied, as the environment's
// own text may change later.
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

}  // namespace

std::vector<std::string> LanguagesAskedFor() {
    std::optional<std::string> locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if ((locale = Variable(name)))
            break;
    }
    if (!locale)
        return SystemInterfaceLanguages();
    if (*locale == "C" || *locale == "POSIX")
        return {};
    const std::optional<std::string> language = Variable("LANGUAGE");
    if (!language)
        return {*locale};
    std::vector<std::string> languages;
    // "de:ru" gives "de" from 0 to 2, then "ru" from 3 to 5; start becomes 6 and the loop ends.
    // Empty parts, as in "de::ru", are passed over.
    for (std::size_t start = 0; start <= language->size();) {
        std::size_t end = language->find(':', start);
        if (end == std::string::npos)
            end = language->size();
        if (end > start)
            languages.push_back(language->substr(start, end - start));
        start = end + 1;
    }
    return languages;
}

std::vector<std::string> CatalogueCandidates(const std::string& localeFolder,
                                             const std::string& language) {
    const std::string territory = language.substr(0, language.find_first_of(".@"));
    const std::string plain = territory.substr(0, territory.find('_'));
    std::vector<std::string> candidates;
    for (const std::string& name : {territory, plain}) {
        const std::string path = JoinPath(JoinPath(JoinPath(localeFolder, name), "LC_MESSAGES"),
                                          std::string(kTextDomain) + ".mo");
        // For "ru" both names are the same, so the second path is dropped; an empty name would
        // point at no language's folder.
        if (!name.empty() && (candidates.empty() || candidates.back() != path))
            candidates.push_back(path);
    }
    return candidates;
}

void ChooseLanguage(const std::string& localeFolder) {
    // Emptied first, so that finding no catalogue leaves English and not the language chosen
    // before.
    ChosenCatalogue() = Catalogue{};
    for (const std::string& language : LanguagesAskedFor()) {
        for (const std::string& candidate : CatalogueCandidates(localeFolder, language)) {
            if (std::optional<Catalogue> catalogue = ReadCatalogue(candidate)) {
                ChosenCatalogue() = std::move(*catalogue);
                return;
            }
        }
    }
}

std::string InstalledLocaleFolder() {
    const std::optional<std::string> folder = ProgramFolder();
    return folder ? JoinPath(*folder, VARNOK_LOCALE_FROM_PROGRAM) : std::string();
}

const char* Tr(const char* english) {
    const Catalogue& catalogue = ChosenCatalogue();
    // Finds texts without plural forms only: the others are keyed by both English forms together
    // and need TrPlural.
    const auto found = catalogue.translations.find(english);
    return found == catalogue.translations.end() ? english : found->second.c_str();
}

const char* TrIn(const char* context, const char* english) {
    // For example, the decimal point is looked up as "decimal separator\4.", apart from a plain
    // "." elsewhere.
    const Catalogue& catalogue = ChosenCatalogue();
    // msgfmt keys a text with a context as the context, '\4', the text.
    const auto found = catalogue.translations.find(std::string(context) + '\4' + english);
    return found == catalogue.translations.end() ? english : found->second.c_str();
}

const char* TrPlural(const char* one, const char* many, std::size_t count) {
    const Catalogue& catalogue = ChosenCatalogue();
    // '\0' is added as a character; as a string literal it would add nothing and the key would
    // never match.
    const auto found = catalogue.translations.find(std::string(one) + '\0' + many);
    if (found == catalogue.translations.end())
        return count == 1 ? one : many;
    std::size_t form = PluralRule(catalogue.pluralRule, static_cast<unsigned long>(count)).Value();
    const std::string& forms = found->second;
    std::size_t at = 0;
    // With forms "a\0b\0c\0", 6 bytes long, form 2 moves `at` to 2 and then 4, giving "c". Form 5
    // would next reach 6, the end, and stays at "c", so even a huge result of the rule stops
    // there.
    for (; form > 0; --form) {
        const std::size_t next = forms.find('\0', at) + 1;
        if (next >= forms.size())
            break;  // fewer forms than the rule counts: the last there is
        at = next;
    }
    return forms.c_str() + at;
}

}  // namespace varnok::cli
