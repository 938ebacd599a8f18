#pragma once
// varnok-cli's help, laid out to fit a terminal of the usual 80 columns.

#include <cstddef>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace varnok::cli {

/// The columns the help fits in.
constexpr std::size_t kHelpColumns = 80;

/// The code points of `line`: the columns it takes on a terminal for the texts of the help,
/// which hold no wide characters.
std::size_t CodePointsOf(std::string_view line);

/// The first `count` code points of `line`, all of it when it has no more.
std::string FirstCodePoints(std::string_view line, std::size_t count);

/// `text` with each of its lines wrapped at spaces into lines of at most `columns` code points;
/// a word longer than that stands alone on its line.
std::string Wrapped(std::string_view text, std::size_t columns);

/// Lays out the help of `app`, and of the commands added to it afterwards, in kHelpColumns
/// columns: the options' names in a column of their own, every description wrapped beside it.
void LayOutHelp(CLI::App& app);

}  // namespace varnok::cli
