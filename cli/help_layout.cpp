#include "cli/help_layout.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <sstream>

#include "cli/translation.h"

namespace varnok::cli {

namespace {

// The column where the descriptions of the options and commands begin; a longer name puts its
// description on the next line.
constexpr std::size_t kNameColumns = 26;

class WrappingFormatter : public CLI::Formatter {
  public:
    WrappingFormatter() {
        column_width(kNameColumns);
        label("SUBCOMMAND", Tr("COMMAND"));
        label("Usage", Tr("Usage"));
        label("OPTIONS", Tr("OPTIONS"));
        label("Positionals", Tr("Positionals"));
        label("REQUIRED", Tr("REQUIRED"));
    }

    std::string make_option(const CLI::Option* option, bool isPositional) const override {
        return Entry(make_option_name(option, isPositional) + make_option_opts(option),
                     make_option_desc(option));
    }
    std::string make_subcommand(const CLI::App* command) const override {
        return Entry(command->get_display_name(), command->get_description());
    }
    std::string make_description(const CLI::App* app) const override {
        return Wrapped(CLI::Formatter::make_description(app), kHelpColumns);
    }
    std::string make_footer(const CLI::App* app) const override {
        return Wrapped(CLI::Formatter::make_footer(app), kHelpColumns);
    }

  private:
    std::string Entry(const std::string& name, const std::string& description) const {
        std::ostringstream entry;
        CLI::detail::format_help(entry, name, Wrapped(description, kHelpColumns - kNameColumns),
                                 kNameColumns);
        return entry.str();
    }
};

}  // namespace

std::size_t CodePointsOf(std::string_view line) {
    std::size_t count = 0;
    for (const char byte : line)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;  // not a continuation byte
    return count;
}

std::string FirstCodePoints(std::string_view line, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t kept = 0; end < line.size(); ++end) {
        const bool starts = (static_cast<unsigned char>(line[end]) & 0xC0) != 0x80;
        if (starts && kept++ == count)
            break;
    }
    return std::string(line.substr(0, end));
}

std::string Wrapped(std::string_view text, std::size_t columns) {
    std::string wrapped;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        std::size_t used = 0;  // on the output line
        std::size_t wordStart = lineStart;
        while (wordStart < lineEnd) {
            std::size_t wordEnd = text.find(' ', wordStart);
            if (wordEnd == std::string_view::npos || wordEnd > lineEnd)
                wordEnd = lineEnd;
            const std::string_view word = text.substr(wordStart, wordEnd - wordStart);
            const std::size_t width = CodePointsOf(word);
            if (used > 0 && used + 1 + width > columns) {
                wrapped += '\n';
                used = 0;
            } else if (used > 0) {
                wrapped += ' ';
                ++used;
            }
            wrapped += word;
            used += width;
            wordStart = wordEnd + 1;
        }
        if (lineEnd == text.size())
            break;
        wrapped += '\n';
        lineStart = lineEnd + 1;
    }
    return wrapped;
}

void LayOutHelp(CLI::App& app) {
    app.formatter(std::make_shared<WrappingFormatter>());
}

}  // namespace varnok::cli
